// Setting the settings password from standard input.
#include "station/set_password.h"

#include <string>

#include "platform/console_echo.h"
#include "platform/registry.h"
#include "station/password.h"
#include "station/settings_store.h"

namespace {

// Longest entry taken, in bytes; a longer line is refused rather than cut short (a cut password
// would never match what the administrator typed).
constexpr size_t MAX_ENTRY = 4096;

enum class Entry {
    Line,     // a whole line, ended by a line end
    Ended,    // standard input ended before a line end (nothing typed, Ctrl+D, a pipe that ended)
    TooLong,  // longer than MAX_ENTRY
};

// One line without its line end; with echo switched off while a terminal is reading.
Entry ReadSecretLine(std::FILE* in, std::FILE* err, const char* prompt, std::string* line)
{
    if (IsTerminal(in)) {
        std::fputs(prompt, err);
        std::fflush(err);
    }
    line->clear();
    int c;
    bool tooLong = false;
    bool terminal = false;
    {
        const ConsoleEchoOff quiet(in);
        terminal = quiet.Terminal();
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
            if (line->size() < MAX_ENTRY)
                line->push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
    }
    if (terminal)
        std::fputc('\n', err);
    if (c != '\n')
        return Entry::Ended;
    if (tooLong)
        return Entry::TooLong;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return Entry::Line;
}

// Says why the password stays as it is and gives the exit code for it.
int Unchanged(std::FILE* err, const char* why)
{
    std::fprintf(err, "orbel-vistrel: %s; the password is unchanged\n", why);
    return SET_PASSWORD_NO_ANSWER;
}

// Reads one entry; false (with the exit code in *code) when it is no answer.
bool ReadEntry(std::FILE* in, std::FILE* err, const char* prompt, std::string* line, int* code)
{
    switch (ReadSecretLine(in, err, prompt, line)) {
    case Entry::Line:
        return true;
    case Entry::Ended:
        *code = Unchanged(err, "standard input ended before a whole line was read");
        return false;
    case Entry::TooLong:
        *code = Unchanged(err, ("the entry is longer than " + std::to_string(MAX_ENTRY) + " bytes").c_str());
        return false;
    }
    return false;
}

}  // namespace

int RunSetPassword(std::FILE* in, std::FILE* err)
{
    int code = 0;
    std::string first;
    if (!ReadEntry(in, err, "New settings password (an empty line twice removes it): ", &first, &code))
        return code;
    // A terminal always asks twice, against typing errors; without one, an empty line (removing the
    // password) has to come twice, so that nothing but an explicit choice removes it.
    if (IsTerminal(in) || first.empty()) {
        std::string second;
        if (!ReadEntry(in, err, "The same again: ", &second, &code))
            return code;
        if (second != first)
            return Unchanged(err, "the two entries differ");
    }
    const std::string stored = HashPassword(first);
    if (stored.empty()) {
        std::fputs("orbel-vistrel: the password could not be hashed; it is unchanged\n", err);
        return 1;
    }
    // The hash is made before the key is opened: the key holds the settings file's lock, which a
    // running station's save waits for.
    RegistryKey key;
    if (key.Create(SETTINGS_KEY) != REGISTRY_OK ||
        key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(stored.c_str()),
                     static_cast<uint32_t>(stored.size() + 1)) != REGISTRY_OK ||
        key.Close() != REGISTRY_OK) {
        std::fprintf(err, "orbel-vistrel: the settings in %s could not be written; the password is unchanged\n",
                     RegistryFilePath().c_str());
        return 1;
    }
    std::fputs(first.empty() ? "orbel-vistrel: the settings password is removed\n"
                             : "orbel-vistrel: the settings password is set\n",
               err);
    return 0;
}
