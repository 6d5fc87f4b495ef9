// Typing without echo: while a ConsoleEchoOff lives, what is typed on the terminal (the console
// on Windows) that `in` reads is not shown. Nothing changes when `in` is not one (a pipe, a file).
#pragma once

#include <cstdio>
#include <memory>

class ConsoleEchoOff {
public:
    explicit ConsoleEchoOff(std::FILE* in);
    ~ConsoleEchoOff();  // the echo back as it was
    ConsoleEchoOff(const ConsoleEchoOff&) = delete;
    ConsoleEchoOff& operator=(const ConsoleEchoOff&) = delete;

    // `in` is a terminal (or console): the echo was switched off.
    bool Terminal() const { return m_Saved != nullptr; }

private:
    struct Saved;  // the terminal's settings as they were
    std::unique_ptr<Saved> m_Saved;
};

// True when `in` reads from a terminal (or console).
bool IsTerminal(std::FILE* in);
