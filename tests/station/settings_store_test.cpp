// Settings load and save against the file stand-in of the settings key.
#include "station/settings_store.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "../platform/temp_folder.h"
#include "platform/registry.h"
#include "station/password.h"
#include "station/set_password.h"

namespace {

// A loaded value of one of the settings' parts, for tables of cases.
using Get = std::function<int(const StationSettings&)>;
Get Field(int CameraSettings::*m)
{
    return [m](const StationSettings& s) { return s.camera.*m; };
}
Get Field(int CaptureSettings::*m)
{
    return [m](const StationSettings& s) { return s.capture.*m; };
}
Get Field(int WindowPlacement::*m)
{
    return [m](const StationSettings& s) { return s.placement.*m; };
}
Get Field(int FramingSettings::*m)
{
    return [m](const StationSettings& s) { return s.framing.*m; };
}
const Get CROP_LEFT = [](const StationSettings& s) { return s.capture.CropLeft(); };
const Get CROP_TOP = [](const StationSettings& s) { return s.capture.CropTop(); };

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRegistryFilePath(folder / "registry.reg");
        setenv("XDG_PICTURES_DIR", "/pictures", 1);
    }
    void TearDown() override
    {
        SetRegistryFilePath("");
        unsetenv("XDG_PICTURES_DIR");
    }
    std::string File() const
    {
        std::ifstream in(RegistryFilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes the key with the given value lines.
    void Stored(const std::string& lines)
    {
        std::ofstream(RegistryFilePath(), std::ios::binary)
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
            << lines;
    }
    StationSettings Load(int screenWidth = 1280, int screenHeight = 1024)
    {
        StationSettings s;
        LoadSettings(s, screenWidth, screenHeight);
        return s;
    }
    TempFolder folder;
};

// The first run writes every value of the load table with its default, in load order.
TEST_F(SettingsTest, FirstRunWritesTheCompleteSet)
{
    const StationSettings s = Load();
    EXPECT_EQ(File(), "REGEDIT4\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                      "\"JPG File Name\"=\"/pictures/Orbel Vistrel.JPG\"\n"
                      "\"Path\"=\"/pictures/\"\n"
                      "\"PassWord\"=\"Nada\"\n"
                      "\"Camera\"=\"virtual\"\n"
                      "\"Zoom Position\"=dword:00000000\n"
                      "\"AutoFocus\"=dword:00000001\n"
                      "\"DefaultSharpness\"=dword:00000002\n"
                      "\"DefaultRedPreviewOffset\"=dword:00000000\n"
                      "\"DefaultBluePreviewOffset\"=dword:00000000\n"
                      "\"DefaultRedFlashOffset\"=dword:00000000\n"
                      "\"DefaultBlueFlashOffset\"=dword:00000000\n"
                      "\"DefaultChromaPreviewLevel\"=dword:00000048\n"
                      "\"DefaultChromaFlashLevel\"=dword:00000050\n"
                      "\"DefaultAperature\"=dword:00000003\n"
                      "\"DefaultFlashDelay\"=dword:000001f4\n"
                      "\"ChromaLevel\"=dword:00000048\n"
                      "\"FlashChromaLevel\"=dword:00000050\n"
                      "\"Top\"=dword:00000000\n"
                      "\"Left\"=dword:00000000\n"
                      "\"FlashIrisLevel\"=dword:00000011\n"
                      "\"PreviewCapture\"=dword:00000001\n"
                      "\"FlashCapture\"=dword:00000000\n"
                      "\"Sharpness\"=dword:00000002\n"
                      "\"RedPreviewOffset\"=dword:00000000\n"
                      "\"RedFlashOffset\"=dword:00000000\n"
                      "\"BluePreviewOffset\"=dword:00000000\n"
                      "\"BlueFlashOffset\"=dword:00000000\n"
                      "\"Brightness\"=dword:0000007c\n"
                      "\"Contrast\"=dword:00000040\n"
                      "\"Aperature\"=dword:00000003\n"
                      "\"PTZSpeed\"=dword:00000001\n"
                      "\"CompressionLevel\"=dword:0000004b\n"
                      "\"CropSelect\"=dword:00000000\n"
                      "\"LiveCapture\"=dword:00000001\n"
                      "\"ZoomAutoPosition\"=dword:00000000\n"
                      "\"AutoPositionEnabled\"=dword:00000000\n"
                      "\"CalibrationError\"=dword:0000003c\n"
                      "\"Pan Reverse\"=dword:00000000\n"
                      "\"Tilt Reverse\"=dword:00000000\n"
                      "\"XCenterOffset\"=dword:00000000\n"
                      "\"YCenterOffset\"=dword:00000000\n"
                      "\"Lock Zoom\"=dword:00000000\n"
                      "\"Lock Iris\"=dword:00000000\n"
                      "\"Auto White\"=dword:00000000\n"
                      "\"Red Lock Gain\"=dword:00000000\n"
                      "\"Blue Lock Gain\"=dword:00000000\n"
                      "\"Flash Color Correction\"=dword:00000001\n"
                      "\"RedFlashCorrection\"=dword:00000000\n"
                      "\"BlueFlashCorrection\"=dword:00000000\n"
                      "\"RedLiveCorrection\"=dword:00000000\n"
                      "\"BlueLiveCorrection\"=dword:00000000\n"
                      "\"ColorCorrectionLock\"=dword:00000000\n"
                      "\"Capture Type\"=dword:00000000\n"
                      "\"Compression Factor\"=dword:0000000a\n"
                      "\"Save File Type\"=dword:00000000\n"
                      "\"CropWidth\"=dword:00000270\n"
                      "\"CropHeight\"=dword:000001d4\n"
                      "\"Framing Overlay\"=dword:00000001\n"
                      "\"Capture When Framed\"=dword:00000000\n"
                      "\"Framing Roll Limit\"=dword:00000008\n"
                      "\"Framing Eye Line Low\"=dword:00000032\n"
                      "\"Framing Eye Line High\"=dword:00000046\n"
                      "\"Framing Face Height Low\"=dword:00000046\n"
                      "\"Framing Face Height High\"=dword:00000050\n"
                      "\"Framing Centre Tolerance\"=dword:00000005\n"
                      "\"Framing Hair Band\"=dword:00000005\n");
    EXPECT_EQ(s.m_Password, "Nada");
    EXPECT_FALSE(PasswordIsSet(s.m_Password));
    EXPECT_EQ(s.placement.m_WindowLeft, 0);
    EXPECT_EQ(s.placement.m_WindowTop, 0);
    EXPECT_EQ(s.capture.CropLeft(), 8);
    EXPECT_EQ(s.capture.CropTop(), 6);
}

// The window comes back on the screen, missing values take their defaults (an administrator's
// value where one is named), and values within their ranges are taken as stored.
TEST_F(SettingsTest, PlacementAndDefaultsAtLoad)
{
    struct Case {
        std::string stored;
        Get member;
        int expected;
    };
    const Case cases[] = {
        {"\"Top\"=dword:fffffffb\n", Field(&WindowPlacement::m_WindowTop), 2},
        {"\"Top\"=dword:00000500\n", Field(&WindowPlacement::m_WindowTop), 1022},
        {"\"Left\"=dword:fffffffb\n", Field(&WindowPlacement::m_WindowLeft), 0},
        {"\"Left\"=dword:00000600\n", Field(&WindowPlacement::m_WindowLeft), 1270},
        {"", Field(&CaptureSettings::m_FlashCapture), 0},
        {"\"PreviewCapture\"=dword:00000000\n", Field(&CaptureSettings::m_PreviewCapture), 0},
        {"\"DefaultSharpness\"=dword:00000003\n", Field(&CameraSettings::m_Sharpness), 3},
        {"\"DefaultChromaPreviewLevel\"=dword:00000030\n", Field(&CameraSettings::m_ChromaLevel), 48},
        // An administrator's value that cannot be used is no default either.
        {"\"DefaultChromaPreviewLevel\"=dword:00000010\n", Field(&CameraSettings::m_ChromaLevel), 72},
        {"\"CropWidth\"=dword:00000178\n", CROP_LEFT, 132},  // 376
        {"\"CropHeight\"=dword:000001db\n", CROP_TOP, 2},    // 475
    };
    for (const Case& c : cases) {
        Stored(c.stored);
        testing::internal::CaptureStderr();
        const StationSettings s = Load(1280, 1024);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.member(s), c.expected) << c.stored;
    }
    // A position brought onto the screen is not written back.
    Stored("\"Top\"=dword:fffffffb\n");
    Load();
    EXPECT_NE(File().find("\"Top\"=dword:fffffffb"), std::string::npos);
}

// Every value read is checked against its type and range. A damaged one (too big, negative, zero
// where no zero is allowed, a text or hexadecimal bytes where a number belongs) gives that one
// setting its default and one line on standard error, and stays in the file through a save; the
// other values are taken as stored. The ends of each range are values like any other.
TEST_F(SettingsTest, DamagedValuesTakeTheirDefaultOneByOne)
{
    const Get compression = Field(&CaptureSettings::m_CompressionFactor);
    const Get cropHeight = Field(&CaptureSettings::m_CropHeight);
    const Get cropWidth = Field(&CaptureSettings::m_CropWidth);
    struct Case {
        std::string line;
        Get get;
        int expected;
        bool damaged;
    };
    const Case cases[] = {
        {"\"Compression Factor\"=dword:7fffffff", compression, 10, true},
        {"\"Compression Factor\"=dword:00000100", compression, 10, true},  // 256
        {"\"Compression Factor\"=dword:ffffffff", compression, 10, true},  // -1
        {"\"Compression Factor\"=\"12\"", compression, 10, true},
        {"\"Compression Factor\"=\"0x0c\"", compression, 10, true},
        {"\"Compression Factor\"=hex:0c,00,00,00", compression, 10, true},
        {"\"Compression Factor\"=hex(b):0c,00,00,00,00,00,00,00", compression, 10, true},
        {"\"Compression Factor\"=dword:000000ff", compression, 255, false},
        {"\"Compression Factor\"=dword:00000000", compression, 0, false},
        {"\"CropHeight\"=dword:00000000", cropHeight, 468, true},
        {"\"CropHeight\"=dword:00000000", CROP_TOP, 6, true},
        {"\"CropHeight\"=dword:ffffff9c", cropHeight, 468, true},  // -100
        {"\"CropHeight\"=dword:000001e1", cropHeight, 468, true},  // 481
        {"\"CropHeight\"=\"468\"", cropHeight, 468, true},
        {"\"CropHeight\"=dword:00000001", cropHeight, 1, false},
        {"\"CropHeight\"=dword:000001e0", cropHeight, 480, false},
        {"\"CropWidth\"=dword:00000063", cropWidth, 624, true},  // 99
        {"\"CropWidth\"=dword:00000063", CROP_LEFT, 8, true},
        {"\"CropWidth\"=dword:00000281", cropWidth, 624, true},  // 641
        {"\"CropWidth\"=dword:00000064", cropWidth, 100, false},
        {"\"CropWidth\"=dword:00000280", cropWidth, 640, false},
        {"\"FlashIrisLevel\"=dword:00000021", Field(&CameraSettings::m_FlashIrisLevel), 17, true},  // 33
        {"\"FlashCapture\"=dword:00000007", Field(&CaptureSettings::m_FlashCapture), 0, true},
        {"\"PreviewCapture\"=dword:00000002", Field(&CaptureSettings::m_PreviewCapture), 1, true},
        {"\"DefaultSharpness\"=dword:00000003\n\"Sharpness\"=dword:00000009", Field(&CameraSettings::m_Sharpness), 2,
         true},
        {"\"Aperature\"=dword:00000005", Field(&CameraSettings::m_Aperature), 3, true},
        {"\"ChromaLevel\"=dword:00000013", Field(&CameraSettings::m_ChromaLevel), 72, true},  // 19
        {"\"BlueFlashOffset\"=dword:00000032", Field(&CameraSettings::m_BlueFlashOffset), 50, false},
        {"\"BlueFlashOffset\"=dword:00000033", Field(&CameraSettings::m_BlueFlashOffset), 0, true},
        {"\"Brightness\"=dword:00000100", Field(&CameraSettings::m_Brightness), 124, true},
        {"\"Brightness\"=dword:ffffff00", Field(&CameraSettings::m_Brightness), 124, true},
        {"\"PTZSpeed\"=dword:00000003", Field(&CameraSettings::m_PTZSpeed), 1, true},
        {"\"LiveCapture\"=dword:00000003", Field(&CaptureSettings::m_LiveCapture), 1, true},
        {"\"Capture Type\"=dword:ffffffff", Field(&CaptureSettings::m_CaptureType), 0, true},
        {"\"XCenterOffset\"=dword:00000141", Field(&CameraSettings::m_XCenterOffset), 0, true},  // 321
        {"\"XCenterOffset\"=dword:fffffec0", Field(&CameraSettings::m_XCenterOffset), -320, false},
        {"\"Zoom Position\"=dword:ffffffff", Field(&CameraSettings::m_ZoomPosition), 0, true},
        {"\"Contrast\"=hex:05,00,00,00,00", Field(&CameraSettings::m_Contrast), 64, true},
        {"\"CalibrationError\"=\"123\"", Field(&CameraSettings::m_CalibrationError), 60, true},  // any number, no text
        {"\"RedFlashCorrection\"=dword:000000c0", [](const StationSettings& s) { return s.capture.m_RedFlashCorrection; }, 0,
         true},  // -64
        {"\"RedFlashCorrection\"=dword:123456ce", [](const StationSettings& s) { return s.capture.m_RedFlashCorrection; }, -50,
         false},  // the upper bytes mean nothing
        {"\"Framing Roll Limit\"=dword:0000002e", Field(&FramingSettings::m_FramingRollLimit), 8, true},
    };
    // Stored with every damaged value; each must come back as stored.
    const std::string others =
        "\"Path\"=\"/srv/badges/\"\n\"CropSelect\"=dword:00000001\n\"Lock Zoom\"=dword:00000001\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Stored(others + c.line + "\n");
        testing::internal::CaptureStderr();
        StationSettings s = Load();
        EXPECT_TRUE(SaveSettings(s, 0, 0));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.get(s), c.expected);
        EXPECT_EQ(s.capture.m_Path, "/srv/badges/");
        EXPECT_EQ(s.capture.m_CropSelect, 1);
        EXPECT_EQ(s.camera.m_LockZoom, 1);
        const std::string last = c.line.substr(c.line.find_last_of('\n') + 1);  // the value looked at
        const std::string name = last.substr(0, last.find('='));
        const size_t first = said.find(name + " in ");
        if (c.damaged) {
            EXPECT_NE(first, std::string::npos) << said;
            EXPECT_EQ(said.find("cannot be used", said.find("cannot be used") + 1), std::string::npos) << said;
            EXPECT_NE(File().find(last + "\n"), std::string::npos) << File();
        } else {
            EXPECT_EQ(said.find("cannot be used"), std::string::npos) << said;
        }
    }
}

TEST_F(SettingsTest, CorrectionBytesAndTexts)
{
    Stored("\"RedFlashCorrection\"=dword:000000fe\n"
           "\"BlueLiveCorrection\"=dword:12345603\n"
           "\"Path\"=\"/srv/badges/\"\n"
           "\"JPG File Name\"=\"/" +
           std::string(300, 'a') + "\"\n");
    const StationSettings s = Load();
    EXPECT_EQ(s.capture.m_RedFlashCorrection, -2);
    EXPECT_EQ(s.capture.m_BlueLiveCorrection, 3);
    EXPECT_EQ(s.capture.m_Path, "/srv/badges/");
    EXPECT_EQ(s.capture.m_JpgFileName, "/" + std::string(300, 'a'));  // long paths are paths too
}

// Texts up to the platform's path limit are taken; a value the station cannot use (a longer
// text, a number longer than 4 bytes) gives the default in the station but stays in the file
// through load and saves, said once on standard error, until the station sets its own value.
TEST_F(SettingsTest, ValuesTheStationCannotUseStayInTheFile)
{
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'p');  // with its zero: PATH_MAX
    const std::string tooLong = "/" + std::string(PATH_MAX, 'q');
    const std::string contrast = "\"Contrast\"=hex:05,00,00,00,00\n";
    Stored("\"JPG File Name\"=\"" + longest + "\"\n\"Path\"=\"" + tooLong + "\"\n" + contrast);
    testing::internal::CaptureStderr();
    StationSettings s = Load();
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.capture.m_JpgFileName, longest);
    EXPECT_EQ(s.capture.m_Path, "/pictures/");
    EXPECT_EQ(s.camera.m_Contrast, 64);
    EXPECT_NE(File().find("\"Path\"=\"" + tooLong + "\"\n"), std::string::npos);
    EXPECT_NE(File().find(contrast), std::string::npos);
    for (const char* name : {"\"Path\"", "\"Contrast\""}) {
        const size_t first = said.find(name);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find(name, first + 1), std::string::npos) << "said more than once: " << said;
    }
    EXPECT_EQ(s.m_SettingsLocked, 0);
    // The station's own choice replaces it.
    s.capture.m_Path = "/srv/";
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_NE(File().find("\"Path\"=\"/srv/\"\n"), std::string::npos);
}

// A save reads the file again: what someone else changed while the station ran (an
// administrator, --set-password) is kept unless the station changed the same value, and a new
// password is the station's from then on. Later saves go on from what the file then holds.
TEST_F(SettingsTest, ChangesMadeByOthersWhileRunningAreKept)
{
    StationSettings s = Load();
    const std::string hash = HashPassword("Kiosk7");
    auto other = [](const char* name, const std::string& text, int number) {
        RegistryKey key;
        ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
        if (!text.empty())
            key.SetValue(name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                         static_cast<uint32_t>(text.size() + 1));
        else
            key.SetValue(name, REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4);
        ASSERT_EQ(key.Close(), REGISTRY_OK);
    };
    other("PassWord", hash, 0);
    other("Brightness", "", 5);
    other("Contrast", "", 6);
    s.camera.m_Contrast = 70;  // the station's own change wins
    s.camera.m_ZoomPosition = 3;
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_NE(File().find("\"PassWord\"=\"" + hash + "\""), std::string::npos);
    EXPECT_NE(File().find("\"Brightness\"=dword:00000005"), std::string::npos);
    EXPECT_NE(File().find("\"Contrast\"=dword:00000046"), std::string::npos);
    EXPECT_NE(File().find("\"Zoom Position\"=dword:00000003"), std::string::npos);
    EXPECT_EQ(s.m_Password, hash);
    EXPECT_TRUE(PasswordMatches(s.m_Password, "Kiosk7"));

    other("Brightness", "", 9);
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_NE(File().find("\"Brightness\"=dword:00000009"), std::string::npos);
    EXPECT_NE(File().find("\"PassWord\"=\"" + hash + "\""), std::string::npos);
    s.camera.m_Brightness = 100;
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_NE(File().find("\"Brightness\"=dword:00000064"), std::string::npos);
}

// The station never writes a settings file larger than it reads back, 1 MiB: a save that would
// grow a full file past it is refused and leaves the file as it was, so the password in it is
// still there at the next start.
TEST_F(SettingsTest, SaveNeverWritesWhatTheNextStartWouldRefuse)
{
    constexpr size_t ONE_MIB = 1 << 20;  // the largest settings file the station reads
    StationSettings first = Load();
    ASSERT_TRUE(SaveSettings(first, 0, 0));  // every value the station writes
    const std::string hash = HashPassword("Kiosk7");
    {
        RegistryKey key;
        ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
        key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(hash.c_str()),
                     static_cast<uint32_t>(hash.size() + 1));
    }
    // An administrator's notes fill the file to exactly 1 MiB.
    std::string full = File();
    full += "; " + std::string(ONE_MIB - full.size() - 3, 'n') + "\n";
    ASSERT_EQ(full.size(), ONE_MIB);
    std::ofstream(RegistryFilePath(), std::ios::binary) << full;

    testing::internal::CaptureStderr();
    StationSettings s = Load();
    EXPECT_TRUE(PasswordMatches(s.m_Password, "Kiosk7"));
    s.capture.m_Path = "/srv/a/longer/folder/for/the/badges/";
    EXPECT_EQ(SaveSettings(s, 0, 0).cause, Cause::Io);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(File(), full);
    EXPECT_NE(said.find("\"Path\""), std::string::npos) << said;

    const StationSettings next = Load();
    EXPECT_TRUE(PasswordMatches(next.m_Password, "Kiosk7"));
    EXPECT_EQ(next.m_SettingsLocked, 0);
    // A save that fits is written.
    s.capture.m_Path = "/p/";
    EXPECT_TRUE(SaveSettings(s, 0, 0));
    EXPECT_LE(File().size(), ONE_MIB);
    EXPECT_EQ(Load().capture.m_Path, "/p/");
}

// Fail closed: after a damaged settings file (or something that is not a file) the settings sheet
// stays shut, also in later runs while the damaged copy lies beside the file, until a password
// is set; a password the station cannot read locks it too.
TEST_F(SettingsTest, DamagedSettingsLockTheSheet)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> prepare;
        int locked;
    };
    const Case cases[] = {
        {"damaged", [](const std::string& path) { std::ofstream(path) << "REGEDIT4\n[broken\n"; }, 1},
        {"the next run, no password", [](const std::string&) {}, 1},
        {"the next run, a password set",
         [](const std::string&) {
             RegistryKey key;
             key.Create(SETTINGS_KEY);
             const std::string hash = HashPassword("Kiosk7");
             key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(hash.c_str()),
                          static_cast<uint32_t>(hash.size() + 1));
         },
         0},
        {"a folder in its place",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         1},
        {"a password too long to read",
         [](const std::string& path) {
             std::filesystem::remove_all(path);
             std::ofstream(path) << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"PassWord\"=\""
                                 << std::string(PATH_MAX, 'x') << "\"\n";
         },
         1},
        {"a password stored as a number",
         [](const std::string& path) {
             std::ofstream(path)
                 << "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"PassWord\"=dword:00000000\n";
         },
         1},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        c.prepare(RegistryFilePath());
        EXPECT_EQ(Load().m_SettingsLocked, c.locked) << c.name;
    }
    testing::internal::GetCapturedStderr();
}

// The look at the stored camera before the load changes nothing: a damaged file is still there
// for the load, which moves it aside once, says so once and locks the sheet.
TEST_F(SettingsTest, CameraLookLeavesADamagedFileToTheLoad)
{
    const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n\"Camera\"=\"v4l2\n[broken\n";
    std::ofstream(RegistryFilePath(), std::ios::binary) << damaged;
    testing::internal::CaptureStderr();
    std::string backend = "unchanged";
    std::string error;
    EXPECT_TRUE(ReadStoredCamera(&backend, &error));
    EXPECT_EQ(backend, "");
    EXPECT_EQ(File(), damaged);
    EXPECT_EQ(Load().m_SettingsLocked, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().rfind("registry.reg.corrupt-", 0) == 0) {
            ++copies;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            EXPECT_EQ(s.str(), damaged);
        }
    }
    EXPECT_EQ(copies, 1);
    const size_t first = said.find("could not be read");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("could not be read", first + 1), std::string::npos) << said;
}

// One writer at a time: a save and --set-password each hold the settings file's lock from their
// read to their write. The first writer is held just before it replaces the file while a second
// one starts; the second waits, then reads what the first wrote and keeps it.
std::mutex g_HookLock;
std::function<void()> g_Hook;
void RunHookOnce()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_HookLock);
        hook.swap(g_Hook);
    }
    if (hook)
        hook();
}

TEST_F(SettingsTest, SaveAndSetPasswordWaitForEachOther)
{
    const std::string hash = HashPassword("Kiosk7");
    struct Case {
        const char* name;
        bool passwordFirst;
    };
    for (const Case c : {Case{"a save while --set-password writes", true},
                         Case{"a password written while the station saves", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(RegistryFilePath());
        StationSettings s = Load();
        s.camera.m_Brightness = 99;
        std::FILE* in = std::tmpfile();
        std::FILE* err = std::tmpfile();
        std::fputs("Kiosk7\n", in);
        std::rewind(in);
        // The second writer: the station's save, or the calls --set-password makes.
        auto secondWriter = [&] {
            if (c.passwordFirst) {
                SaveSettings(s, 0, 0);
                return;
            }
            RegistryKey key;
            key.Create(SETTINGS_KEY);
            key.SetValue("PassWord", REG_SZ, reinterpret_cast<const uint8_t*>(hash.c_str()),
                         static_cast<uint32_t>(hash.size() + 1));
        };
        std::atomic<bool> secondDone{false};
        std::thread second;
        {
            std::lock_guard<std::mutex> guard(g_HookLock);
            g_Hook = [&] {
                second = std::thread([&] {
                    secondWriter();
                    secondDone = true;
                });
                // Long enough for a second writer that does not wait to read and write.
                for (int waited = 0; waited < 1000 && !secondDone; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_FALSE(secondDone) << "the second writer did not wait for the first";
            };
        }
        SetRegistryBeforeRenameHook(RunHookOnce);
        if (c.passwordFirst) {
            EXPECT_EQ(RunSetPassword(in, err), 0);
        } else {
            EXPECT_TRUE(SaveSettings(s, 0, 0));
        }
        SetRegistryBeforeRenameHook(nullptr);
        ASSERT_TRUE(second.joinable());
        second.join();
        std::fclose(in);
        std::fclose(err);

        const StationSettings again = Load();
        EXPECT_EQ(again.camera.m_Brightness, 99);
        EXPECT_TRUE(PasswordMatches(again.m_Password, "Kiosk7"));
        if (c.passwordFirst) {
            EXPECT_TRUE(PasswordMatches(s.m_Password, "Kiosk7"));  // the save took it over
        }
    }
}

// A save that cannot be written (writes beyond 4 KiB fail, as on a full disk) reports failure and
// leaves the file as it was; a read-only file is left alone on purpose and is no failure.
TEST_F(SettingsTest, FailedSaveIsReported)
{
    Stored("; " + std::string(5000, 'x') + "\n");
    StationSettings s = Load();
    const std::string before = File();
    s.camera.m_Brightness = 1;
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(SaveSettings(s, 0, 0) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not report its failure";
    EXPECT_EQ(File(), before);

    chmod(RegistryFilePath().c_str(), 0444);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveSettings(s, 0, 0));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(File(), before);
}

// Every row of the table binds its own field: a value stored at each end of a row's range is
// loaded into the station and written back by a save into a new file, for every number the load
// reads and the save writes. Two rows bound to one field, or a row bound to none, lose a value.
TEST_F(SettingsTest, EveryRowCarriesItsOwnValueThroughLoadAndSave)
{
    for (const bool lowEnd : {true, false}) {
        std::string lines;
        std::map<std::string, std::string> expected;
        int distinct = 1;
        for (const SettingDescription& row : DescribeSettings()) {
            if (!row.number || !row.loaded || !row.saved || row.key == "Top" || row.key == "Left")
                continue;
            // Near one end of the range, different from the default and from the other rows'
            // values where the range allows.
            const long span = std::min<long>(static_cast<long>(row.highest) - row.lowest + 1, 1000);
            // (Rows later in the table get the higher values at both ends, so each band's low end
            // stays below its high end.)
            long value = lowEnd ? row.lowest + distinct % span : row.highest - (100 - distinct) % span;
            if (value == row.fallback && span > 1)
                value = value == row.lowest ? value + 1 : value - 1;
            ++distinct;
            char stored[16];
            std::snprintf(stored, sizeof stored, "%08x", static_cast<uint32_t>(value));
            lines += "\"" + std::string(row.key) + "\"=dword:" + stored + "\n";
            // A byte is saved in the lowest byte alone.
            expected[std::string(row.key)] = row.byte ? "000000" + std::string(stored).substr(6) : stored;
        }
        ASSERT_GT(expected.size(), 40u);
        Stored(lines);
        StationSettings s = Load();
        SetRegistryFilePath(folder / (lowEnd ? "low.reg" : "high.reg"));  // a new file: every value is written
        ASSERT_TRUE(SaveSettings(s, 0, 0));
        const std::string saved = File();
        for (const auto& [key, value] : expected) {
            const std::string line = "\"" + key + "\"=dword:";
            const size_t at = saved.find(line);
            ASSERT_NE(at, std::string::npos) << key;
            EXPECT_EQ(saved.substr(at + line.size(), 8), value) << key;
        }
        SetRegistryFilePath(folder / "registry.reg");
    }
}

TEST_F(SettingsTest, SaveWritesTheSetInOrderAndLoadGivesItBack)
{
    StationSettings s = Load();
    s.camera.m_ZoomPosition = 4321;
    s.capture.m_RedFlashCorrection = -7;
    s.capture.m_AutoCorrectionFactor = 0.6218f;
    s.camera.m_FlashDelay = 250;
    s.capture.m_JpgFileName = "/changed";  // never saved
    s.camera.m_Sharpness = 1;
    s.capture.m_CropWidth = 300;
    s.capture.m_CropHeight = 400;
    ASSERT_TRUE(SaveSettings(s, 33, 44));
    const std::string file = File();
    EXPECT_NE(file.find("\"AutoCorrectionFactor\"=\"0.6218\""), std::string::npos);
    EXPECT_NE(file.find("\"RotationAngle\"=dword:00000000"), std::string::npos);
    EXPECT_NE(file.find("\"FlashDelay\"=dword:000000fa"), std::string::npos);
    EXPECT_NE(file.find("\"RedFlashCorrection\"=dword:000000f9"), std::string::npos);
    EXPECT_NE(file.find("\"Left\"=dword:00000021"), std::string::npos);
    EXPECT_NE(file.find("\"JPG File Name\"=\"/pictures/Orbel Vistrel.JPG\""), std::string::npos);

    StationSettings again = Load();
    EXPECT_EQ(again.camera.m_ZoomPosition, 4321);
    EXPECT_EQ(again.capture.m_RedFlashCorrection, -7);
    EXPECT_EQ(again.camera.m_Sharpness, 1);
    EXPECT_EQ(again.placement.m_WindowLeft, 33);
    EXPECT_EQ(again.placement.m_WindowTop, 44);
    EXPECT_EQ(again.capture.CropLeft(), 170);
    EXPECT_EQ(again.capture.CropTop(), 40);
    EXPECT_EQ(again.capture.m_JpgFileName, "/pictures/Orbel Vistrel.JPG");
    // Everything else that was loaded comes back the same.
    again.camera.m_ZoomPosition = s.camera.m_ZoomPosition;
    EXPECT_EQ(again.camera.m_Brightness, s.camera.m_Brightness);
    EXPECT_EQ(again.capture.m_Path, s.capture.m_Path);
    EXPECT_EQ(again.capture.m_CaptureType, s.capture.m_CaptureType);
}

// Hide then close: two saves of the same names; the second changes only what changed.
TEST_F(SettingsTest, SecondSaveWritesTheSameNames)
{
    StationSettings s = Load();
    ASSERT_TRUE(SaveSettings(s, 10, 10));
    const std::string first = File();
    s.camera.m_Brightness = 99;
    ASSERT_TRUE(SaveSettings(s, 10, 10));
    std::string second = File();
    const std::string changed = "\"Brightness\"=dword:00000063";
    ASSERT_NE(second.find(changed), std::string::npos);
    second.replace(second.find(changed), changed.size(), "\"Brightness\"=dword:0000007c");
    EXPECT_EQ(second, first);
}

// A minimised window saves a far-off position; the next load brings it back on screen.
TEST_F(SettingsTest, MinimisedPositionComesBackOnScreen)
{
    StationSettings s = Load();
    ASSERT_TRUE(SaveSettings(s, -32000, -32000));
    const StationSettings again = Load();
    EXPECT_EQ(again.placement.m_WindowTop, 2);
    EXPECT_EQ(again.placement.m_WindowLeft, 0);
}

// The framing assistant's values: the overlay switch, "Capture When Framed" and the framing
// rules, each with its default and limits; a band whose ends cross takes both defaults.
class FramingSettingsLoad : public SettingsTest {};

TEST_F(FramingSettingsLoad, DefaultsAndLimitsAtLoad)
{
    struct Case {
        std::string stored;
        int FramingSettings::*member;
        int expected;
    };
    const Case cases[] = {
        {"", &FramingSettings::m_FramingOverlay, 1},
        {"\"Framing Overlay\"=dword:00000000\n", &FramingSettings::m_FramingOverlay, 0},
        {"\"Framing Overlay\"=dword:00000002\n", &FramingSettings::m_FramingOverlay, 1},
        {"", &FramingSettings::m_CaptureWhenFramed, 0},
        {"\"Capture When Framed\"=dword:00000001\n", &FramingSettings::m_CaptureWhenFramed, 1},
        {"\"Capture When Framed\"=dword:ffffffff\n", &FramingSettings::m_CaptureWhenFramed, 0},
        {"", &FramingSettings::m_FramingRollLimit, 8},
        {"\"Framing Roll Limit\"=dword:0000002d\n", &FramingSettings::m_FramingRollLimit, 45},
        {"\"Framing Roll Limit\"=dword:0000002e\n", &FramingSettings::m_FramingRollLimit, 8},
        {"\"Framing Roll Limit\"=dword:00000000\n", &FramingSettings::m_FramingRollLimit, 8},
        {"", &FramingSettings::m_FramingEyeLineLow, 50},
        {"", &FramingSettings::m_FramingEyeLineHigh, 70},
        {"\"Framing Eye Line Low\"=dword:00000037\n", &FramingSettings::m_FramingEyeLineLow, 55},
        {"\"Framing Eye Line High\"=dword:00000065\n", &FramingSettings::m_FramingEyeLineHigh, 70},  // 101
        // 60 above 40: the band crosses, both ends take their defaults.
        {"\"Framing Eye Line Low\"=dword:0000003c\n\"Framing Eye Line High\"=dword:00000028\n",
         &FramingSettings::m_FramingEyeLineLow, 50},
        {"\"Framing Eye Line Low\"=dword:0000003c\n\"Framing Eye Line High\"=dword:00000028\n",
         &FramingSettings::m_FramingEyeLineHigh, 70},
        {"", &FramingSettings::m_FramingFaceHeightLow, 70},
        {"", &FramingSettings::m_FramingFaceHeightHigh, 80},
        {"\"Framing Face Height Low\"=dword:00000000\n", &FramingSettings::m_FramingFaceHeightLow, 70},
        {"\"Framing Face Height High\"=dword:00000064\n", &FramingSettings::m_FramingFaceHeightHigh, 100},
        {"\"Framing Face Height Low\"=dword:00000055\n", &FramingSettings::m_FramingFaceHeightLow, 70},  // 85 > 80
        {"", &FramingSettings::m_FramingCentreTolerance, 5},
        {"\"Framing Centre Tolerance\"=dword:00000032\n", &FramingSettings::m_FramingCentreTolerance, 50},
        {"\"Framing Centre Tolerance\"=dword:00000033\n", &FramingSettings::m_FramingCentreTolerance, 5},
        {"\"Framing Hair Band\"=dword:00000000\n", &FramingSettings::m_FramingHairBand, 0},
        {"\"Framing Hair Band\"=dword:00000033\n", &FramingSettings::m_FramingHairBand, 5},
    };
    for (const Case& c : cases) {
        Stored(c.stored);
        const StationSettings s = Load();
        EXPECT_EQ(s.framing.*(c.member), c.expected) << c.stored;
    }
    // A limited value stays in the file as the administrator wrote it.
    Stored("\"Framing Roll Limit\"=dword:0000002e\n");
    Load();
    EXPECT_NE(File().find("\"Framing Roll Limit\"=dword:0000002e"), std::string::npos);
}

// The station's changes are saved; an administrator's change made while it ran is kept.
TEST_F(FramingSettingsLoad, KeptAcrossSaves)
{
    StationSettings s = Load();
    s.framing.m_FramingOverlay = 0;
    s.framing.m_CaptureWhenFramed = 1;
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    {
        RegistryKey key;
        ASSERT_EQ(key.Create(SETTINGS_KEY), REGISTRY_OK);
        const int32_t tolerance = 7;
        key.SetValue("Framing Centre Tolerance", REG_DWORD, reinterpret_cast<const uint8_t*>(&tolerance), 4);
        ASSERT_EQ(key.Close(), REGISTRY_OK);
    }
    ASSERT_TRUE(SaveSettings(s, 0, 0));
    const StationSettings again = Load();
    EXPECT_EQ(again.framing.m_FramingOverlay, 0);
    EXPECT_EQ(again.framing.m_CaptureWhenFramed, 1);
    EXPECT_EQ(again.framing.m_FramingCentreTolerance, 7);
    EXPECT_EQ(again.framing.m_FramingEyeLineLow, 50);
    EXPECT_EQ(again.framing.m_FramingFaceHeightHigh, 80);
}

TEST_F(SettingsTest, UnopenableKeyGivesDefaultsAndWritesNothing)
{
    SetRegistryFilePath("/proc/version/registry.reg");
    StationSettings s = Load();
    EXPECT_EQ(s.camera.m_Brightness, 124);
    EXPECT_EQ(s.capture.m_CropWidth, 624);
    EXPECT_EQ(s.m_Password, "Nada");
    const Status saved = SaveSettings(s, 0, 0);
    EXPECT_EQ(saved.cause, Cause::Io);
    EXPECT_NE(saved.message.find("/proc/version/registry.reg"), std::string::npos) << saved.message;
}

}  // namespace
