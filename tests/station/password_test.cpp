// The settings password: no password, hashes, plain texts written by an administrator.
#include "station/password.h"

#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "platform/registry.h"
#include "station/settings_store.h"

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
    TempFolder folder;
    SetRegistryFilePath(folder / "registry.reg");
    StationState s;
    LoadSettings(s, 800, 600);
    s.m_Password = "secret";
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_TRUE(PasswordIsHashed(s.m_Password));
    StationState again;
    LoadSettings(again, 800, 600);
    EXPECT_TRUE(PasswordIsHashed(again.m_Password));
    EXPECT_TRUE(PasswordMatches(again.m_Password, "secret"));
    EXPECT_FALSE(PasswordMatches(again.m_Password, "SECRET"));
    const std::string hash = again.m_Password;
    ASSERT_TRUE(SaveSettings(again, 0, 0));
    EXPECT_EQ(again.m_Password, hash);  // a hash is kept as it is
    SetRegistryFilePath("");
}

}  // namespace

#include <cstdio>

#include "station/set_password.h"

namespace {

TEST(Password, SetFromStandardInput)
{
    TempFolder folder;
    SetRegistryFilePath(folder / "registry.reg");
    std::FILE* err = std::tmpfile();
    for (const char* entry : {"Kiosk pass 7\n", "\n"}) {
        std::FILE* in = std::tmpfile();
        std::fputs(entry, in);
        std::rewind(in);
        EXPECT_EQ(RunSetPassword(in, err), 0);
        std::fclose(in);
        StationState s;
        LoadSettings(s, 800, 600);
        if (entry[0] == '\n') {
            EXPECT_EQ(s.m_Password, "Nada");
        } else {
            EXPECT_TRUE(PasswordIsHashed(s.m_Password));
            EXPECT_TRUE(PasswordMatches(s.m_Password, "Kiosk pass 7"));
        }
    }
    std::fclose(err);
    SetRegistryFilePath("");
}

}  // namespace
