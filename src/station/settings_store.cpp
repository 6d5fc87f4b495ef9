// Settings load and save over the settings key.
#include "station/settings_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/default_paths.h"
#include "platform/registry.h"
#include "station/password.h"

namespace {

// Longest text a load accepts, in bytes, terminator included.
constexpr uint32_t MAX_TEXT = 255;

// Writes a number as a 4-byte little-endian REG_DWORD.
void SetNumber(RegistryKey& key, const char* name, int value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t data[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(v >> 24)};
    key.SetValue(name, REG_DWORD, data, 4);
}

// One open key for the duration of a load. When the key could not be opened every read gives
// its default and nothing is written.
class SettingsReader {
public:
    SettingsReader() { m_Open = m_Key.Create(SETTINGS_KEY) == REGISTRY_OK; }
    ~SettingsReader() { m_Key.Close(); }

    // A text value; missing, unreadable or too long: the default, written back.
    std::string Text(const char* name, const std::string& fallback)
    {
        if (m_Open) {
            uint8_t data[MAX_TEXT] = {};
            uint32_t size = MAX_TEXT;
            uint32_t type = 0;
            if (m_Key.QueryValue(name, &type, data, &size) == REGISTRY_OK) {
                const void* zero = std::memchr(data, 0, size);
                const size_t length = zero != nullptr ? static_cast<const uint8_t*>(zero) - data : size;
                return std::string(reinterpret_cast<const char*>(data), length);
            }
            m_Key.SetValue(name, REG_SZ, reinterpret_cast<const uint8_t*>(fallback.c_str()),
                           static_cast<uint32_t>(fallback.size() + 1));
        }
        return fallback;
    }

    // A 4-byte number, whatever its stored type; missing or longer: the default, written back.
    int Number(const char* name, int fallback)
    {
        if (m_Open) {
            uint8_t data[4] = {0, 0, 0, 0};
            uint32_t size = 4;
            uint32_t type = 0;
            if (m_Key.QueryValue(name, &type, data, &size) == REGISTRY_OK)
                return static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                        (static_cast<uint32_t>(data[3]) << 24));
            SetNumber(m_Key, name, fallback);
        }
        return fallback;
    }

    // A signed byte carried in the lowest byte of a 4-byte value; missing: 0, written back.
    int8_t Byte(const char* name) { return static_cast<int8_t>(Number(name, 0) & 0xFF); }

private:
    RegistryKey m_Key;
    bool m_Open = false;
};

class SettingsWriter {
public:
    SettingsWriter() { m_Open = m_Key.Create(SETTINGS_KEY) == REGISTRY_OK; }
    ~SettingsWriter() { m_Key.Close(); }

    void Number(const char* name, int value)
    {
        if (m_Open)
            SetNumber(m_Key, name, value);
    }
    void Text(const char* name, const std::string& text)
    {
        if (m_Open)
            m_Key.SetValue(name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                           static_cast<uint32_t>(text.size() + 1));
    }

private:
    RegistryKey m_Key;
    bool m_Open = false;
};

}  // namespace

std::string DefaultJpgFileName()
{
    return DefaultPicturesFolder() + "Orbel Vistrel";
}

std::string DefaultPath()
{
    return DefaultPicturesFolder();
}

void LoadSettings(StationState& s, int screenWidth, int screenHeight)
{
    s.m_ScreenWidth = screenWidth;
    s.m_ScreenHeight = screenHeight;
    SettingsReader r;

    s.m_JpgFileName = r.Text("JPG File Name", DefaultJpgFileName());
    s.m_Path = r.Text("Path", DefaultPath());
    s.m_Password = r.Text("PassWord", "Nada");

    s.m_ZoomPosition = r.Number("Zoom Position", 0);
    s.m_AutoFocus = r.Number("AutoFocus", 1);
    s.m_DefaultSharpness = r.Number("DefaultSharpness", 2);
    s.m_DefaultRedPreviewOffset = r.Number("DefaultRedPreviewOffset", 0);
    s.m_DefaultBluePreviewOffset = r.Number("DefaultBluePreviewOffset", 0);
    s.m_DefaultRedFlashOffset = r.Number("DefaultRedFlashOffset", 0);
    s.m_DefaultBlueFlashOffset = r.Number("DefaultBlueFlashOffset", 0);
    s.m_DefaultChromaPreviewLevel = r.Number("DefaultChromaPreviewLevel", 72);
    s.m_DefaultChromaFlashLevel = r.Number("DefaultChromaFlashLevel", 80);
    s.m_DefaultAperature = r.Number("DefaultAperature", 3);
    s.m_DefaultFlashDelay = r.Number("DefaultFlashDelay", 500);
    s.m_ChromaLevel = r.Number("ChromaLevel", s.m_DefaultChromaPreviewLevel);
    s.m_FlashChromaLevel = r.Number("FlashChromaLevel", s.m_DefaultChromaFlashLevel);

    s.m_WindowTop = r.Number("Top", 0);
    if (s.m_WindowTop < 0)
        s.m_WindowTop = 2;
    else if (s.m_WindowTop > s.m_ScreenHeight)
        s.m_WindowTop = s.m_ScreenHeight - 2;
    s.m_WindowLeft = r.Number("Left", 0);
    if (s.m_WindowLeft < 0)
        s.m_WindowLeft = 0;
    else if (s.m_WindowLeft > s.m_ScreenWidth)
        s.m_WindowLeft = s.m_ScreenWidth - 10;

    s.m_FlashIrisLevel = r.Number("FlashIrisLevel", 17);
    s.m_PreviewCapture = r.Number("PreviewCapture", 1);
    if (s.m_PreviewCapture != 0 && s.m_PreviewCapture != 1)
        s.m_PreviewCapture = 1;
    s.m_FlashCapture = r.Number("FlashCapture", 0);
    if (s.m_FlashCapture != 0 && s.m_FlashCapture != 1)
        s.m_FlashCapture = 1;
    if (s.m_FlashCapture == 0)
        s.m_SubjectDistance = "NA";  // with the flash on, the bring-up fills it in
    s.m_Sharpness = r.Number("Sharpness", s.m_DefaultSharpness);
    if (s.m_Sharpness < 0 || s.m_Sharpness > 3)
        s.m_Sharpness = 2;
    s.m_RedPreviewOffset = r.Number("RedPreviewOffset", s.m_DefaultRedPreviewOffset);
    s.m_RedFlashOffset = r.Number("RedFlashOffset", s.m_DefaultRedFlashOffset);
    s.m_BluePreviewOffset = r.Number("BluePreviewOffset", s.m_DefaultBluePreviewOffset);
    s.m_BlueFlashOffset = r.Number("BlueFlashOffset", s.m_DefaultBlueFlashOffset);
    s.m_Brightness = r.Number("Brightness", 124);
    s.m_Contrast = r.Number("Contrast", 64);
    s.m_Aperature = r.Number("Aperature", s.m_DefaultAperature);
    if (s.m_Aperature < 0 || s.m_Aperature > 4)
        s.m_Aperature = 3;
    s.m_PTZSpeed = r.Number("PTZSpeed", 1);
    s.m_CompressionLevel = r.Number("CompressionLevel", 75);
    s.m_CropSelect = r.Number("CropSelect", 0);
    s.m_LiveCapture = r.Number("LiveCapture", 1);
    if (s.m_LiveCapture < 0 || s.m_LiveCapture > 2)
        s.m_LiveCapture = 1;
    s.m_ZoomAutoPosition = r.Number("ZoomAutoPosition", 0);
    s.m_AutoPositionEnabled = r.Number("AutoPositionEnabled", 0);
    s.m_CalibrationError = r.Number("CalibrationError", 60);
    s.m_PanReverse = r.Number("Pan Reverse", 0);
    s.m_TiltReverse = r.Number("Tilt Reverse", 0);
    s.m_XCenterOffset = r.Number("XCenterOffset", 0);
    s.m_YCenterOffset = r.Number("YCenterOffset", 0);
    s.m_LockZoom = r.Number("Lock Zoom", 0);
    s.m_LockIris = r.Number("Lock Iris", 0);
    s.m_AutoWhite = r.Number("Auto White", 0);
    s.m_RedLockGain = r.Number("Red Lock Gain", 0);
    s.m_BlueLockGain = r.Number("Blue Lock Gain", 0);
    s.m_FlashColorCorrection = r.Number("Flash Color Correction", 1);
    s.m_RedFlashCorrection = r.Byte("RedFlashCorrection");
    s.m_BlueFlashCorrection = r.Byte("BlueFlashCorrection");
    s.m_RedLiveCorrection = r.Byte("RedLiveCorrection");
    s.m_BlueLiveCorrection = r.Byte("BlueLiveCorrection");
    s.m_ColorCorrectionLock = r.Number("ColorCorrectionLock", 0);
    s.m_CaptureType = r.Number("Capture Type", 0);
    if (s.m_CaptureType < 0 || s.m_CaptureType > 2)
        s.m_CaptureType = 0;
    s.m_CompressionFactor = r.Number("Compression Factor", 10);
    s.m_SaveFileType = r.Number("Save File Type", 0);
    s.m_RotationAngle = 0;

    // The crop: centred in the 640 x 480 frame, corner truncated toward zero.
    s.m_CropWidth = r.Number("CropWidth", 624);
    s.m_CropLeft = (640 - s.m_CropWidth) / 2;
    s.m_CropHeight = r.Number("CropHeight", 468);
    s.m_CropTop = (480 - s.m_CropHeight) / 2;
    if (s.m_CropWidth > 640) {
        s.m_CropWidth = 640;
        s.m_CropLeft = 0;
    }
    if (s.m_CropHeight > 480) {
        s.m_CropHeight = 480;
        s.m_CropTop = 0;
    }
    if (s.m_CropWidth < 100)
        s.m_CropWidth = 100;  // the corner keeps the value computed from the stored width
    if (s.m_CropHeight < 1) {
        // The preview, the layout and the still need at least one row.
        s.m_CropHeight = 1;
        s.m_CropTop = (480 - 1) / 2;
    }
}

bool SaveSettings(StationState& s, int windowLeft, int windowTop)
{
    s.m_WindowLeft = windowLeft;
    s.m_WindowTop = windowTop;
    s.m_Password = PasswordForStorage(s.m_Password);
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", static_cast<double>(s.m_AutoCorrectionFactor));

    SettingsWriter w;
    w.Number("Zoom Position", s.m_ZoomPosition);
    w.Number("CropWidth", s.m_CropWidth);
    w.Number("CropHeight", s.m_CropHeight);
    w.Number("AutoFocus", s.m_AutoFocus);
    w.Number("FlashIrisLevel", s.m_FlashIrisLevel);
    w.Number("Top", s.m_WindowTop);
    w.Number("Left", s.m_WindowLeft);
    w.Number("FlashDelay", s.m_FlashDelay);
    w.Number("PreviewCapture", s.m_PreviewCapture);
    w.Number("FlashCapture", s.m_FlashCapture);
    w.Number("Sharpness", s.m_Sharpness);
    w.Number("RedPreviewOffset", s.m_RedPreviewOffset);
    w.Number("RedFlashOffset", s.m_RedFlashOffset);
    w.Number("BluePreviewOffset", s.m_BluePreviewOffset);
    w.Number("BlueFlashOffset", s.m_BlueFlashOffset);
    w.Number("ChromaLevel", s.m_ChromaLevel);
    w.Number("FlashChromaLevel", s.m_FlashChromaLevel);
    w.Number("Brightness", s.m_Brightness);
    w.Number("Contrast", s.m_Contrast);
    w.Number("Aperature", s.m_Aperature);
    w.Number("PTZSpeed", s.m_PTZSpeed);
    w.Number("CompressionLevel", s.m_CompressionLevel);
    w.Number("CropSelect", s.m_CropSelect);
    w.Text("PassWord", s.m_Password);
    w.Number("LiveCapture", s.m_LiveCapture);
    w.Text("AutoCorrectionFactor", factor);
    w.Number("AutoPositionEnabled", s.m_AutoPositionEnabled);
    w.Number("Pan Reverse", s.m_PanReverse);
    w.Number("Tilt Reverse", s.m_TiltReverse);
    w.Number("XCenterOffset", s.m_XCenterOffset);
    w.Number("YCenterOffset", s.m_YCenterOffset);
    w.Number("Lock Zoom", s.m_LockZoom);
    w.Number("Lock Iris", s.m_LockIris);
    w.Number("RotationAngle", s.m_RotationAngle);
    w.Number("Auto White", s.m_AutoWhite);
    w.Number("Red Lock Gain", s.m_RedLockGain);
    w.Number("Blue Lock Gain", s.m_BlueLockGain);
    w.Number("DefaultRedPreviewOffset", s.m_DefaultRedPreviewOffset);
    w.Number("Flash Color Correction", s.m_FlashColorCorrection);
    // The correction bytes go in the lowest byte; the upper bytes carry no meaning.
    w.Number("RedFlashCorrection", static_cast<uint8_t>(s.m_RedFlashCorrection));
    w.Number("BlueFlashCorrection", static_cast<uint8_t>(s.m_BlueFlashCorrection));
    w.Number("RedLiveCorrection", static_cast<uint8_t>(s.m_RedLiveCorrection));
    w.Number("BlueLiveCorrection", static_cast<uint8_t>(s.m_BlueLiveCorrection));
    w.Number("ColorCorrectionLock", s.m_ColorCorrectionLock);
    w.Number("Capture Type", s.m_CaptureType);
    w.Number("Compression Factor", s.m_CompressionFactor);
    w.Text("Path", s.m_Path);
    w.Number("Save File Type", s.m_SaveFileType);
    return true;
}
