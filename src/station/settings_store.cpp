// Settings load and save over the settings key.
#include "station/settings_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/default_paths.h"
#include "platform/registry.h"
#include "station/password.h"
#include "station/station_constants.h"

namespace {

using StoredValue = SettingsMemory::Value;

// Longest text a load accepts, in bytes, terminator included: the platform's path limit, as
// "Path" and "JPG File Name" are paths.
#ifdef PATH_MAX
constexpr uint32_t MAX_TEXT = PATH_MAX;
#else
constexpr uint32_t MAX_TEXT = 260;
#endif

StoredValue NumberValue(int value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    return {true,
            REG_DWORD,
            {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
             static_cast<uint8_t>(v >> 24)}};
}

StoredValue TextValue(const std::string& text)
{
    StoredValue value{true, REG_SZ, std::vector<uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    return value;
}

// The text of a stored text value, up to its first zero.
std::string TextOf(const StoredValue& value)
{
    const auto zero = std::find(value.data.begin(), value.data.end(), uint8_t{0});
    return std::string(value.data.begin(), zero);
}

void Write(RegistryKey& key, const std::string& name, const StoredValue& value)
{
    key.SetValue(name, value.type, value.data.data(), static_cast<uint32_t>(value.data.size()));
}

// A value exactly as the key holds it; not present when missing.
StoredValue ReadStored(RegistryKey& key, const std::string& name)
{
    uint32_t size = 0;
    uint32_t type = 0;
    if (key.QueryValue(name, &type, nullptr, &size) != REGISTRY_OK)
        return {};
    StoredValue value{true, type, std::vector<uint8_t>(size)};
    if (key.QueryValue(name, &type, value.data.data(), &size) != REGISTRY_OK)
        return {};
    value.data.resize(size);
    return value;
}

// ---- The settings read at load ------------------------------------------------------------

// What a setting holds in the key.
enum class SettingType {
    Text,    // REG_SZ or REG_EXPAND_SZ; its range counts bytes, terminator excluded
    Number,  // REG_DWORD: a signed 32-bit number
    Byte,    // REG_DWORD whose lowest byte carries a signed 8-bit number (the upper bytes mean nothing)
};

// One setting read at load: its value name, its type, its default and its range. A missing value
// takes the default, which is written back. A value of another type or outside the range also
// takes the default, but stays in the key as it is (said once on standard error) until the
// station sets its own value.
struct SettingRow {
    const char* key;
    SettingType type;
    int fallback;  // Number, Byte: the default
    int lowest;    // the range, both ends included
    int highest;
    // Number: when the value is missing, the loaded value of this (administrator's) setting is
    // the default instead; a value outside the range still takes `fallback`.
    const char* fallbackFrom;
    std::string (*text)();  // Text: the default
};

constexpr SettingRow Number(const char* key, int fallback, int lowest, int highest, const char* from = nullptr)
{
    return {key, SettingType::Number, fallback, lowest, highest, from, nullptr};
}
// A number nothing in the station limits (not used further, or placed by its own rule).
constexpr SettingRow AnyNumber(const char* key, int fallback)
{
    return Number(key, fallback, INT_MIN, INT_MAX);
}
constexpr SettingRow Byte(const char* key, int lowest, int highest)
{
    return {key, SettingType::Byte, 0, lowest, highest, nullptr, nullptr};
}
constexpr SettingRow Text(const char* key, std::string (*fallback)())
{
    return {key, SettingType::Text, 0, 0, static_cast<int>(MAX_TEXT - 1), nullptr, fallback};
}

std::string NoPassword()
{
    return "Nada";
}
std::string DefaultCamera()
{
    return DEFAULT_CAMERA_BACKEND;
}

// Every setting the load reads, in the load's order (an administrator's value before the values
// whose default it is). The ranges are what the station's controls and the camera can use: the
// camera's controller takes 16-bit parameters (zoom positions), the pages' spins and radio
// groups bound the colour, sharpness, aperture, speed and choice values, the frame bounds the
// crop, the review panel's sliders the correction bytes.
// clang-format off
constexpr SettingRow SETTINGS[] = {
    // Number(key, default, lowest, highest[, setting whose value is the default when missing]),
    // AnyNumber(key, default), Byte(key, lowest, highest), Text(key, default).
    Text("JPG File Name", DefaultJpgFileName),
    Text("Path", DefaultPath),
    Text("PassWord", NoPassword),
    Text(CAMERA_VALUE, DefaultCamera),  // read by ReadStoredCamera before the camera opens
    Number("Zoom Position",                0,    0,              0xFFFF),
    Number("AutoFocus",                    1,    0,              1),
    Number("DefaultSharpness",             2,    0,              3),
    Number("DefaultRedPreviewOffset",      0,    -25,            25),
    Number("DefaultBluePreviewOffset",     0,    -25,            25),
    Number("DefaultRedFlashOffset",        0,    -25,            25),
    Number("DefaultBlueFlashOffset",       0,    -25,            50),
    Number("DefaultChromaPreviewLevel",    72,   20,             100),
    Number("DefaultChromaFlashLevel",      80,   20,             100),
    Number("DefaultAperature",             3,    0,              4),
    AnyNumber("DefaultFlashDelay",         500),
    Number("ChromaLevel",                  72,   20,             100,            "DefaultChromaPreviewLevel"),
    Number("FlashChromaLevel",             80,   20,             100,            "DefaultChromaFlashLevel"),
    AnyNumber("Top",                       0),  // brought onto the screen after the load
    AnyNumber("Left",                      0),  // likewise
    Number("FlashIrisLevel",               17,   0,              32),
    Number("PreviewCapture",               1,    0,              1),
    Number("FlashCapture",                 0,    0,              1),
    Number("Sharpness",                    2,    0,              3,              "DefaultSharpness"),
    Number("RedPreviewOffset",             0,    -25,            25,             "DefaultRedPreviewOffset"),
    Number("RedFlashOffset",               0,    -25,            25,             "DefaultRedFlashOffset"),
    Number("BluePreviewOffset",            0,    -25,            25,             "DefaultBluePreviewOffset"),
    Number("BlueFlashOffset",              0,    -25,            50,             "DefaultBlueFlashOffset"),
    Number("Brightness",                   124,  0,              255),
    Number("Contrast",                     64,   0,              255),
    Number("Aperature",                    3,    0,              4,              "DefaultAperature"),
    Number("PTZSpeed",                     1,    0,              2),
    AnyNumber("CompressionLevel",          75),
    Number("CropSelect",                   0,    0,              4),
    Number("LiveCapture",                  1,    0,              2),
    Number("ZoomAutoPosition",             0,    0,              0xFFFF),
    AnyNumber("AutoPositionEnabled",       0),
    AnyNumber("CalibrationError",          60),
    Number("Pan Reverse",                  0,    0,              1),
    Number("Tilt Reverse",                 0,    0,              1),
    Number("XCenterOffset",                0,    -FRAME_WIDTH / 2,  FRAME_WIDTH / 2),
    Number("YCenterOffset",                0,    -FRAME_HEIGHT / 2, FRAME_HEIGHT / 2),
    Number("Lock Zoom",                    0,    0,              1),
    Number("Lock Iris",                    0,    0,              1),
    Number("Auto White",                   0,    0,              1),
    // A camera gain (a byte) less a live offset.
    Number("Red Lock Gain",                0,    -25,            255 + 25),
    Number("Blue Lock Gain",               0,    -25,            255 + 25),
    Number("Flash Color Correction",       1,    0,              1),
    Byte("RedFlashCorrection",                   -50,            50),
    Byte("BlueFlashCorrection",                  -50,            50),
    Byte("RedLiveCorrection",                    -50,            50),
    Byte("BlueLiveCorrection",                   -50,            50),
    Number("ColorCorrectionLock",          0,    0,              INT_MAX),  // 1 or more locks
    Number("Capture Type",                 0,    0,              2),
    Number("Compression Factor",           10,   0,              255),
    Number("Save File Type",               0,    0,              1),
    Number("CropWidth",                    624,  100,            FRAME_WIDTH),
    Number("CropHeight",                   468,  1,              FRAME_HEIGHT),
    // The framing assistant's.
    Number("Framing Overlay",              1,    0,              1),
    Number("Capture When Framed",          0,    0,              1),
    Number("Framing Roll Limit",           8,    1,              45),   // degrees
    Number("Framing Eye Line Low",         50,   0,              100),  // percent of the crop's height
    Number("Framing Eye Line High",        70,   0,              100),
    Number("Framing Face Height Low",      70,   1,              100),
    Number("Framing Face Height High",     80,   1,              100),
    Number("Framing Centre Tolerance",     5,    1,              50),   // percent of the crop's width
};
// clang-format on

// Every default taken from another setting comes from a number read before it.
consteval bool FallbacksReadFirst()
{
    for (size_t i = 0; i < std::size(SETTINGS); ++i) {
        bool found = SETTINGS[i].fallbackFrom == nullptr;
        for (size_t j = 0; j < i && !found; ++j)
            found = SETTINGS[j].type == SettingType::Number &&
                    std::string_view(SETTINGS[j].key) == std::string_view(SETTINGS[i].fallbackFrom);
        if (!found)
            return false;
    }
    return true;
}
static_assert(FallbacksReadFirst());

// The row of `key`; a name without a row does not compile.
consteval const SettingRow& Row(std::string_view key)
{
    for (const SettingRow& row : SETTINGS)
        if (std::string_view(row.key) == key)
            return row;
    throw "no settings row of this name";
}

}  // namespace

bool NumberSettingRange(std::string_view key, int* lowest, int* highest)
{
    for (const SettingRow& row : SETTINGS)
        if (std::string_view(row.key) == key && row.type != SettingType::Text) {
            *lowest = row.lowest;
            *highest = row.highest;
            return true;
        }
    return false;
}

namespace {

// Why `value` cannot be the value of `row` (empty when it can); the number (Number, Byte) or the
// text (Text) in `number` or `text`.
std::string CheckValue(const SettingRow& row, const StoredValue& value, int* number, std::string* text)
{
    const uint32_t size = static_cast<uint32_t>(value.data.size());
    if (row.type == SettingType::Text) {
        if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
            return value.type == REG_DWORD ? "it is not a text but a number" : "it is not a text";
        if (size > static_cast<uint32_t>(row.highest) + 1)
            return "it is longer than " + std::to_string(row.highest) + " bytes";
        *text = TextOf(value);
        return {};
    }
    // A text, or hexadecimal bytes, are not read as a number ("12" would be 0x003231).
    if (value.type != REG_DWORD)
        return value.type == REG_SZ || value.type == REG_EXPAND_SZ ? "it is not a number (dword:) but a text"
                                                                   : "it is not a number (dword:)";
    if (size != 4)
        return "it is not a 4-byte number";
    const uint32_t bits =
        value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
    const int read = row.type == SettingType::Byte ? static_cast<int8_t>(bits & 0xFF) : static_cast<int32_t>(bits);
    if (read < row.lowest || read > row.highest)
        return "it is " + std::to_string(read) + ", outside " + std::to_string(row.lowest) + " to " +
               std::to_string(row.highest);
    *number = read;
    return {};
}

// One open key for the duration of a load. When the key could not be opened every read gives
// its default and nothing is written. A value the station cannot use is left in the key as it
// is, said once on standard error, and the member takes the default.
class SettingsReader {
public:
    explicit SettingsReader(SettingsMemory& memory) : m_Memory(memory)
    {
        m_Open = m_Key.Create(SETTINGS_KEY) == REGISTRY_OK;
    }
    ~SettingsReader() { m_Key.Close(); }

    RegistryKey& Key() { return m_Key; }
    bool IsOpen() const { return m_Open; }

    // A text setting; missing: the default, written back.
    std::string Text(const SettingRow& row)
    {
        const std::string fallback = row.text();
        if (!m_Open)
            return fallback;
        const StoredValue stored = ReadStored(m_Key, row.key);
        if (!stored.present) {
            Write(m_Key, row.key, TextValue(fallback));
            return fallback;
        }
        int unused = 0;
        std::string text;
        const std::string why = CheckValue(row, stored, &unused, &text);
        if (!why.empty()) {
            Unusable(row.key, why, "\"" + fallback + "\"");
            return fallback;
        }
        return text;
    }

    // A number or byte setting; missing: the default, written back (a byte's as a 4-byte zero).
    int Number(const SettingRow& row)
    {
        int value = row.fallback;
        if (m_Open) {
            const StoredValue stored = ReadStored(m_Key, row.key);
            std::string unused;
            if (!stored.present) {
                if (row.fallbackFrom != nullptr)
                    value = m_Numbers.at(row.fallbackFrom);
                Write(m_Key, row.key, NumberValue(value));
            } else if (const std::string why = CheckValue(row, stored, &value, &unused); !why.empty()) {
                value = row.fallback;
                Unusable(row.key, why, std::to_string(value));
            }
        }
        m_Numbers[row.key] = value;
        return value;
    }

private:
    void Unusable(const char* name, const std::string& why, const std::string& used)
    {
        m_Memory.unusable.insert(name);
        std::fprintf(stderr,
                     "orbel-vistrel: settings value \"%s\" in %s cannot be used (%s); it is kept in the file, "
                     "and the station uses %s\n",
                     name, RegistryFilePath().c_str(), why.c_str(), used.c_str());
    }

    SettingsMemory& m_Memory;
    RegistryKey m_Key;
    bool m_Open = false;
    std::map<std::string, int> m_Numbers;  // every number read so far, for the defaults that name one
};

// The framing assistant's members, by their rows.
struct FramingValue {
    const SettingRow* row;
    int FramingSettings::*member;
};
constexpr FramingValue FRAMING_VALUES[] = {
    {&Row("Framing Overlay"), &FramingSettings::m_FramingOverlay},
    {&Row("Capture When Framed"), &FramingSettings::m_CaptureWhenFramed},
    {&Row("Framing Roll Limit"), &FramingSettings::m_FramingRollLimit},
    {&Row("Framing Eye Line Low"), &FramingSettings::m_FramingEyeLineLow},
    {&Row("Framing Eye Line High"), &FramingSettings::m_FramingEyeLineHigh},
    {&Row("Framing Face Height Low"), &FramingSettings::m_FramingFaceHeightLow},
    {&Row("Framing Face Height High"), &FramingSettings::m_FramingFaceHeightHigh},
    {&Row("Framing Centre Tolerance"), &FramingSettings::m_FramingCentreTolerance},
};

// A band whose low end lies above its high end takes both defaults.
void KeepBand(FramingSettings& s, int FramingSettings::*low, int FramingSettings::*high)
{
    if (s.*low <= s.*high)
        return;
    for (const FramingValue& v : FRAMING_VALUES)
        if (v.member == low || v.member == high)
            s.*(v.member) = v.row->fallback;
}

// The framing assistant's values, after the station's own.
void LoadFramingSettings(SettingsReader& r, FramingSettings& s)
{
    for (const FramingValue& v : FRAMING_VALUES)
        s.*(v.member) = r.Number(*v.row);
    KeepBand(s, &FramingSettings::m_FramingEyeLineLow, &FramingSettings::m_FramingEyeLineHigh);
    KeepBand(s, &FramingSettings::m_FramingFaceHeightLow, &FramingSettings::m_FramingFaceHeightHigh);
}

// The station's own values in the save's order, as the station holds them ("PassWord" as held,
// before a plain text becomes its hash).
std::vector<std::pair<const char*, StoredValue>> StationValues(const StationSettings& s)
{
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", static_cast<double>(s.capture.m_AutoCorrectionFactor));
    // The correction bytes go in the lowest byte; the upper bytes carry no meaning.
    auto byte = [](int8_t b) { return NumberValue(static_cast<uint8_t>(b)); };
    return {
        {"Zoom Position", NumberValue(s.camera.m_ZoomPosition)},
        {"CropWidth", NumberValue(s.capture.m_CropWidth)},
        {"CropHeight", NumberValue(s.capture.m_CropHeight)},
        {"AutoFocus", NumberValue(s.camera.m_AutoFocus)},
        {"FlashIrisLevel", NumberValue(s.camera.m_FlashIrisLevel)},
        {"Top", NumberValue(s.placement.m_WindowTop)},
        {"Left", NumberValue(s.placement.m_WindowLeft)},
        {"FlashDelay", NumberValue(s.camera.m_FlashDelay)},
        {"PreviewCapture", NumberValue(s.capture.m_PreviewCapture)},
        {"FlashCapture", NumberValue(s.capture.m_FlashCapture)},
        {"Sharpness", NumberValue(s.camera.m_Sharpness)},
        {"RedPreviewOffset", NumberValue(s.camera.m_RedPreviewOffset)},
        {"RedFlashOffset", NumberValue(s.camera.m_RedFlashOffset)},
        {"BluePreviewOffset", NumberValue(s.camera.m_BluePreviewOffset)},
        {"BlueFlashOffset", NumberValue(s.camera.m_BlueFlashOffset)},
        {"ChromaLevel", NumberValue(s.camera.m_ChromaLevel)},
        {"FlashChromaLevel", NumberValue(s.camera.m_FlashChromaLevel)},
        {"Brightness", NumberValue(s.camera.m_Brightness)},
        {"Contrast", NumberValue(s.camera.m_Contrast)},
        {"Aperature", NumberValue(s.camera.m_Aperature)},
        {"PTZSpeed", NumberValue(s.camera.m_PTZSpeed)},
        {"CompressionLevel", NumberValue(s.camera.m_CompressionLevel)},
        {"CropSelect", NumberValue(s.capture.m_CropSelect)},
        {"PassWord", TextValue(s.m_Password)},
        {"LiveCapture", NumberValue(s.capture.m_LiveCapture)},
        {"AutoCorrectionFactor", TextValue(factor)},
        {"AutoPositionEnabled", NumberValue(s.camera.m_AutoPositionEnabled)},
        {"Pan Reverse", NumberValue(s.camera.m_PanReverse)},
        {"Tilt Reverse", NumberValue(s.camera.m_TiltReverse)},
        {"XCenterOffset", NumberValue(s.camera.m_XCenterOffset)},
        {"YCenterOffset", NumberValue(s.camera.m_YCenterOffset)},
        {"Lock Zoom", NumberValue(s.camera.m_LockZoom)},
        {"Lock Iris", NumberValue(s.camera.m_LockIris)},
        {"RotationAngle", NumberValue(s.capture.m_RotationAngle)},
        {"Auto White", NumberValue(s.camera.m_AutoWhite)},
        {"Red Lock Gain", NumberValue(s.camera.m_RedLockGain)},
        {"Blue Lock Gain", NumberValue(s.camera.m_BlueLockGain)},
        {"DefaultRedPreviewOffset", NumberValue(s.camera.m_DefaultRedPreviewOffset)},
        {"Flash Color Correction", NumberValue(s.camera.m_FlashColorCorrection)},
        {"RedFlashCorrection", byte(s.capture.m_RedFlashCorrection)},
        {"BlueFlashCorrection", byte(s.capture.m_BlueFlashCorrection)},
        {"RedLiveCorrection", byte(s.capture.m_RedLiveCorrection)},
        {"BlueLiveCorrection", byte(s.capture.m_BlueLiveCorrection)},
        {"ColorCorrectionLock", NumberValue(s.capture.m_ColorCorrectionLock)},
        {"Capture Type", NumberValue(s.capture.m_CaptureType)},
        {"Compression Factor", NumberValue(s.capture.m_CompressionFactor)},
        {"Path", TextValue(s.capture.m_Path)},
        {"Save File Type", NumberValue(s.capture.m_SaveFileType)},
    };
}

// Every value a save writes, in the save's order: the station's own, then the framing
// assistant's.
std::vector<std::pair<const char*, StoredValue>> SavedValues(const StationSettings& s)
{
    std::vector<std::pair<const char*, StoredValue>> values = StationValues(s);
    for (const FramingValue& v : FRAMING_VALUES)
        values.emplace_back(v.row->key, NumberValue(s.framing.*(v.member)));
    return values;
}

// Remembers what the station and the key hold now, for the next save.
void Remember(SettingsMemory& memory, const StationSettings& s, RegistryKey* key)
{
    memory.station.clear();
    memory.file.clear();
    for (const auto& [name, value] : SavedValues(s)) {
        memory.station[name] = value;
        memory.file[name] = key != nullptr ? ReadStored(*key, name) : StoredValue{};
    }
    memory.loaded = true;
}

}  // namespace

void SetFramingDefaults(FramingSettings& framing)
{
    for (const FramingValue& v : FRAMING_VALUES)
        framing.*(v.member) = v.row->fallback;
}

std::string DefaultJpgFileName()
{
    return DefaultPicturesFolder() + DefaultStillFileName();
}

std::string DefaultPath()
{
    return DefaultPicturesFolder();
}

void LoadSettings(StationSettings& s, int screenWidth, int screenHeight)
{
    s.memory = SettingsMemory();
    SettingsReader r(s.memory);

    s.capture.m_JpgFileName = r.Text(Row("JPG File Name"));
    s.capture.m_Path = r.Text(Row("Path"));
    s.m_Password = r.Text(Row("PassWord"));
    r.Text(Row(CAMERA_VALUE));  // read by ReadStoredCamera before the camera opens

    s.camera.m_ZoomPosition = r.Number(Row("Zoom Position"));
    s.camera.m_AutoFocus = r.Number(Row("AutoFocus"));
    s.camera.m_DefaultSharpness = r.Number(Row("DefaultSharpness"));
    s.camera.m_DefaultRedPreviewOffset = r.Number(Row("DefaultRedPreviewOffset"));
    s.camera.m_DefaultBluePreviewOffset = r.Number(Row("DefaultBluePreviewOffset"));
    s.camera.m_DefaultRedFlashOffset = r.Number(Row("DefaultRedFlashOffset"));
    s.camera.m_DefaultBlueFlashOffset = r.Number(Row("DefaultBlueFlashOffset"));
    s.camera.m_DefaultChromaPreviewLevel = r.Number(Row("DefaultChromaPreviewLevel"));
    s.camera.m_DefaultChromaFlashLevel = r.Number(Row("DefaultChromaFlashLevel"));
    s.camera.m_DefaultAperature = r.Number(Row("DefaultAperature"));
    s.camera.m_DefaultFlashDelay = r.Number(Row("DefaultFlashDelay"));
    s.camera.m_ChromaLevel = r.Number(Row("ChromaLevel"));
    s.camera.m_FlashChromaLevel = r.Number(Row("FlashChromaLevel"));

    // The window comes back on the screen (a minimised window saved a position far off it).
    s.placement.m_WindowTop = r.Number(Row("Top"));
    if (s.placement.m_WindowTop < 0)
        s.placement.m_WindowTop = 2;
    else if (s.placement.m_WindowTop > screenHeight)
        s.placement.m_WindowTop = screenHeight - 2;
    s.placement.m_WindowLeft = r.Number(Row("Left"));
    if (s.placement.m_WindowLeft < 0)
        s.placement.m_WindowLeft = 0;
    else if (s.placement.m_WindowLeft > screenWidth)
        s.placement.m_WindowLeft = screenWidth - 10;

    s.camera.m_FlashIrisLevel = r.Number(Row("FlashIrisLevel"));
    s.capture.m_PreviewCapture = r.Number(Row("PreviewCapture"));
    s.capture.m_FlashCapture = r.Number(Row("FlashCapture"));
    s.camera.m_Sharpness = r.Number(Row("Sharpness"));
    s.camera.m_RedPreviewOffset = r.Number(Row("RedPreviewOffset"));
    s.camera.m_RedFlashOffset = r.Number(Row("RedFlashOffset"));
    s.camera.m_BluePreviewOffset = r.Number(Row("BluePreviewOffset"));
    s.camera.m_BlueFlashOffset = r.Number(Row("BlueFlashOffset"));
    s.camera.m_Brightness = r.Number(Row("Brightness"));
    s.camera.m_Contrast = r.Number(Row("Contrast"));
    s.camera.m_Aperature = r.Number(Row("Aperature"));
    s.camera.m_PTZSpeed = r.Number(Row("PTZSpeed"));
    s.camera.m_CompressionLevel = r.Number(Row("CompressionLevel"));
    s.capture.m_CropSelect = r.Number(Row("CropSelect"));
    s.capture.m_LiveCapture = r.Number(Row("LiveCapture"));
    s.camera.m_ZoomAutoPosition = r.Number(Row("ZoomAutoPosition"));
    s.camera.m_AutoPositionEnabled = r.Number(Row("AutoPositionEnabled"));
    s.camera.m_CalibrationError = r.Number(Row("CalibrationError"));
    s.camera.m_PanReverse = r.Number(Row("Pan Reverse"));
    s.camera.m_TiltReverse = r.Number(Row("Tilt Reverse"));
    s.camera.m_XCenterOffset = r.Number(Row("XCenterOffset"));
    s.camera.m_YCenterOffset = r.Number(Row("YCenterOffset"));
    s.camera.m_LockZoom = r.Number(Row("Lock Zoom"));
    s.camera.m_LockIris = r.Number(Row("Lock Iris"));
    s.camera.m_AutoWhite = r.Number(Row("Auto White"));
    s.camera.m_RedLockGain = r.Number(Row("Red Lock Gain"));
    s.camera.m_BlueLockGain = r.Number(Row("Blue Lock Gain"));
    s.camera.m_FlashColorCorrection = r.Number(Row("Flash Color Correction"));
    s.capture.m_RedFlashCorrection = static_cast<int8_t>(r.Number(Row("RedFlashCorrection")));
    s.capture.m_BlueFlashCorrection = static_cast<int8_t>(r.Number(Row("BlueFlashCorrection")));
    s.capture.m_RedLiveCorrection = static_cast<int8_t>(r.Number(Row("RedLiveCorrection")));
    s.capture.m_BlueLiveCorrection = static_cast<int8_t>(r.Number(Row("BlueLiveCorrection")));
    s.capture.m_ColorCorrectionLock = r.Number(Row("ColorCorrectionLock"));
    s.capture.m_CaptureType = r.Number(Row("Capture Type"));
    s.capture.m_CompressionFactor = r.Number(Row("Compression Factor"));
    s.capture.m_SaveFileType = r.Number(Row("Save File Type"));
    s.capture.m_RotationAngle = 0;

    // The crop, centred in the frame.
    s.capture.m_CropWidth = r.Number(Row("CropWidth"));
    s.capture.m_CropHeight = r.Number(Row("CropHeight"));

    LoadFramingSettings(r, s.framing);

    Remember(s.memory, s, r.IsOpen() ? &r.Key() : nullptr);
    // Fail closed: a settings file that was damaged (or is not a file) must not open the settings
    // sheet to anyone through the "no password" default. The sheet stays shut for this run, and
    // in later runs while the damaged copy lies beside the file and no password is set.
    const RegistryProblem problem = r.Key().Problem();
    s.m_SettingsLocked = problem == RegistryProblem::MovedAside || problem == RegistryProblem::NotAFile ||
                                 problem == RegistryProblem::Unreadable || problem == RegistryProblem::Busy ||
                                 (problem == RegistryProblem::DamagedBefore && !PasswordIsSet(s.m_Password)) ||
                                 s.memory.unusable.count("PassWord") != 0
                             ? 1
                             : 0;
}

bool ReadStoredCamera(std::string* backend, std::string* error)
{
    backend->clear();
    RegistryKey key;
    if (key.OpenToRead(SETTINGS_KEY) != REGISTRY_OK)
        return true;
    const StoredValue stored = ReadStored(key, CAMERA_VALUE);
    if (!stored.present)
        return true;
    int unused = 0;
    const std::string why = CheckValue(Row(CAMERA_VALUE), stored, &unused, backend);
    if (!why.empty()) {
        *error = std::string("settings value \"") + CAMERA_VALUE + "\" in " + RegistryFilePath() + " cannot be used (" +
                 why + "); it names the camera backend as --camera does";
        return false;
    }
    return true;
}

bool SaveSettings(StationSettings& s, int windowLeft, int windowTop)
{
    s.placement.m_WindowLeft = windowLeft;
    s.placement.m_WindowTop = windowTop;

    RegistryKey key;
    if (key.Create(SETTINGS_KEY) != REGISTRY_OK)
        return false;
    // The key is read afresh: a value someone else changed since the last load or save (an
    // administrator, --set-password) and that the station did not change keeps their value; so
    // does a value the station could not use.
    SettingsMemory& memory = s.memory;
    std::map<std::string, StoredValue> fileAfter;
    for (const auto& [name, mine] : SavedValues(s)) {
        const StoredValue current = ReadStored(key, name);
        const auto station = memory.station.find(name);
        const bool stationChanged = !memory.loaded || station == memory.station.end() || station->second != mine;
        const bool othersChanged = current.present && current != memory.file[name];
        const bool unusable = memory.unusable.count(name) != 0;
        if (!stationChanged && (unusable || othersChanged)) {
            // A new password takes effect in this run too.
            if (std::strcmp(name, "PassWord") == 0 && !unusable && current.type == REG_SZ)
                s.m_Password = TextOf(current);
            fileAfter[name] = current;
            continue;
        }
        // A plain-text password is stored as its hash.
        if (std::strcmp(name, "PassWord") == 0)
            s.m_Password = PasswordForStorage(s.m_Password);
        fileAfter[name] = std::strcmp(name, "PassWord") == 0 ? TextValue(s.m_Password) : mine;
        Write(key, name, fileAfter[name]);
    }
    const RegistryProblem problem = key.Problem();
    const bool written = key.Close() == REGISTRY_OK;
    if (written) {
        Remember(memory, s, nullptr);
        memory.file = std::move(fileAfter);
        for (auto it = memory.unusable.begin(); it != memory.unusable.end();)
            it = memory.file[*it] == memory.station[*it] ? memory.unusable.erase(it) : std::next(it);
    }
    // A read-only file is left alone on purpose (said once when found), not a failed save.
    return written || problem == RegistryProblem::ReadOnly;
}
