// The station's settings loaded from and saved to the Windows registry through the binding; the
// registry API, called directly, is the oracle.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "station/settings_store.h"

namespace {

class SettingsRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, SETTINGS_KEY); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, SETTINGS_KEY); }

    static DWORD Number(const char* name)
    {
        DWORD value = 0xDEADBEEF;
        DWORD size = sizeof value;
        EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_DWORD, nullptr, &value, &size),
                  ERROR_SUCCESS)
            << name;
        return value;
    }
    static std::string Text(const char* name)
    {
        char text[512] = {};
        DWORD size = sizeof text;
        EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_SZ, nullptr, text, &size),
                  ERROR_SUCCESS)
            << name;
        return text;
    }
    static void SetNumber(const char* name, DWORD value)
    {
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, SETTINGS_KEY, name, REG_DWORD, &value, sizeof value),
                  ERROR_SUCCESS);
    }
    static StationSettings Load()
    {
        StationSettings s;
        LoadSettings(s, 1280, 1024);
        return s;
    }
};

// The user's Pictures folder as the older shell call names it, with its separator.
std::string PicturesFolder()
{
    char path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    return std::string(path) + "\\";
}

// The first run creates the key and writes every default, the Windows paths among them: stills
// go to the user's Pictures folder.
TEST_F(SettingsRegistryTest, FirstRunWritesTheDefaultsIntoTheRegistry)
{
    const StationSettings s = Load();
    const std::string pictures = PicturesFolder();
    ASSERT_GT(pictures.size(), 4u);
    EXPECT_EQ(s.capture.m_JpgFileName, pictures + "Orbel Vistrel");
    EXPECT_EQ(Text("JPG File Name"), pictures + "Orbel Vistrel");
    EXPECT_EQ(Text("Path"), pictures);
    EXPECT_EQ(Text("PassWord"), "Nada");
    EXPECT_EQ(Number("Brightness"), 124u);
    EXPECT_EQ(Number("CropWidth"), 624u);
    EXPECT_EQ(Number("CropHeight"), 468u);
    EXPECT_EQ(Number("Compression Factor"), 10u);
    EXPECT_EQ(s.capture.CropLeft(), 8);
    EXPECT_EQ(s.capture.CropTop(), 6);
}

// An administrator's values are read and checked against their ranges; a save writes the operator's
// changes and the window position, and the next load gives them back.
TEST_F(SettingsRegistryTest, AdministratorValuesAndSaveRoundTrip)
{
    Load();
    SetNumber("CropWidth", 376);
    SetNumber("FlashCapture", 7);           // out of range: the default, 0
    SetNumber("RedFlashCorrection", 0xFE);  // a signed byte: -2
    StationSettings s = Load();
    EXPECT_EQ(s.capture.m_CropWidth, 376);
    EXPECT_EQ(s.capture.CropLeft(), 132);
    EXPECT_EQ(s.capture.m_FlashCapture, 0);
    EXPECT_EQ(s.capture.m_RedFlashCorrection, -2);

    s.camera.m_Brightness = 99;
    s.camera.m_ZoomPosition = 4321;
    s.capture.m_RedFlashCorrection = -7;
    ASSERT_TRUE(SaveSettings(s, 33, 44));
    EXPECT_EQ(Number("Brightness"), 99u);
    EXPECT_EQ(Number("Zoom Position"), 4321u);
    EXPECT_EQ(Number("RedFlashCorrection"), 0xF9u);
    EXPECT_EQ(Number("Left"), 33u);
    EXPECT_EQ(Number("Top"), 44u);

    const StationSettings again = Load();
    EXPECT_EQ(again.camera.m_Brightness, 99);
    EXPECT_EQ(again.camera.m_ZoomPosition, 4321);
    EXPECT_EQ(again.capture.m_RedFlashCorrection, -7);
    EXPECT_EQ(again.placement.m_WindowLeft, 33);
    EXPECT_EQ(again.placement.m_WindowTop, 44);
    EXPECT_EQ(again.capture.m_CropWidth, 376);
}

}  // namespace
