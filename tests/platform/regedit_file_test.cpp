// The REGEDIT4 text format: what is read, what is kept, what is refused.
#include "platform/regedit_file.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace {

const std::string KEY = "HKEY_CURRENT_USER\\Software\\Orbel Tandor";

TEST(RegEditFile, ReadsValuesAndKeepsEverythingElse)
{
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
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), std::string("C:\\Pictures\\ \"new\"\0", 19));
    ASSERT_TRUE(file.Get(KEY, "Hand", &v));  // a lone backslash is taken literally
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data.data())), "C:\\Pictures");
    ASSERT_TRUE(file.Get(KEY, "Blob", &v));
    EXPECT_EQ(v.type, REG_BINARY);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(file.Get(KEY, "Wide", &v));
    EXPECT_EQ(v.type, 7u);
    EXPECT_FALSE(file.Get(KEY, "Gone", &v));
    EXPECT_FALSE(file.Get(KEY, "Missing", &v));

    // Unchanged, the file comes back line for line; a set rewrites only its own line.
    std::string lf = text;
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;)
        lf.replace(p, 2, "\n");
    EXPECT_EQ(file.Serialize(), lf);
    file.Set(KEY, "Top", RegValue{REG_DWORD, {2, 0, 0, 0}});
    file.Set(KEY, "New", RegValue{REG_SZ, {'a', '"', 0}});
    const std::string saved = file.Serialize();
    EXPECT_NE(saved.find("\"Top\"=dword:00000002\n\"Path\""), std::string::npos);
    EXPECT_NE(saved.find("\"Top\"=dword:00000099\ngarbage"), std::string::npos);
    EXPECT_NE(saved.find("; a comment inside the key\n\"New\"=\"a\\\"\"\n"), std::string::npos);
    RegEditFile again;
    ASSERT_TRUE(RegEditFile::Parse(saved, KEY, &again, &error)) << error;
    ASSERT_TRUE(again.Get(KEY, "New", &v));
    EXPECT_EQ(v.data, (std::vector<uint8_t>{'a', '"', 0}));
}

TEST(RegEditFile, TextsThatQuotesCannotCarryAreStoredAsHex)
{
    RegEditFile file;
    const RegValue multiline{REG_SZ, {'a', '\n', 'b', 0}};
    file.Set(KEY, "Note", multiline);
    const std::string saved = file.Serialize();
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

TEST(RegEditFile, RefusesWhatIsNotASettingsFile)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n";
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
    };
    for (const Case& c : cases) {
        RegEditFile file;
        std::string error;
        EXPECT_FALSE(RegEditFile::Parse(c.text, KEY, &file, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace
