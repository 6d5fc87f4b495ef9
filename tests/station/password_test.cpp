// The settings password: no password, hashes, plain texts written by an administrator.
#include "station/password.h"

#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "platform/registry.h"
#include "station/settings_store.h"
#include "support/test_settings.h"

namespace {

TEST(Password, Matching)
{
    const std::string hash = HashPassword("Badge-42");
    ASSERT_TRUE(PasswordIsHashed(hash));
    EXPECT_EQ(hash.find("Badge-42"), std::string::npos);
    struct Case {
        std::string stored;
        std::string entry;
        bool isSet;
        bool matches;
    };
    const Case cases[] = {
        {"Nada", "Nada", false, false},         {"", "", false, false},
        {"nada", "nada", true, true},  // only the exact text "Nada" means no password
        {hash, "Badge-42", true, true},         {hash, "badge-42", true, false},  // letter case counts
        {hash, "Badge-4", true, false},         {hash, "", true, false},
        {"secret", "secret", true, true},  // plain text written by an administrator
        {"secret", "Secret", true, false},      {"secret", "secret ", true, false},
        {"$argon2id$broken", "x", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordIsSet(c.stored), c.isSet) << c.stored;
        EXPECT_EQ(PasswordMatches(c.stored, c.entry), c.matches) << c.stored << " / " << c.entry;
    }
    EXPECT_EQ(HashPassword(""), "Nada");
    EXPECT_NE(HashPassword("Badge-42"), hash);  // salted
}

// A plain-text password becomes its hash at the next save, and still matches.
TEST(Password, PlainTextIsHashedAtSave)
{
    const TempFolder folder;
    const TestSettings settings(folder);
    StationSettings s;
    LoadSettings(s, 800, 600);
    s.m_Password = "secret";
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_TRUE(PasswordIsHashed(s.m_Password));
    StationSettings again;
    LoadSettings(again, 800, 600);
    EXPECT_TRUE(PasswordIsHashed(again.m_Password));
    EXPECT_TRUE(PasswordMatches(again.m_Password, "secret"));
    EXPECT_FALSE(PasswordMatches(again.m_Password, "SECRET"));
    const std::string hash = again.m_Password;
    ASSERT_TRUE(SaveSettings(again, 0, 0));
    EXPECT_EQ(again.m_Password, hash);  // a hash is kept as it is
}

}  // namespace

#include <cstdio>

#include "station/set_password.h"

namespace {

// Only an answer changes the password: a whole line sets it, an empty line given twice removes
// it. The end of standard input (nothing at all, a line without its end, one empty line and no
// second), two entries that differ, or an entry too long to keep whole change nothing and give
// the data error's exit code.
TEST(Password, SetFromStandardInput)
{
    const TempFolder folder;
    const TestSettings settings(folder);
    auto run = [](const std::string& input, std::string* said) {
        std::FILE* in = std::tmpfile();
        std::FILE* err = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        const int code = RunSetPassword(in, err);
        std::rewind(err);
        said->clear();
        for (int c; (c = std::fgetc(err)) != EOF;)
            said->push_back(static_cast<char>(c));
        std::fclose(in);
        std::fclose(err);
        return code;
    };
    struct Case {
        const char* name;
        std::string input;
        int code;
        const char* password;  // what matches afterwards; nullptr: no password
    };
    const Case cases[] = {
        {"nothing", "", 65, "Before-1"},
        {"a line without its end", "Kiosk7", 65, "Before-1"},
        {"one empty line", "\n", 65, "Before-1"},
        {"an empty line, then another entry", "\nKiosk7\n", 65, "Before-1"},
        {"too long to keep whole", std::string(5000, 'k') + "\n", 65, "Before-1"},
        {"a password", "Kiosk pass 7\n", 0, "Kiosk pass 7"},
        {"a password with a CR LF line end", "Kiosk8\r\n", 0, "Kiosk8"},
        {"an empty line twice", "\n\n", 0, nullptr},
    };
    std::string said;
    ASSERT_EQ(run("Before-1\n", &said), 0) << said;
    const std::string before = settings.Read();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.Write(before);
        EXPECT_EQ(run(c.input, &said), c.code) << said;
        if (c.code != 0) {
            EXPECT_EQ(settings.Read(), before);
            EXPECT_NE(said.find("unchanged"), std::string::npos) << said;
        }
        StationSettings s;
        LoadSettings(s, 800, 600);
        if (c.password == nullptr) {
            EXPECT_EQ(s.m_Password, "Nada");
        } else {
            EXPECT_TRUE(PasswordMatches(s.m_Password, c.password));
        }
    }
}

}  // namespace
