// The station's settings loaded from and saved to the Windows registry through the binding; the
// registry API, called directly, is the oracle. The settings move between Windows and the Linux
// settings file through regedit's export files, read and written by the system's regedit.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/regedit_file.h"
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

// Runs the system's regedit with `arguments` and waits for it; its exit code (-1: not started).
int Regedit(const std::wstring& arguments)
{
    std::wstring commandLine = L"regedit.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return -1;
    WaitForSingleObject(info.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return static_cast<int>(code);
}

std::string TempFile(const char* name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name + "-" + std::to_string(GetCurrentProcessId()) + ".reg";
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

const std::string SECTION = std::string("HKEY_CURRENT_USER\\") + SETTINGS_KEY;

// Every value of the saved key, exported by regedit, reads back from the file with its type and
// bytes, as the Linux settings file would hold it.
TEST_F(SettingsRegistryTest, AnExportOfTheRegistryIsASettingsFile)
{
    StationSettings s = Load();
    s.camera.m_Brightness = 77;
    s.capture.m_JpgFileName = "D:\\Badges\\Still";
    s.capture.m_RedFlashCorrection = -3;
    ASSERT_TRUE(SaveSettings(s, 12, 34));

    const std::string file = TempFile("exported");
    ASSERT_EQ(Regedit(L"/e \"" + Wide(file) + L"\" \"" + Wide(SECTION) + L"\""), 0);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::remove(file.c_str());
    RegEditFile exported;
    std::string why;
    ASSERT_TRUE(RegEditFile::Parse(bytes.str(), SECTION, &exported, &why)) << why;

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key), ERROR_SUCCESS);
    int values = 0;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        std::vector<uint8_t> data(4096);
        DWORD dataSize = static_cast<DWORD>(data.size());
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            break;
        data.resize(dataSize);
        SCOPED_TRACE(name);
        RegValue value;
        ASSERT_TRUE(exported.Get(SECTION, name, &value));
        EXPECT_EQ(value.type, type);
        EXPECT_EQ(value.data, data);
        ++values;
    }
    RegCloseKey(key);
    EXPECT_GT(values, 40);
    RegValue brightness;
    ASSERT_TRUE(exported.Get(SECTION, "Brightness", &brightness));
    EXPECT_EQ(brightness.data, (std::vector<uint8_t>{77, 0, 0, 0}));
}

// A settings file as the Linux station writes it (REGEDIT4), imported by regedit, is what the
// station on Windows loads.
TEST_F(SettingsRegistryTest, ASettingsFileImportsIntoTheRegistry)
{
    RegEditFile written;
    auto number = [](uint32_t v) {
        return RegValue{REG_DWORD, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
    };
    auto text = [](const std::string& t) {
        RegValue value{REG_SZ, std::vector<uint8_t>(t.begin(), t.end())};
        value.data.push_back(0);
        return value;
    };
    written.Set(SECTION, "Brightness", number(55));
    written.Set(SECTION, "CropWidth", number(376));
    written.Set(SECTION, "Path", text("D:\\Badges\\"));
    written.Set(SECTION, "JPG File Name", text("D:\\Badges\\Fixed \"name\""));
    const std::string file = TempFile("imported");
    {
        std::ofstream out(file, std::ios::binary);
        out << written.Serialize();
    }
    const int code = Regedit(L"/s \"" + Wide(file) + L"\"");
    std::remove(file.c_str());
    ASSERT_EQ(code, 0);

    const StationSettings s = Load();
    EXPECT_EQ(s.camera.m_Brightness, 55);
    EXPECT_EQ(s.capture.m_CropWidth, 376);
    EXPECT_EQ(s.capture.m_Path, "D:\\Badges\\");
    EXPECT_EQ(s.capture.m_JpgFileName, "D:\\Badges\\Fixed \"name\"");
}

}  // namespace
