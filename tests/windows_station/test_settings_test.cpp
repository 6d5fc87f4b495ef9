// The tests' own settings on Windows: what the station writes to HKEY_CURRENT_USER lands in the
// test program's own key (Wine and Windows honour the redirection), texts go in and come back as
// REGEDIT4, and each test starts with none.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "station/settings_store.h"
#include "support/test_settings.h"

// After the station's headers: they name the registry's value types themselves.
#include <windows.h>

namespace {

class TestSettingsTest : public ::testing::Test {
protected:
    TempFolder folder;
    TestSettings settings{folder};
};

// A value of the station's key as the program's own key holds it; -1 when it is missing.
long OwnDword(const char* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const std::string path = SETTINGS_KEY;
    if (RegGetValueA(static_cast<HKEY>(TestSettingsOwnKey()), path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<long>(value);
}

TEST_F(TestSettingsTest, TheStationsKeyIsInTheProgramsOwn)
{
    ASSERT_TRUE(TestSettingsKeyReady());
    RegistryKey key;
    ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
    const uint32_t value = 0x2A;
    ASSERT_EQ(key.SetValue("Left", REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4), REGISTRY_OK);
    ASSERT_EQ(key.Close(), REGISTRY_OK);
    EXPECT_EQ(OwnDword("Left"), 0x2A);
    EXPECT_EQ(settings.Read(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Left\"=dword:0000002a\n");
}

TEST_F(TestSettingsTest, TextsGoInAndComeBack)
{
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                             "\"Path\"=\"C:\\\\Stills\\\\\"\n"
                             "\"Top\"=dword:00000028\n";
    settings.Write(text);
    EXPECT_EQ(OwnDword("Top"), 0x28);
    EXPECT_EQ(settings.Read(), text);
    settings.Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Left\"=dword:00000001\n");
    EXPECT_EQ(OwnDword("Top"), -1);  // the text replaces the settings whole
    EXPECT_EQ(OwnDword("Left"), 1);
    settings.Clear();
    EXPECT_EQ(settings.Read(), "");
    EXPECT_EQ(OwnDword("Left"), -1);
}

// Two tests in turn, the first leaving a value: the second starts without it.
TEST_F(TestSettingsTest, LeavesAValue)
{
    settings.Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Left\"=dword:00000001\n");
    EXPECT_EQ(OwnDword("Left"), 1);
}
TEST_F(TestSettingsTest, StartsWithNone)
{
    EXPECT_EQ(settings.Read(), "");
    EXPECT_EQ(OwnDword("Left"), -1);
}

}  // namespace
