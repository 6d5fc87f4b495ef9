// Setting the settings password from standard input.
#include "station/set_password.h"

#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/registry.h"
#include "station/password.h"
#include "station/settings_store.h"

namespace {

// One line without its line end; with echo switched off while a terminal is reading.
bool ReadSecretLine(std::FILE* in, std::FILE* err, const char* prompt, std::string* line)
{
    const int fd = fileno(in);
    const bool terminal = isatty(fd) != 0;
    termios saved{};
    if (terminal) {
        std::fputs(prompt, err);
        std::fflush(err);
        tcgetattr(fd, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        any = true;
        if (line->size() < 4096)
            line->push_back(static_cast<char>(c));
    }
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputc('\n', err);
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any || c == '\n';
}

}  // namespace

int RunSetPassword(std::FILE* in, std::FILE* err)
{
    std::string first;
    ReadSecretLine(in, err, "New settings password (empty for none): ", &first);
    if (isatty(fileno(in))) {
        std::string second;
        ReadSecretLine(in, err, "The same again: ", &second);
        if (second != first) {
            std::fputs("orbel-vistrel: the two entries differ; the password is unchanged\n", err);
            return 1;
        }
    }
    const std::string stored = HashPassword(first);
    if (stored.empty()) {
        std::fputs("orbel-vistrel: the password could not be hashed; it is unchanged\n", err);
        return 1;
    }
    RegistryKey key;
    if (key.Create(SETTINGS_KEY) != REGISTRY_OK ||
        key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(stored.c_str()),
                     static_cast<uint32_t>(stored.size() + 1)) != REGISTRY_OK ||
        key.Close() != REGISTRY_OK) {
        std::fprintf(err, "orbel-vistrel: the settings in %s could not be written\n", RegistryFilePath().c_str());
        return 1;
    }
    std::fputs(first.empty() ? "orbel-vistrel: the settings password is removed\n"
                             : "orbel-vistrel: the settings password is set\n",
               err);
    return 0;
}
