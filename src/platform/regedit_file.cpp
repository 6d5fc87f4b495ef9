// REGEDIT4 text: parsing one key's values strictly, keeping everything else verbatim.
#include "platform/regedit_file.h"

#include <cstdio>

#include "platform/registry.h"

namespace {

// Holds a registry export as a list of lines and gives typed access to the values of one key.
// Parse settles the encoding and line ends, splits the text and reads the value lines of the
// section it is given; the other lines are stored as text only. Get and Names look only at lines
// read as values, so they find nothing in another section unless Set put it there. Set renders a
// single line anew, and Serialize joins the lines again in the encoding, line ends and format
// version found while reading.
constexpr const char* HEADER = "REGEDIT4";
constexpr const char* HEADER_V5 = "Windows Registry Editor Version 5.00";

// Strips spaces and tabs only. Line breaks stay, which matters for joined continuation lines; a
// string of blanks gives "".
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

// Folds ASCII letters only, whatever the locale. Bytes of a UTF-8 sequence pass unchanged, so
// names differing in the case of an accented letter count as different.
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

// The digit's value from 0 to 15, or -1 for another character; callers must test for -1 before
// using it in arithmetic.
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
    // On success pos ends just after the closing quote, so the caller can go on from there. On
    // failure pos and *out may already have changed.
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
        // Since \" is an escape, a text written as "C:\" has no closing quote and fails, while
        // "C:\\" gives C:\.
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

// Reads two-digit bytes separated by commas. An empty list is valid and gives no bytes, and a
// comma after the last byte is accepted. Backslashes and line breaks between bytes are skipped,
// because continuation lines arrive here joined but with both still in the text.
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
        // Two bytes on one line need a comma between them: "01 02" fails, while "01,02" gives 1
        // and 2. A backslash or line break may follow a byte directly.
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
    // A deletion leaves *value untouched; callers have to look at *deleted first.
    if (s == "-") {
        *deleted = true;
        return true;
    }
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string str;
        // Nothing but blanks may follow the closing quote.
        if (!ParseQuoted(s, pos, &str) || !Trim(s.substr(pos)).empty())
            return false;
        value->type = REG_SZ;
        value->data.assign(str.begin(), str.end());
        // The terminating zero is part of the data, as the registry stores it: "ab" becomes 61 62
        // 00. Render relies on it to choose the quoted form again.
        value->data.push_back(0);
        return true;
    }
    if (s.size() > 6 && SameName(s.substr(0, 6), "dword:")) {
        const std::string digits = s.substr(6);
        // Eight hex digits fill 32 bits exactly, so the limit keeps the sum below from
        // overflowing. Fewer are fine: dword:1f is 31.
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
        // Lowest byte first: dword:12345678 is held as 78 56 34 12.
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
        // The type's digits start at index 4, so a close at 4 means there are none, and one beyond
        // 12 means more than eight, which would not fit in 32 bits.
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        // The number is taken as it stands, known type or not, so hex(4):01,00,00,00 gives the
        // same value as dword:00000001.
        value->type = type;
        return ParseHexList(s.substr(close + 2), &value->data);
    }
    return false;
}

// UTF-16LE bytes to UTF-8; false for an odd length or a lone surrogate.
bool Utf16LeToUtf8(const uint8_t* data, size_t size, std::string* out)
{
    if (size % 2 != 0)
        return false;
    out->clear();
    out->reserve(size / 2);
    for (size_t i = 0; i < size; i += 2) {
        uint32_t c = data[i] | (data[i + 1] << 8);
        // High surrogates take their low half along below, so a low one met here has no partner.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= size)
                return false;
            const uint32_t low = data[i + 2] | (data[i + 3] << 8);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | c >> 6));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | c >> 12));
            out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | c >> 18));
            out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// UTF-8 to UTF-16LE bytes. A byte that does not start a valid sequence stands for itself
// (as Latin-1), so any 8-bit text can be written.
std::string Utf8ToUtf16Le(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        size_t length = 1;
        // Lead bytes outside these ranges keep length 1 and are written as single units further
        // down. That is also the normal way for ASCII, so "not valid" there does not mean an
        // error.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        bool valid = length > 1 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k)
            valid = (s[i + k] & 0xC0) == 0x80;
        if (valid) {
            // Drops the length marker of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two,
            // three or four bytes. E2 82 AC starts with 2 and ends as 0x20AC, written AC 20.
            c &= 0xFF >> (length + 1);
            for (size_t k = 1; k < length; ++k)
                c = c << 6 | (s[i + k] & 0x3F);
            // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to
            // 0, below 0x800, and is refused as overlong; surrogates and codes above 0x10FFFF are
            // refused too.
            const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = c >= smallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        }
        if (!valid) {
            // Only this one byte is used up; the next is tried again as a possible start. A lone
            // E9 becomes E9 00, which reads back as the UTF-8 pair C3 A9.
            put(s[i]);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += length;
    }
    return out;
}

// Text types whose hex form in a version 5 file holds UTF-16LE: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ.
bool IsTextType(uint32_t type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == 7;
}

// Writes all bytes on one line without continuations, in lower case: 1 and 255 give "01,ff". No
// data gives "".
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

// The text's lines, split at '\n' from `start` on, each without its '\r'; the file's final
// newline ends the last line rather than starting an empty one.
std::vector<std::string> SplitLines(const std::string& body, size_t start)
{
    std::vector<std::string> raw;
    // After a final newline start equals the size, and this last round adds an empty line, which
    // is taken off below.
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        raw.push_back(line);
        if (end == body.size())
            break;
        start = end + 1;
    }
    // At most one empty line goes, so blank lines at the end of the file are kept: "a\n\n" gives
    // "a" and "".
    if (!raw.empty() && raw.back().empty())
        raw.pop_back();  // the file's final newline
    return raw;
}

// A value line ("name"=data, continuation lines joined): its name, value and whether it deletes
// the value. Null when it reads, else what is wrong with it, to follow "line N".
const char* ParseValueLine(const std::string& text, bool version5, std::string* name, RegValue* value, bool* deleted)
{
    // Only blanks may stand before the name's opening quote.
    size_t pos = text.find('"');
    if (pos == std::string::npos || !Trim(text.substr(0, pos)).empty() || !ParseQuoted(text, pos, name))
        return " is not a value";
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos >= text.size() || text[pos] != '=')
        return " has no '='";
    if (!ParseData(text.substr(pos + 1), value, deleted))
        return " has data that cannot be read";
    // The index [0] is valid because ParseData has already refused empty data. Quoted texts are
    // skipped here: they were decoded with the whole file or are 8-bit text already.
    if (version5 && IsTextType(value->type) && Trim(text.substr(pos + 1))[0] != '"') {
        // Version 5 writes texts in hex as UTF-16LE; they are held as UTF-8 like quoted ones.
        std::string utf8;
        if (!Utf16LeToUtf8(value->data.data(), value->data.size(), &utf8))
            return " has a text that is not valid UTF-16";
        value->data.assign(utf8.begin(), utf8.end());
    }
    return nullptr;
}

}  // namespace

// The inverse of ParseQuoted: C:\Pictures becomes "C:\\Pictures", which reads back unchanged.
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

// The blank second line separates the header from the first key, so Set adds no further one before
// it.
RegEditFile::RegEditFile()
{
    m_Lines.emplace_back(HEADER);
    m_Lines.emplace_back("");
}

// Works on a local object and moves it to *out only at the end, so a failed parse leaves *out as
// it was.
bool RegEditFile::Parse(const std::string& text, const std::string& section, RegEditFile* out, std::string* error)
{
    RegEditFile file;
    file.m_Lines.clear();
    // Declared here because body may point into it and must stay valid until the lines are split.
    std::string decoded;
    const std::string* body = &text;
    size_t start = 0;
    // An empty string means success in both steps; otherwise it is the message for the caller.
    std::string why = file.ReadEncoding(text, &decoded, &body, &start);
    if (why.empty())
        why = file.ReadLines(SplitLines(*body, start), section);
    if (!why.empty()) {
        if (error != nullptr)
            *error = why;
        return false;
    }
    *out = std::move(file);
    return true;
}

// Points *body at the text to split, either the input itself or its decoded copy, and sets *start
// past a UTF-8 mark. Without a mark the bytes are used as they are.
std::string RegEditFile::ReadEncoding(const std::string& text, std::string* decoded, const std::string** body,
                                      size_t* start)
{
    if (text.size() >= 2 && text.compare(0, 2, "\xFF\xFE") == 0) {
        if (!Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(text.data()) + 2, text.size() - 2, decoded))
            return "it is not valid UTF-16 text";
        *body = decoded;
        m_Encoding = Encoding::Utf16LE;
    } else if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        *start = 3;
        m_Encoding = Encoding::Utf8WithMark;
    }
    const std::string& lines = **body;
    // Tested after decoding, since ordinary UTF-16 text is full of zero bytes. UTF-16 without its
    // mark therefore ends here.
    if (lines.find('\0') != std::string::npos)
        return "it contains binary data";
    const size_t firstEnd = lines.find('\n', *start);
    // The first line end decides for the whole file, and Serialize then uses it throughout.
    // Requiring firstEnd > *start keeps the look back at the previous character inside the text.
    m_CrLf = firstEnd != std::string::npos && firstEnd > *start && lines[firstEnd - 1] == '\r';
    return {};
}

// Turns the physical lines into entries, tracking the current key as it goes. Returns "" on
// success; the first line that cannot be read ends the work.
std::string RegEditFile::ReadLines(const std::vector<std::string>& raw, const std::string& section)
{
    const std::string noHeader = "it does not start with " + std::string(HEADER) + " or " + HEADER_V5;
    std::string current;
    bool headerSeen = false;
    // Continuation lines (a value line ending with a backslash) are joined to their line.
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string line = raw[i];
        const std::string trimmed = Trim(line);
        if (!headerSeen) {
            // Blank lines before the header are passed over without being stored, so they are not
            // written again.
            if (trimmed.empty())
                continue;
            if (trimmed != HEADER && trimmed != HEADER_V5)
                return noHeader;
            headerSeen = true;
            m_Version5 = trimmed == HEADER_V5;
            m_Lines.emplace_back(line);
            continue;
        }
        if (!trimmed.empty() && trimmed[0] == '[') {
            if (trimmed.back() != ']')
                return "line " + std::to_string(i + 1) + " is not a key";
            // The name without its brackets. It applies to the lines that follow until the next
            // key line, and the entry for the key line carries it too, which lets Set find a key
            // that has no values.
            current = trimmed.substr(1, trimmed.size() - 2);
            m_Lines.emplace_back(line, current);
            continue;
        }
        Line entry(line, current);
        // These lines are never checked, so odd data under another key does not make the parse
        // fail.
        if (!SameName(current, section) || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '@') {
            // Another key's line, a comment, a blank line or the key's default value: kept.
            while (!Trim(entry.text).empty() && entry.text.back() == '\\' && i + 1 < raw.size())
                entry.text += "\n" + raw[++i];
            m_Lines.push_back(entry);
            continue;
        }
        // The backslash must be the line's very last character. The joined text keeps it and the
        // line break, so an unchanged entry is written back in its original layout.
        while (!entry.text.empty() && entry.text.back() == '\\' && i + 1 < raw.size())
            entry.text += "\n" + raw[++i];
        if (const char* problem = ParseValueLine(entry.text, m_Version5, &entry.name, &entry.value, &entry.deleted))
            return "line " + std::to_string(i + 1) + problem;
        entry.isValue = true;
        m_Lines.push_back(entry);
    }
    return headerSeen ? std::string() : noHeader;
}

// Searches from the end, so the last of several lines for a name counts, as when the file is
// imported line by line. If that last line is a deletion, the value is absent even though an
// earlier line sets it; *value is then left alone.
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

// Names come in order of first appearance and in that spelling, once each without regard to case.
// Asking Get leaves out names whose last line deletes them: "A"=dword:1 followed by "A"=- gives no
// A.
std::vector<std::string> RegEditFile::Names(const std::string& section) const
{
    std::vector<std::string> names;
    RegValue ignored;
    for (const Line& line : m_Lines) {
        if (!line.isValue || !SameName(line.section, section) || !Get(section, line.name, &ignored))
            continue;
        bool seen = false;
        for (const std::string& name : names)
            seen = seen || SameName(name, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

// Picks the most readable form that loses nothing: dword: for four-byte numbers, quotes for plain
// text, and hex for the rest.
std::string RegEditFile::Render(const std::string& name, const RegValue& value) const
{
    std::string out = RegEditQuote(name) + "=";
    // A REG_DWORD of another size falls through to the hex(n): form, which keeps its bytes as they
    // are.
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char digits[16];
        // The top byte is widened before the shift, because as an int a value of 0x80 or more
        // would run into the sign bit.
        const uint32_t v =
            value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(digits, sizeof digits, "dword:%08x", v);
        return out + digits;
    }
    // Without a terminator the quoted form would add one on reading, so such a text is written in
    // hex.
    if (value.type == REG_SZ && !value.data.empty() && value.data.back() == 0) {
        // A text the quoted form can carry: printable, one terminator at the end.
        bool plain = true;
        // The last byte, the terminator, is left out of the check. A zero or a line break further
        // in is below 0x20 and forces hex, while bytes from 0x80 up may be quoted.
        for (size_t i = 0; i + 1 < value.data.size(); ++i)
            plain = plain && value.data[i] >= 0x20 && value.data[i] != 0x7F;
        if (plain)
            return out + RegEditQuote(std::string(value.data.begin(), value.data.end() - 1));
    }
    if (value.type == REG_BINARY)
        return out + "hex:" + HexList(value.data);
    char type[16];
    // The longest result, "hex(ffffffff):", has 14 characters and fits with its zero.
    std::snprintf(type, sizeof type, "hex(%x):", value.type);
    // Undoes the conversion of ParseValueLine: texts are held as UTF-8, but a version 5 file must
    // have UTF-16LE in its hex lists.
    if (m_Version5 && IsTextType(value.type)) {
        const std::string utf16 = Utf8ToUtf16Le(std::string(value.data.begin(), value.data.end()));
        return out + type + HexList(std::vector<uint8_t>(utf16.begin(), utf16.end()));
    }
    return out + type + HexList(value.data);
}

// Changes the line in place when the name exists, else adds one. The other lines keep their text.
void RegEditFile::Set(const std::string& section, const std::string& name, const RegValue& value)
{
    // The same search order as Get, so the line changed is the one Get reads. Earlier duplicates
    // stay, a deletion becomes a value again, and the name keeps the spelling it has in the file.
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
    // Scans to the end, so a key that appears twice gets the value in its last block. Blank lines
    // that separate it from the next key stay below the new line.
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        if (SameName(m_Lines[i].section, section)) {
            found = true;
            if (!Trim(m_Lines[i].text).empty())
                insertAt = i + 1;
        }
    }
    if (!found) {
        // One blank line goes before a new key, unless the file already ends with one.
        if (!m_Lines.empty() && !Trim(m_Lines.back().text).empty())
            m_Lines.emplace_back("");
        m_Lines.emplace_back("[" + section + "]", section);
        insertAt = m_Lines.size();
    }
    m_Lines.insert(m_Lines.begin() + static_cast<long>(insertAt), entry);
}

// Ends each entry with a line break, so a file read without a final one gets it here.
std::string RegEditFile::Serialize() const
{
    std::string out;
    for (const Line& line : m_Lines) {
        if (!m_CrLf) {
            out += line.text;
            out += '\n';
            continue;
        }
        // Continuation lines were joined with a bare LF; they get the file's line end too.
        for (char c : line.text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        out += "\r\n";
    }
    // The conversion comes last, over the whole text, so line ends are widened to two bytes along
    // with the rest. The mark goes in front afterwards because it is already in its final bytes.
    if (m_Encoding == Encoding::Utf16LE)
        return "\xFF\xFE" + Utf8ToUtf16Le(out);
    if (m_Encoding == Encoding::Utf8WithMark)
        return "\xEF\xBB\xBF" + out;
    return out;
}
