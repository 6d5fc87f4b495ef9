// The example client's steps, the same on every system: the message numbers it sends and the
// step language of its command line. Shared by the socket client and the Windows client only:
// nothing here comes from the station's code, so tests that run the client check the station
// against an independent peer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t MSG_REGISTER = 0x4C8;
constexpr uint32_t MSG_HIDE = 0x4D2;
constexpr uint32_t MSG_SHOW = 0x4FA;
constexpr uint32_t MSG_CLOSE = 0x0010;  // as a newly started station asks (WM_CLOSE on Windows)
constexpr size_t MAX_REMEMBERED = 256;  // station messages kept for a later wait= step

enum class StepKind { Send, Sleep, Stall, Wait, ExpectClosed };

struct Step {
    StepKind kind = StepKind::Send;
    uint32_t number = 0;  // Send, Wait
    int ms = 0;           // Sleep, Stall
    std::string text;     // as given, for messages
};

// A whole unsigned 32-bit number (decimal, 0x hexadecimal or 0 octal); false for anything else.
bool ParseNumber(const std::string& text, uint32_t* value);
// Milliseconds, at most a day.
bool ParseMs(const std::string& text, int* ms);
// One step of the command line: register, hide, show, close, sleep=MS, stall=MS, wait=NUMBER,
// expect-closed.
bool ParseStep(const std::string& arg, Step* step);
