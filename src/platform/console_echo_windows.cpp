// Echo switched off on a Windows console (SetConsoleMode without ENABLE_ECHO_INPUT).
#include "platform/console_echo.h"

#include <windows.h>
#include <io.h>

namespace {

// The console input handle behind `in` and its mode, or null when `in` is not a console.
HANDLE ConsoleOf(std::FILE* in, DWORD* mode)
{
    const intptr_t os = _get_osfhandle(_fileno(in));
    if (os == -1)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(os);
    return GetConsoleMode(handle, mode) ? handle : nullptr;
}

}  // namespace

struct ConsoleEchoOff::Saved {
    HANDLE console;
    DWORD mode;
};

ConsoleEchoOff::ConsoleEchoOff(std::FILE* in)
{
    DWORD mode = 0;
    const HANDLE console = ConsoleOf(in, &mode);
    if (console == nullptr)
        return;
    m_Saved = std::make_unique<Saved>(Saved{console, mode});
    SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

ConsoleEchoOff::~ConsoleEchoOff()
{
    if (m_Saved)
        SetConsoleMode(m_Saved->console, m_Saved->mode);
}

bool IsTerminal(std::FILE* in)
{
    DWORD mode = 0;
    return ConsoleOf(in, &mode) != nullptr;
}
