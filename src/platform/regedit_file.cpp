// REGEDIT4 text: parsing one key's values strictly, keeping everything else verbatim.
#include "platform/regedit_file.h"

#include <cstdio>

#include "platform/registry.h"

namespace {

constexpr const char* HEADER = "REGEDIT4";
constexpr const char* HEADER_V5 = "Windows Registry Editor Version 5.00";

std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Key and value names compare without regard to letter case, as in the registry.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A quoted string starting at s[pos] == '"'. \\ and \" are escapes; any other backslash is
// taken literally, so a hand-written "C:\Pictures" still reads as meant.
bool ParseQuoted(const std::string& s, size_t& pos, std::string* out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    ++pos;
    out->clear();
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
            out->push_back(s[pos + 1]);
            pos += 2;
            continue;
        }
        out->push_back(c);
        ++pos;
    }
    return false;  // unterminated
}

bool ParseHexList(const std::string& s, std::vector<uint8_t>* out)
{
    out->clear();
    size_t pos = 0;
    while (true) {
        while (pos < s.size() &&
               (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\\' || s[pos] == '\n' || s[pos] == '\r'))
            ++pos;
        if (pos >= s.size())
            return true;
        if (pos + 1 >= s.size())
            return false;
        const int hi = HexDigit(s[pos]);
        const int lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back(static_cast<uint8_t>(hi * 16 + lo));
        pos += 2;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        if (pos < s.size() && s[pos] == ',')
            ++pos;
        else if (pos < s.size() && s[pos] != '\\' && s[pos] != '\n' && s[pos] != '\r')
            return false;
    }
}

// The data part of a value line (after '='): a quoted string, dword:, hex:, hex(n): or -.
bool ParseData(const std::string& text, RegValue* value, bool* deleted)
{
    const std::string s = Trim(text);
    *deleted = false;
    if (s == "-") {
        *deleted = true;
        return true;
    }
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string str;
        if (!ParseQuoted(s, pos, &str) || !Trim(s.substr(pos)).empty())
            return false;
        value->type = REG_SZ;
        value->data.assign(str.begin(), str.end());
        value->data.push_back(0);
        return true;
    }
    if (s.size() > 6 && SameName(s.substr(0, 6), "dword:")) {
        const std::string digits = s.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value->type = REG_DWORD;
        value->data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                       static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (s.size() >= 4 && SameName(s.substr(0, 4), "hex:")) {
        value->type = REG_BINARY;
        return ParseHexList(s.substr(4), &value->data);
    }
    if (s.size() >= 4 && SameName(s.substr(0, 4), "hex(")) {
        const size_t close = s.find("):");
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        value->type = type;
        return ParseHexList(s.substr(close + 2), &value->data);
    }
    return false;
}

std::string HexList(const std::vector<uint8_t>& data)
{
    std::string out;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        if (i != 0)
            out += ',';
        out += byte;
    }
    return out;
}

}  // namespace

std::string RegEditQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

RegEditFile::RegEditFile()
{
    m_Lines.emplace_back(HEADER);
    m_Lines.emplace_back("");
}

bool RegEditFile::Parse(const std::string& text, const std::string& section, RegEditFile* out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (text.find('\0') != std::string::npos)
        return fail("it contains binary data");

    // Split into lines, joining continuation lines (a value line ending with a backslash).
    std::vector<std::string> raw;
    size_t start = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        raw.push_back(line);
        if (end == text.size())
            break;
        start = end + 1;
    }
    if (!raw.empty() && raw.back().empty())
        raw.pop_back();  // the file's final newline

    RegEditFile file;
    file.m_Lines.clear();
    std::string current;
    bool headerSeen = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string line = raw[i];
        const std::string trimmed = Trim(line);
        if (!headerSeen) {
            if (trimmed.empty())
                continue;
            if (trimmed != HEADER && trimmed != HEADER_V5)
                return fail("it does not start with " + std::string(HEADER));
            headerSeen = true;
            file.m_Lines.emplace_back(line);
            continue;
        }
        if (!trimmed.empty() && trimmed[0] == '[') {
            if (trimmed.back() != ']')
                return fail("line " + std::to_string(i + 1) + " is not a key");
            current = trimmed.substr(1, trimmed.size() - 2);
            file.m_Lines.emplace_back(line, current);
            continue;
        }
        Line entry(line, current);
        if (!SameName(current, section) || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '@') {
            // Another key's line, a comment, a blank line or the key's default value: kept.
            while (!Trim(entry.text).empty() && entry.text.back() == '\\' && i + 1 < raw.size())
                entry.text += "\n" + raw[++i];
            file.m_Lines.push_back(entry);
            continue;
        }
        while (!entry.text.empty() && entry.text.back() == '\\' && i + 1 < raw.size())
            entry.text += "\n" + raw[++i];
        size_t pos = entry.text.find('"');
        const std::string where = "line " + std::to_string(i + 1);
        if (pos == std::string::npos || !Trim(entry.text.substr(0, pos)).empty() ||
            !ParseQuoted(entry.text, pos, &entry.name))
            return fail(where + " is not a value");
        while (pos < entry.text.size() && (entry.text[pos] == ' ' || entry.text[pos] == '\t'))
            ++pos;
        if (pos >= entry.text.size() || entry.text[pos] != '=')
            return fail(where + " has no '='");
        if (!ParseData(entry.text.substr(pos + 1), &entry.value, &entry.deleted))
            return fail(where + " has data that cannot be read");
        entry.isValue = true;
        file.m_Lines.push_back(entry);
    }
    if (!headerSeen)
        return fail("it does not start with " + std::string(HEADER));
    *out = std::move(file);
    return true;
}

bool RegEditFile::Get(const std::string& section, const std::string& name, RegValue* value) const
{
    for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it) {
        if (it->isValue && SameName(it->section, section) && SameName(it->name, name)) {
            if (it->deleted)
                return false;
            *value = it->value;
            return true;
        }
    }
    return false;
}

std::string RegEditFile::Render(const std::string& name, const RegValue& value)
{
    std::string out = RegEditQuote(name) + "=";
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char digits[16];
        const uint32_t v =
            value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(digits, sizeof digits, "dword:%08x", v);
        return out + digits;
    }
    if (value.type == REG_SZ && !value.data.empty() && value.data.back() == 0) {
        // A text the quoted form can carry: printable, one terminator at the end.
        bool plain = true;
        for (size_t i = 0; i + 1 < value.data.size(); ++i)
            plain = plain && value.data[i] >= 0x20 && value.data[i] != 0x7F;
        if (plain)
            return out + RegEditQuote(std::string(value.data.begin(), value.data.end() - 1));
    }
    if (value.type == REG_BINARY)
        return out + "hex:" + HexList(value.data);
    char type[16];
    std::snprintf(type, sizeof type, "hex(%x):", value.type);
    return out + type + HexList(value.data);
}

void RegEditFile::Set(const std::string& section, const std::string& name, const RegValue& value)
{
    for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it) {
        if (it->isValue && SameName(it->section, section) && SameName(it->name, name)) {
            it->value = value;
            it->deleted = false;
            it->text = Render(it->name, value);
            return;
        }
    }
    Line entry(Render(name, value), section);
    entry.isValue = true;
    entry.name = name;
    entry.value = value;
    // After the last non-blank line of the key, or as a new key at the end of the file.
    size_t insertAt = m_Lines.size();
    bool found = false;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        if (SameName(m_Lines[i].section, section)) {
            found = true;
            if (!Trim(m_Lines[i].text).empty())
                insertAt = i + 1;
        }
    }
    if (!found) {
        if (!m_Lines.empty() && !Trim(m_Lines.back().text).empty())
            m_Lines.emplace_back("");
        m_Lines.emplace_back("[" + section + "]", section);
        insertAt = m_Lines.size();
    }
    m_Lines.insert(m_Lines.begin() + static_cast<long>(insertAt), entry);
}

std::string RegEditFile::Serialize() const
{
    std::string out;
    for (const Line& line : m_Lines) {
        out += line.text;
        out += '\n';
    }
    return out;
}
