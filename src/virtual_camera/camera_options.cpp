// Parser of the virtual camera's option text.
#include "virtual_camera/camera_options.h"

#include <string_view>

namespace {

// A whole decimal number without sign in [low, high].
bool ParseNumber(std::string_view text, int low, int high, int* value)
{
    // Ten digits stay at or below 9,999,999,999, which a long long holds, so the sum below cannot
    // overflow. Leading zeros count towards the ten. Empty text is refused here, which is how both
    // "fps" and "fps=" fail.
    if (text.empty() || text.size() > 10)
        return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    // The range is checked on the wide value before it is narrowed to int; a refused number leaves
    // *value as it was.
    if (v < low || v > high)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// The text quoted in a message: at most 40 characters, control characters as '?', so the
// message stays one short line whatever it quotes.
std::string Quote(std::string_view text)
{
    std::string q = "'";
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would turn
    // into '?' like control characters.
    for (size_t i = 0; i < text.size() && i < 40; ++i)
        q += static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F ? '?' : text[i];
    if (text.size() > 40)
        q += "...";
    return q + "'";
}

// The result is false in every case, so a parser can report and give up in one return statement.
bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = "virtual camera: " + message;
    return false;
}

// One "key" or "key=value" setting, and how a message quotes it.
struct Setting {
    // Both views point into the text being parsed and must not outlive it; only `quoted` owns its
    // characters.
    std::string_view key;
    std::string_view value;
    bool hasValue = false;
    std::string quoted;
};

// Flags take no value.
struct Flag {
    std::string_view name;
    // A pointer to member lets one loop in ApplySetting set whichever field the matching row
    // names.
    bool VirtualCameraOptions::*member;
};
constexpr Flag FLAGS[] = {
    {"absent", &VirtualCameraOptions::absent},
    {"busy", &VirtualCameraOptions::busy},
    {"noinfo", &VirtualCameraOptions::noInfo},
    {"never-ready", &VirtualCameraOptions::neverReady},
    {"no-autofocus", &VirtualCameraOptions::noAutofocus},
};

// Settings that are one whole number; both limits are inclusive.
struct Number {
    std::string_view name;
    int VirtualCameraOptions::*member;
    int low;
    int high;
};
constexpr Number NUMBERS[] = {
    {"model", &VirtualCameraOptions::model, 0, VIRTUAL_MODEL_MAX},
    {"fps", &VirtualCameraOptions::fps, 0, VIRTUAL_FPS_MAX},
    {"unplug", &VirtualCameraOptions::unplugAt, 0, VIRTUAL_COUNT_MAX},
    {"corrupt", &VirtualCameraOptions::corruptEvery, 0, VIRTUAL_COUNT_MAX},
    {"truncate", &VirtualCameraOptions::truncateEvery, 0, VIRTUAL_COUNT_MAX},
    {"replug", &VirtualCameraOptions::replugAfterMs, 0, VIRTUAL_COUNT_MAX},
};

bool ApplySensor(const Setting& s, VirtualCameraOptions& o, std::string* error)
{
    const size_t x = s.value.find('x');
    int w = 0;
    int h = 0;
    // The npos test must come first: npos + 1 wraps to 0, and the height would be read from the
    // start of the value. A second 'x' lands in the height text and is refused there as a
    // non-digit.
    if (x == std::string_view::npos || !ParseNumber(s.value.substr(0, x), VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX, &w) ||
        !ParseNumber(s.value.substr(x + 1), VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX, &h))
        return Fail(error, "sensor needs WIDTHxHEIGHT, each from " + std::to_string(VIRTUAL_SENSOR_MIN) + " to " +
                               std::to_string(VIRTUAL_SENSOR_MAX) + ": " + s.quoted);
    o.sensorWidth = w;
    o.sensorHeight = h;
    return true;
}

// Feet, with at most one decimal: "4", "2.5".
bool ApplyDistance(const Setting& s, VirtualCameraOptions& o, std::string* error)
{
    // "2.5" splits into "2" and "5" and gives 25 tenths; "4" has no dot, so the tenth defaults to
    // "0" and gives 40.
    const size_t dot = s.value.find('.');
    const std::string_view whole = s.value.substr(0, dot);
    const std::string_view tenth = dot == std::string_view::npos ? std::string_view("0") : s.value.substr(dot + 1);
    int feet = 0;
    int tenths = 0;
    // The one-character test is needed because ParseNumber would take the "05" of "2.05" as 5 and
    // yield 2.5 feet. The combined checks catch what the separate ones let through: "0.1" is 1
    // tenth, "30.1" is 301.
    if (!ParseNumber(whole, 0, VIRTUAL_DISTANCE_MAX / 10, &feet) || tenth.size() != 1 ||
        !ParseNumber(tenth, 0, 9, &tenths) || feet * 10 + tenths < VIRTUAL_DISTANCE_MIN ||
        feet * 10 + tenths > VIRTUAL_DISTANCE_MAX)
        return Fail(error, "distance needs feet from 0.2 to 30, at most one decimal: " + s.quoted);
    o.subjectTenthsFoot = feet * 10 + tenths;
    return true;
}

bool ApplyFlashField(const Setting& s, VirtualCameraOptions& o, std::string* error)
{
    if (s.value == "odd")
        o.brighterFieldOdd = true;
    else if (s.value == "even")
        o.brighterFieldOdd = false;
    else
        return Fail(error, "flash-field needs odd or even: " + s.quoted);
    return true;
}

// Applies one "key" or "key=value" setting to `o`.
bool ApplySetting(std::string_view text, VirtualCameraOptions& o, std::string* error)
{
    // Only the first '=' splits. Without one, substr(0, npos) makes the whole text the key.
    const size_t eq = text.find('=');
    Setting s;
    s.key = text.substr(0, eq);
    s.hasValue = eq != std::string_view::npos;
    s.value = s.hasValue ? text.substr(eq + 1) : std::string_view();
    s.quoted = Quote(text);

    for (const Flag& flag : FLAGS) {
        if (s.key == flag.name) {
            // Testing hasValue rather than an empty value also refuses "absent=".
            if (s.hasValue)
                return Fail(error, "the flag " + std::string(s.key) + " takes no value: " + s.quoted);
            o.*flag.member = true;
            return true;
        }
    }
    for (const Number& number : NUMBERS) {
        if (s.key == number.name) {
            // The number goes straight into the field of `o`, which changes only when the value is
            // accepted.
            if (!ParseNumber(s.value, number.low, number.high, &(o.*number.member)))
                return Fail(error, std::string(s.key) + " needs a whole number from " + std::to_string(number.low) +
                                       " to " + std::to_string(number.high) + ": " + s.quoted);
            return true;
        }
    }
    if (s.key == "sensor")
        return ApplySensor(s, o, error);
    if (s.key == "distance")
        return ApplyDistance(s, o, error);
    if (s.key == "flash-field")
        return ApplyFlashField(s, o, error);
    return Fail(error, "unknown setting " + s.quoted);
}

}  // namespace

bool ParseVirtualCameraOptions(const std::string& text, VirtualCameraOptions* options, std::string* error)
{
    std::string_view rest = text;
    constexpr std::string_view PREFIX = "virtual";
    // "virtual", "virtual:" and empty text all leave nothing to parse and yield the defaults.
    // substr clips at the end of shorter text, so the prefix comparison needs no length check.
    if (rest == PREFIX)
        rest = {};
    else if (rest.substr(0, PREFIX.size() + 1) == "virtual:")
        rest.remove_prefix(PREFIX.size() + 1);

    // Settings gather in a local copy, so a failure halfway through the list leaves the caller's
    // options untouched.
    VirtualCameraOptions parsed;
    // For "fps=0,unplug=300" the first pass applies "fps=0" and drops it with its comma; the
    // second finds no comma, applies "unplug=300" and leaves the loop.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view setting = rest.substr(0, comma);
        if (setting.empty())
            return Fail(error, "empty setting in " + Quote(text));
        if (!ApplySetting(setting, parsed, error))
            return false;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
        // A trailing comma, as in "fps=5,", would otherwise end the loop unnoticed, since the loop
        // stops on empty text.
        if (rest.empty())
            return Fail(error, "empty setting in " + Quote(text));
    }
    // With null options the text is still checked in full and errors are still reported.
    if (options != nullptr)
        *options = parsed;
    return true;
}

std::vector<UsageRow> VirtualCameraOptionRows()
{
    // The limits and defaults here are plain text, not built from the constants or tables, so a
    // change to those must be repeated in these rows.
    return {
        {"  model=N", "the model code it answers (default 14); the station takes\n"
                      "14 \"PTZ Rev 3\", 13 and 8 \"PTZ Rev 2\", 26, 27 and 62 \"Zoom Rev 2\",\n"
                      "2 \"PTZ Rev1\""},
        {"  sensor=WxH", "the sensor's largest picture, 2 to 4096 a side (default 640x480)"},
        {"  fps=N", "frames per second, 0 = unpaced (the station's default 30)"},
        {"  distance=FEET", "the portrait's distance from the camera, 0.2 to 30 (default 4); a\n"
                            "flash still is exposed right at the level made for that distance"},
        {"  flash-field=odd|even", "the brighter field of a flash frame (default odd)"},
        {"  absent, busy, noinfo", "faults: no camera, open fails, no information block"},
        {"  never-ready", "fault: the camera never reports ready"},
        {"  no-autofocus", "fault: auto focus cannot be switched on"},
        {"  unplug=N", "fault: unplugged at the Nth frame read"},
        {"  replug=MS", "an unplugged camera comes back MS milliseconds later"},
        {"  corrupt=N, truncate=N", "faults: every Nth frame corrupt / cut short"},
    };
}
