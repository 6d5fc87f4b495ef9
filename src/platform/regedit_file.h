// The REGEDIT4 export format, read and written line by line. Lines this code does not own
// (comments, other keys, values it never sets) are kept exactly as they were, so a save changes
// only the values that were set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RegValue {
    uint32_t type = 0;          // REG_DWORD, REG_SZ, REG_BINARY, ...
    std::vector<uint8_t> data;  // REG_SZ includes its terminating zero
};

class RegEditFile {
public:
    // A file with only the header line.
    RegEditFile();

    // Parses a whole file. Fails (false, with a one-line reason) for a file that is not REGEDIT4
    // text: no header, a zero byte, or a line of the key `section` that is not a valid value.
    // Lines of other keys are kept unparsed.
    static bool Parse(const std::string& text, const std::string& section, RegEditFile* out, std::string* error);

    // The value `name` of the key `section`; false when it is missing or deleted ("name"=-).
    bool Get(const std::string& section, const std::string& name, RegValue* value) const;
    // Sets a value: its line is rewritten in place, or appended to the key (the key is added
    // at the end of the file when missing).
    void Set(const std::string& section, const std::string& name, const RegValue& value);

    std::string Serialize() const;

private:
    struct Line {
        explicit Line(std::string t, std::string s = {}) : text(std::move(t)), section(std::move(s)) {}
        std::string text;      // as read, continuation lines included
        std::string section;   // the key the line is in ("" before any key)
        bool isValue = false;  // a value line of a parsed key
        std::string name;
        bool deleted = false;  // "name"=-
        RegValue value;
    };
    std::vector<Line> m_Lines;

    static std::string Render(const std::string& name, const RegValue& value);
};

// Escapes a name or text for a quoted REGEDIT4 string (\\ and \").
std::string RegEditQuote(const std::string& text);
