// The registry export formats, read and written line by line: "REGEDIT4" and "Windows Registry
// Editor Version 5.00", in UTF-16LE with a byte-order mark (as regedit writes version 5) or in
// 8-bit text (with or without a UTF-8 byte-order mark). Lines this code does not own (comments,
// other keys, values it never sets) are kept exactly as they were, and a file is written back
// in the encoding, header and line ends it was read in, so a save changes only the values that
// were set.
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

    // Parses a whole file. Fails (false, with a one-line reason) for a file that is not export
    // text: no header, a zero byte (in 8-bit text), broken UTF-16, or a line of the key `section`
    // that is not a valid value. Lines of other keys are kept unparsed. Texts are held as UTF-8.
    static bool Parse(const std::string& text, const std::string& section, RegEditFile* out, std::string* error);

    // The value `name` of the key `section`; false when it is missing or deleted ("name"=-).
    bool Get(const std::string& section, const std::string& name, RegValue* value) const;
    // The names of the values the key `section` holds (deleted ones left out), each once, in the
    // order they first appear.
    std::vector<std::string> Names(const std::string& section) const;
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
    // How the file was encoded, to write it back the same way.
    enum class Encoding { Bytes, Utf8WithMark, Utf16LE };
    Encoding m_Encoding = Encoding::Bytes;
    bool m_CrLf = false;      // lines end with CR LF
    bool m_Version5 = false;  // "Windows Registry Editor Version 5.00": hex texts are UTF-16LE

    std::string Render(const std::string& name, const RegValue& value) const;

    // Parse's steps; each gives an empty text when its part reads, else the one-line reason.
    // The encoding, from the byte-order mark (UTF-16 is decoded into *decoded, and *body then
    // points there), and the line ends; *start is where the first line begins.
    std::string ReadEncoding(const std::string& text, std::string* decoded, const std::string** body, size_t* start);
    // The header line, then every line: key lines, lines kept as they are, and the value lines of
    // `section`, parsed.
    std::string ReadLines(const std::vector<std::string>& raw, const std::string& section);
};

// Escapes a name or text for a quoted REGEDIT4 string (\\ and \").
std::string RegEditQuote(const std::string& text);
