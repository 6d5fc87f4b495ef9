// The registry export formats: what is read, what is kept, what is refused.
#include "platform/regedit_file.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace {

// Runs export texts through RegEditFile in both directions: Parse reads one, Get and Names show
// what was understood, and Serialize, before and after Set, shows what would be written. Parse is
// told which key matters: lines under another key are carried along unread, while a malformed line
// under the wanted key fails the parse with an error text. Values come out alike whatever the
// file's encoding, texts as UTF-8 bytes with their closing NUL and a dword as four bytes, lowest
// first. The inputs spell out the path held in KEY, so the two must change together.
const std::string KEY = "HKEY_CURRENT_USER\\Software\\Orbel Tandor";

TEST(RegEditFile, ReadsValuesAndKeepsEverythingElse)
{
    // "Top" stands under both keys with different data, so a lookup or a rewrite that ignores the
    // section would show up as 0x99 or as a change to the wrong line.
    const std::string text = "REGEDIT4\r\n"
                             "\r\n"
                             "; written by hand\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                             "\"Top\"=dword:00000099\r\n"
                             "garbage that belongs to another key\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\r\n"
                             "\"Top\"=dword:0000007C\r\n"
                             "\"Path\"=\"C:\\\\Pictures\\\\ \\\"new\\\"\"\r\n"
                             "\"Hand\"=\"C:\\Pictures\"\r\n"
                             "\"Blob\"=hex:01,02,\\\r\n"
                             "  03\r\n"
                             "\"Wide\"=hex(7):41,00,00,00\r\n"
                             "\"Gone\"=-\r\n"
                             "@=\"default value\"\r\n"
                             "; a comment inside the key\r\n";
    RegEditFile file;
    std::string error;
    ASSERT_TRUE(RegEditFile::Parse(text, KEY, &file, &error)) << error;
    RegValue v;
    ASSERT_TRUE(file.Get(KEY, "top", &v));  // names ignore letter case
    EXPECT_EQ(v.type, REG_DWORD);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{0x7C, 0, 0, 0}));
    ASSERT_TRUE(file.Get(KEY, "Path", &v));
    // The length is given because the stored text includes its NUL: 12 bytes up to the second
    // backslash, a space, five for the quoted word and the NUL make 19.
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("C:\\Pictures\\ \"new\"\0", 19));
    ASSERT_TRUE(file.Get(KEY, "Hand", &v));  // a lone backslash is taken literally
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data.data())), "C:\\Pictures");
    ASSERT_TRUE(file.Get(KEY, "Blob", &v));
    EXPECT_EQ(v.type, REG_BINARY);
    // The backslash at the end of the hex line continues it, so the 03 on the indented next line
    // belongs to the same value.
    EXPECT_EQ(v.data, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(file.Get(KEY, "Wide", &v));
    EXPECT_EQ(v.type, 7u);
    EXPECT_FALSE(file.Get(KEY, "Gone", &v));
    EXPECT_FALSE(file.Get(KEY, "Missing", &v));
    // Names come in file order. "Gone" is missing because =- marks a deletion, and the @ default
    // value is not listed either.
    EXPECT_EQ(file.Names(KEY), (std::vector<std::string>{"Top", "Path", "Hand", "Blob", "Wide"}));
    EXPECT_EQ(file.Names("HKEY_CURRENT_USER\\Software\\Other"), std::vector<std::string>{});  // not parsed

    // Unchanged, the file comes back byte for byte, with its CR LF line ends; a set rewrites only
    // its own line.
    EXPECT_EQ(file.Serialize(), text);
    file.Set(KEY, "Top", RegValue{REG_DWORD, {2, 0, 0, 0}});
    // "New" is not in the file yet, so its line is added at the end of the key's section, after
    // the trailing comment, with the quote escaped.
    file.Set(KEY, "New", RegValue{REG_SZ, {'a', '"', 0}});
    const std::string saved = file.Serialize();
    EXPECT_NE(saved.find("\"Top\"=dword:00000002\r\n\"Path\""), std::string::npos);
    EXPECT_NE(saved.find("\"Top\"=dword:00000099\r\ngarbage"), std::string::npos);
    EXPECT_NE(saved.find("; a comment inside the key\r\n\"New\"=\"a\\\"\"\r\n"), std::string::npos);
    RegEditFile again;
    ASSERT_TRUE(RegEditFile::Parse(saved, KEY, &again, &error)) << error;
    ASSERT_TRUE(again.Get(KEY, "New", &v));
    EXPECT_EQ(v.data, (std::vector<uint8_t>{'a', '"', 0}));
}

TEST(RegEditFile, TextsThatQuotesCannotCarryAreStoredAsHex)
{
    RegEditFile file;
    const RegValue multiline{REG_SZ, {'a', '\n', 'b', 0}};
    // Set works on an object that never parsed anything; Serialize must then supply the header and
    // the section itself for the parse below to succeed.
    file.Set(KEY, "Note", multiline);
    const std::string saved = file.Serialize();
    // A raw line feed would break the quoted line in two, so the bytes are listed instead. The 1
    // in brackets keeps the type REG_SZ, which plain hex would turn into REG_BINARY.
    EXPECT_NE(saved.find("\"Note\"=hex(1):61,0a,62,00"), std::string::npos);
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Orbel Tandor]"), std::string::npos);
    RegEditFile again;
    std::string error;
    ASSERT_TRUE(RegEditFile::Parse(saved, KEY, &again, &error)) << error;
    RegValue v;
    ASSERT_TRUE(again.Get(KEY, "Note", &v));
    EXPECT_EQ(v.type, REG_SZ);
    EXPECT_EQ(v.data, multiline.data);
}

// The same settings as regedit exports them: version 5 in UTF-16LE with a byte-order mark and
// CR LF, version 5 and REGEDIT4 in UTF-8 (with and without a mark). Each is read alike (texts as
// UTF-8, version 5 hex texts from UTF-16LE) and written back in its own encoding, header and line
// ends.
TEST(RegEditFile, ReadsAndWritesBackEachExportFormat)
{
    // UTF-16LE of text that is ASCII but for U+00FC (u with diaeresis) and U+1F4F7 (a camera,
    // outside the basic plane): built by hand, byte by byte.
    auto utf16 = [](const std::string& utf8) {
        std::string out = "\xFF\xFE";
        for (size_t i = 0; i < utf8.size(); ++i) {
            // The two non-ASCII characters are matched as whole UTF-8 sequences, and the loop
            // index then skips their remaining bytes; the last branch would otherwise widen each
            // byte into a character of its own.
            if (utf8.compare(i, 2, "\xC3\xBC") == 0) {
                out += std::string("\xFC\x00", 2);
                i += 1;
            } else if (utf8.compare(i, 4, "\xF0\x9F\x93\xB7") == 0) {
                // U+1F4F7 less 0x10000 is 0xF4F7; its upper ten bits give D83D and its lower ten
                // DCF7, each stored low byte first.
                out += std::string("\x3D\xD8\xF7\xDC", 4);
                i += 3;
            } else {
                out += utf8[i];
                out += '\0';
            }
        }
        return out;
    };
    auto body = [](const char* header, const char* end, bool hexText) {
        std::string b = std::string(header) + end + end + "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]" + end +
                        "\"Path\"=\"C:\\\\Bilder\\\\M\xC3\xBCller \xF0\x9F\x93\xB7\"" + end + "\"Top\"=dword:0000007c" +
                        end;
        // "Note" = "\xC3\xBC" as REG_EXPAND_SZ in hex: UTF-16LE in version 5, bytes in REGEDIT4.
        b += hexText ? std::string("\"Note\"=hex(2):fc,00,00,00") + end : std::string("\"Note\"=hex(2):c3,bc,00") + end;
        return b;
    };
    const std::string v5 = "Windows Registry Editor Version 5.00";
    // The "Top" line as the file encodes it, before and after it is set to 2.
    auto top = [&utf16](const char* digits, const char* end, bool wide) {
        const std::string line = std::string("\"Top\"=dword:") + digits + end;
        // utf16 puts a byte-order mark in front, which belongs only at the start of a file; with
        // it the line would not be found in the middle of one.
        return wide ? utf16(line).substr(2) : line;
    };
    struct Case {
        const char* name;
        std::string file;
        std::string oldLine;
        std::string newLine;
    };
    const Case cases[] = {
        {"version 5, UTF-16LE", utf16(body(v5.c_str(), "\r\n", true)), top("0000007c", "\r\n", true),
         top("00000002", "\r\n", true)},
        {"version 5, UTF-8 with mark", "\xEF\xBB\xBF" + body(v5.c_str(), "\r\n", true), top("0000007c", "\r\n", false),
         top("00000002", "\r\n", false)},
        {"version 5, UTF-8", body(v5.c_str(), "\n", true), top("0000007c", "\n", false), top("00000002", "\n", false)},
        {"REGEDIT4", body("REGEDIT4", "\r\n", false), top("0000007c", "\r\n", false), top("00000002", "\r\n", false)},
    };
    for (const Case& c : cases) {
        RegEditFile file;
        std::string error;
        ASSERT_TRUE(RegEditFile::Parse(c.file, KEY, &file, &error)) << c.name << ": " << error;
        RegValue v;
        ASSERT_TRUE(file.Get(KEY, "Path", &v)) << c.name;
        // The camera takes four bytes and the u with diaeresis two, which with the NUL makes 23 in
        // each format.
        EXPECT_EQ(std::string(v.data.begin(), v.data.end()),
                  std::string("C:\\Bilder\\M\xC3\xBCller \xF0\x9F\x93\xB7\0", 23))
            << c.name;
        ASSERT_TRUE(file.Get(KEY, "Top", &v)) << c.name;
        EXPECT_EQ(v.data, (std::vector<uint8_t>{0x7C, 0, 0, 0})) << c.name;
        ASSERT_TRUE(file.Get(KEY, "Note", &v)) << c.name;
        EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("\xC3\xBC\0", 3)) << c.name;

        EXPECT_EQ(file.Serialize(), c.file) << c.name;
        file.Set(KEY, "Top", RegValue{REG_DWORD, {2, 0, 0, 0}});
        // Sets the value it already has, as UTF-8. In version 5 it must go out as fc,00,00,00
        // again, so the expected text below differs in the "Top" line alone.
        file.Set(KEY, "Note", RegValue{REG_EXPAND_SZ, {0xC3, 0xBC, 0}});
        const std::string saved = file.Serialize();
        EXPECT_EQ(saved.substr(0, 3), c.file.substr(0, 3)) << c.name;
        std::string expected = c.file;
        expected.replace(expected.find(c.oldLine), c.oldLine.size(), c.newLine);
        EXPECT_EQ(saved, expected) << c.name << ": only the set line changes, the rest stays byte for byte";
    }
}

TEST(RegEditFile, RefusesWhatIsNotASettingsFile)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n";
    // Cases holding NUL bytes pass an explicit length, since a plain literal would stop at the
    // first one: "binary" would shrink to a bare header. The bad number has nine hex digits where
    // a dword holds eight, the lone surrogate is D800 followed by a G, and the single byte 41 is
    // half a UTF-16 unit.
    const Case cases[] = {
        {"empty", ""},
        {"no header", key + "\"Top\"=dword:1\n"},
        {"binary", std::string("REGEDIT4\n\0\1\2", 12)},
        {"cut inside a text", "REGEDIT4\n" + key + "\"Path\"=\"C:\\\\Pic"},
        {"cut inside a name", "REGEDIT4\n" + key + "\"Pa"},
        {"no data", "REGEDIT4\n" + key + "\"Top\"\n"},
        {"bad number", "REGEDIT4\n" + key + "\"Top\"=dword:12345678a\n"},
        {"bad hex", "REGEDIT4\n" + key + "\"Top\"=hex:1g\n"},
        {"text after the quote", "REGEDIT4\n" + key + "\"Top\"=\"x\" y\n"},
        {"unclosed key", "REGEDIT4\n[HKEY_CURRENT_USER\n"},
        {"UTF-16 of odd length", std::string("\xFF\xFER\0E\0G\0", 8) + "x"},
        {"UTF-16 with a lone surrogate", std::string("\xFF\xFER\0\x00\xD8G\0", 8)},
        {"version 5 hex text not UTF-16", "Windows Registry Editor Version 5.00\n" + key + "\"Note\"=hex(1):41\n"},
    };
    for (const Case& c : cases) {
        // Both are fresh for each case, so an error text left by an earlier one cannot satisfy the
        // check that this refusal gave a reason.
        RegEditFile file;
        std::string error;
        EXPECT_FALSE(RegEditFile::Parse(c.text, KEY, &file, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
