// The example client's step language.
#include "client_steps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns command-line words into numbers, durations and steps, reporting bad input through the
// return value. ParseStep matches the word and passes the text after "=" to ParseMs or
// ParseNumber; ParseMs itself uses ParseNumber, so both take the same notations. Number outputs
// change only on success, but a Step may be partly filled when parsing fails.
bool ParseNumber(const std::string& text, uint32_t* value)
{
    if (text.empty() || text[0] == '-')
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseMs(const std::string& text, int* ms)
{
    uint32_t value = 0;
    // The limit is 24 x 60 x 60 x 1000, which also fits the int below.
    if (!ParseNumber(text, &value) || value > 86400000u)
        return false;
    *ms = static_cast<int>(value);
    return true;
}

bool ParseStep(const std::string& arg, Step* step)
{
    step->text = arg;
    auto valueOf = [&arg](const char* prefix) -> const char* {
        size_t length = std::strlen(prefix);
        // The result points into arg; "sleep=" gives an empty string, which ParseNumber refuses.
        return arg.compare(0, length, prefix) == 0 ? arg.c_str() + length : nullptr;
    };
    if (arg == "register" || arg == "hide" || arg == "show" || arg == "close") {
        step->kind = StepKind::Send;
        step->number = arg == "register" ? MSG_REGISTER
                       : arg == "hide"   ? MSG_HIDE
                       : arg == "show"   ? MSG_SHOW
                                         : MSG_CLOSE;
        return true;
    }
    if (arg == "expect-closed") {
        step->kind = StepKind::ExpectClosed;
        return true;
    }
    if (const char* value = valueOf("sleep=")) {
        step->kind = StepKind::Sleep;
        return ParseMs(value, &step->ms);
    }
    if (const char* value = valueOf("stall=")) {
        step->kind = StepKind::Stall;
        return ParseMs(value, &step->ms);
    }
    if (const char* value = valueOf("wait=")) {
        step->kind = StepKind::Wait;
        return ParseNumber(value, &step->number);
    }
    return false;
}
