// Echo switched off on a POSIX terminal (termios).
#include "platform/console_echo.h"

#include <termios.h>
#include <unistd.h>

struct ConsoleEchoOff::Saved {
    int fd;
    termios mode;
};

ConsoleEchoOff::ConsoleEchoOff(std::FILE* in)
{
    const int fd = fileno(in);
    termios mode{};
    if (isatty(fd) == 0 || tcgetattr(fd, &mode) != 0)
        return;
    // Set only after isatty and tcgetattr both succeed, so a null m_Saved tells Terminal() and the
    // destructor that there is no mode to restore.
    m_Saved = std::make_unique<Saved>(Saved{fd, mode});
    termios quiet = mode;
    // Only ECHO is cleared; line editing and Ctrl+C stay as they were.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
}

ConsoleEchoOff::~ConsoleEchoOff()
{
    if (m_Saved)
        tcsetattr(m_Saved->fd, TCSAFLUSH, &m_Saved->mode);
}

bool IsTerminal(std::FILE* in)
{
    return isatty(fileno(in)) != 0;
}
