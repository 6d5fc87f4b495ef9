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
#include "platform/program_name.h"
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
    Real,    // saved as its "%g" text, never loaded
};

// What the load and the save do with a setting.
constexpr unsigned LOADED = 1;   // read at load (a missing value is written with its default)
constexpr unsigned SAVED = 2;    // written by a save
constexpr unsigned FRAMING = 4;  // one of the framing assistant's (SetFramingDefaults)
// Set on the settings sheet's pages: a Cancel of the sheet puts it back (RestoreSheetSettings).
constexpr unsigned SHEET = 8;
constexpr unsigned LOAD_ONLY = LOADED;
constexpr unsigned SAVE_ONLY = SAVED;
constexpr unsigned FRAMING_ROW = LOADED | SAVED | FRAMING;
constexpr unsigned SHEET_ROW = LOADED | SAVED | SHEET;

// Where a row's value lives in the settings: one accessor per part and type, so that each row
// names its field once.
template <int CameraSettings::*F> int& Camera(StationSettings& s)
{
    return s.camera.*F;
}
template <int CaptureSettings::*F> int& Capture(StationSettings& s)
{
    return s.capture.*F;
}
template <int8_t CaptureSettings::*F> int8_t& CaptureByte(StationSettings& s)
{
    return s.capture.*F;
}
template <std::string CaptureSettings::*F> std::string& CaptureText(StationSettings& s)
{
    return s.capture.*F;
}
template <int FramingSettings::*F> int& Framing(StationSettings& s)
{
    return s.framing.*F;
}
template <int WindowPlacement::*F> int& Placement(StationSettings& s)
{
    return s.placement.*F;
}
std::string& Password(StationSettings& s)
{
    return s.m_Password;
}
float& AutoCorrection(StationSettings& s)
{
    return s.capture.m_AutoCorrectionFactor;
}

// One setting: its value name, its type, its default, its range and the field it binds to. A
// missing value takes the default, which is written back. A value of another type or outside the
// range also takes the default, but stays in the key as it is (said once on standard error) until
// the station sets its own value.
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
    unsigned use;           // LOADED, SAVED, FRAMING
    // The field, by the row's type; null for a value the station only keeps in the key.
    int& (*number)(StationSettings&);
    int8_t& (*byte)(StationSettings&);
    std::string& (*string)(StationSettings&);
    float& (*real)(StationSettings&);
};

constexpr SettingRow Number(const char* key, int fallback, int lowest, int highest, int& (*field)(StationSettings&),
                            unsigned use = LOADED | SAVED, const char* from = nullptr)
{
    return {key, SettingType::Number, fallback, lowest, highest, from, nullptr, use, field, nullptr, nullptr, nullptr};
}
// A number nothing in the station limits (not used further, or placed by its own rule).
constexpr SettingRow AnyNumber(const char* key, int fallback, int& (*field)(StationSettings&),
                               unsigned use = LOADED | SAVED)
{
    return Number(key, fallback, INT_MIN, INT_MAX, field, use);
}
// A number whose missing value takes the loaded value of the administrator's setting `from`.
constexpr SettingRow Defaulted(const char* key, int fallback, int lowest, int highest, const char* from,
                               int& (*field)(StationSettings&), unsigned use = LOADED | SAVED)
{
    return Number(key, fallback, lowest, highest, field, use, from);
}
constexpr SettingRow Byte(const char* key, int lowest, int highest, int8_t& (*field)(StationSettings&))
{
    return {key, SettingType::Byte, 0, lowest, highest, nullptr, nullptr, LOADED | SAVED, nullptr, field, nullptr, nullptr};
}
constexpr SettingRow Text(const char* key, std::string (*fallback)(), std::string& (*field)(StationSettings&),
                          unsigned use = LOADED | SAVED)
{
    return {key,     SettingType::Text, 0,       0,     static_cast<int>(MAX_TEXT - 1), nullptr, fallback, use,
            nullptr, nullptr,           field,   nullptr};
}
constexpr SettingRow Real(const char* key, float& (*field)(StationSettings&))
{
    return {key, SettingType::Real, 0, 0, 0, nullptr, nullptr, SAVED, nullptr, nullptr, nullptr, field};
}

std::string NoPassword()
{
    return "Nada";
}
std::string DefaultCamera()
{
    return DEFAULT_CAMERA_BACKEND;
}

// Every setting, in the load's order (an administrator's value before the values whose default it
// is); a save writes the saved ones in the same order, so values new to the key are appended in
// it. The ranges are what the station's controls and the camera can use: the camera's controller
// takes 16-bit parameters (zoom positions), the pages' spins and radio groups bound the colour,
// sharpness, aperture, speed and choice values, the frame bounds the crop, the review panel's
// sliders the correction bytes. The rows marked SHEET are those the settings sheet's pages set;
// the others belong to the main window (its radio buttons, brightness level, framing check box,
// position), to the review panel, to the camera's zoom or to the password gate. Adding a setting
// is adding its row.
using C = CameraSettings;
using P = CaptureSettings;
using F = FramingSettings;
using W = WindowPlacement;
// clang-format off
constexpr SettingRow SETTINGS[] = {
    Text("JPG File Name", DefaultJpgFileName, CaptureText<&P::m_JpgFileName>, LOAD_ONLY | SHEET),  // never saved
    Text("Path", DefaultPath, CaptureText<&P::m_Path>, SHEET_ROW),
    Text("PassWord", NoPassword, Password),  // a plain text is saved as its hash
    Text(CAMERA_VALUE, DefaultCamera, nullptr, LOAD_ONLY),  // read by ReadStoredCamera before the camera opens
    Number("Zoom Position",                0,    0,      0xFFFF,  Camera<&C::m_ZoomPosition>),
    Number("AutoFocus",                    1,    0,      1,       Camera<&C::m_AutoFocus>, SHEET_ROW),
    Number("DefaultSharpness",             2,    0,      3,       Camera<&C::m_DefaultSharpness>, LOAD_ONLY),
    Number("DefaultRedPreviewOffset",      0,    -25,    25,      Camera<&C::m_DefaultRedPreviewOffset>),
    Number("DefaultBluePreviewOffset",     0,    -25,    25,      Camera<&C::m_DefaultBluePreviewOffset>, LOAD_ONLY),
    Number("DefaultRedFlashOffset",        0,    -25,    25,      Camera<&C::m_DefaultRedFlashOffset>, LOAD_ONLY),
    Number("DefaultBlueFlashOffset",       0,    -25,    50,      Camera<&C::m_DefaultBlueFlashOffset>, LOAD_ONLY),
    Number("DefaultChromaPreviewLevel",    72,   20,     100,     Camera<&C::m_DefaultChromaPreviewLevel>, LOAD_ONLY),
    Number("DefaultChromaFlashLevel",      80,   20,     100,     Camera<&C::m_DefaultChromaFlashLevel>, LOAD_ONLY),
    Number("DefaultAperature",             3,    0,      4,       Camera<&C::m_DefaultAperature>, LOAD_ONLY),
    AnyNumber("DefaultFlashDelay",         500,                   Camera<&C::m_DefaultFlashDelay>, LOAD_ONLY),
    Defaulted("ChromaLevel",               72,   20,     100,     "DefaultChromaPreviewLevel", Camera<&C::m_ChromaLevel>, SHEET_ROW),
    Defaulted("FlashChromaLevel",          80,   20,     100,     "DefaultChromaFlashLevel", Camera<&C::m_FlashChromaLevel>, SHEET_ROW),
    AnyNumber("Top",                       0,                     Placement<&W::m_WindowTop>),  // brought onto the screen after the load
    AnyNumber("Left",                      0,                     Placement<&W::m_WindowLeft>),  // likewise
    AnyNumber("FlashDelay",                0,                     Camera<&C::m_FlashDelay>, SAVE_ONLY | SHEET),
    Number("FlashIrisLevel",               17,   0,      32,      Camera<&C::m_FlashIrisLevel>),
    Number("PreviewCapture",               1,    0,      1,       Capture<&P::m_PreviewCapture>),
    Number("FlashCapture",                 0,    0,      1,       Capture<&P::m_FlashCapture>),
    Defaulted("Sharpness",                 2,    0,      3,       "DefaultSharpness", Camera<&C::m_Sharpness>, SHEET_ROW),
    Defaulted("RedPreviewOffset",          0,    -25,    25,      "DefaultRedPreviewOffset", Camera<&C::m_RedPreviewOffset>, SHEET_ROW),
    Defaulted("RedFlashOffset",            0,    -25,    25,      "DefaultRedFlashOffset", Camera<&C::m_RedFlashOffset>, SHEET_ROW),
    Defaulted("BluePreviewOffset",         0,    -25,    25,      "DefaultBluePreviewOffset", Camera<&C::m_BluePreviewOffset>, SHEET_ROW),
    Defaulted("BlueFlashOffset",           0,    -25,    50,      "DefaultBlueFlashOffset", Camera<&C::m_BlueFlashOffset>, SHEET_ROW),
    Number("Brightness",                   124,  0,      255,     Camera<&C::m_Brightness>, SHEET_ROW),
    Number("Contrast",                     64,   0,      255,     Camera<&C::m_Contrast>, SHEET_ROW),
    Defaulted("Aperature",                 3,    0,      4,       "DefaultAperature", Camera<&C::m_Aperature>, SHEET_ROW),
    Number("PTZSpeed",                     1,    0,      2,       Camera<&C::m_PTZSpeed>, SHEET_ROW),
    AnyNumber("CompressionLevel",          75,                    Camera<&C::m_CompressionLevel>),
    Number("CropSelect",                   0,    0,      4,       Capture<&P::m_CropSelect>, SHEET_ROW),
    Number("LiveCapture",                  1,    0,      2,       Capture<&P::m_LiveCapture>, SHEET_ROW),
    Real("AutoCorrectionFactor",                                  AutoCorrection),
    Number("ZoomAutoPosition",             0,    0,      0xFFFF,  Camera<&C::m_ZoomAutoPosition>, LOAD_ONLY),
    AnyNumber("AutoPositionEnabled",       0,                     Camera<&C::m_AutoPositionEnabled>),
    AnyNumber("CalibrationError",          60,                    Camera<&C::m_CalibrationError>, LOAD_ONLY),
    Number("Pan Reverse",                  0,    0,      1,       Camera<&C::m_PanReverse>, SHEET_ROW),
    Number("Tilt Reverse",                 0,    0,      1,       Camera<&C::m_TiltReverse>, SHEET_ROW),
    Number("XCenterOffset",                0,    -FRAME_WIDTH / 2,  FRAME_WIDTH / 2,  Camera<&C::m_XCenterOffset>, SHEET_ROW),
    Number("YCenterOffset",                0,    -FRAME_HEIGHT / 2, FRAME_HEIGHT / 2, Camera<&C::m_YCenterOffset>, SHEET_ROW),
    Number("Lock Zoom",                    0,    0,      1,       Camera<&C::m_LockZoom>, SHEET_ROW),
    Number("Lock Iris",                    0,    0,      1,       Camera<&C::m_LockIris>, SHEET_ROW),
    AnyNumber("RotationAngle",             0,                     Capture<&P::m_RotationAngle>, SAVE_ONLY),  // 0 after every load
    Number("Auto White",                   0,    0,      1,       Camera<&C::m_AutoWhite>, SHEET_ROW),
    // A camera gain (a byte) less a live offset.
    Number("Red Lock Gain",                0,    -25,    255 + 25, Camera<&C::m_RedLockGain>, SHEET_ROW),
    Number("Blue Lock Gain",               0,    -25,    255 + 25, Camera<&C::m_BlueLockGain>, SHEET_ROW),
    Number("Flash Color Correction",       1,    0,      1,       Camera<&C::m_FlashColorCorrection>, SHEET_ROW),
    Byte("RedFlashCorrection",                   -50,    50,      CaptureByte<&P::m_RedFlashCorrection>),
    Byte("BlueFlashCorrection",                  -50,    50,      CaptureByte<&P::m_BlueFlashCorrection>),
    Byte("RedLiveCorrection",                    -50,    50,      CaptureByte<&P::m_RedLiveCorrection>),
    Byte("BlueLiveCorrection",                   -50,    50,      CaptureByte<&P::m_BlueLiveCorrection>),
    Number("ColorCorrectionLock",          0,    0,      INT_MAX, Capture<&P::m_ColorCorrectionLock>, SHEET_ROW),  // 1 or more locks
    Number("Capture Type",                 0,    0,      2,       Capture<&P::m_CaptureType>, SHEET_ROW),
    Number("Compression Factor",           10,   0,      255,     Capture<&P::m_CompressionFactor>, SHEET_ROW),
    Number("Save File Type",               0,    0,      1,       Capture<&P::m_SaveFileType>, SHEET_ROW),
    Number("CropWidth",                    624,  100,    FRAME_WIDTH,  Capture<&P::m_CropWidth>, SHEET_ROW),
    Number("CropHeight",                   468,  1,      FRAME_HEIGHT, Capture<&P::m_CropHeight>, SHEET_ROW),
    // The framing assistant's.
    Number("Framing Overlay",              1,    0,      1,       Framing<&F::m_FramingOverlay>, FRAMING_ROW),
    Number("Capture When Framed",          0,    0,      1,       Framing<&F::m_CaptureWhenFramed>, FRAMING_ROW),
    Number("Framing Roll Limit",           8,    1,      45,      Framing<&F::m_FramingRollLimit>, FRAMING_ROW),   // degrees
    Number("Framing Eye Line Low",         50,   0,      100,     Framing<&F::m_FramingEyeLineLow>, FRAMING_ROW),  // percent of the crop's height
    Number("Framing Eye Line High",        70,   0,      100,     Framing<&F::m_FramingEyeLineHigh>, FRAMING_ROW),
    Number("Framing Face Height Low",      70,   1,      100,     Framing<&F::m_FramingFaceHeightLow>, FRAMING_ROW),
    Number("Framing Face Height High",     80,   1,      100,     Framing<&F::m_FramingFaceHeightHigh>, FRAMING_ROW),
    Number("Framing Centre Tolerance",     5,    1,      50,      Framing<&F::m_FramingCentreTolerance>, FRAMING_ROW),  // percent of the crop's width
    Number("Framing Hair Band",            5,    0,      50,      Framing<&F::m_FramingHairBand>, FRAMING_ROW),  // percent of the crop's height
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
        if (std::string_view(row.key) == key && (row.type == SettingType::Number || row.type == SettingType::Byte)) {
            *lowest = row.lowest;
            *highest = row.highest;
            return true;
        }
    return false;
}

std::vector<SettingDescription> DescribeSettings()
{
    std::vector<SettingDescription> rows;
    for (const SettingRow& row : SETTINGS)
        rows.push_back({row.key, row.type == SettingType::Number || row.type == SettingType::Byte,
                        row.type == SettingType::Byte, row.fallback, row.lowest, row.highest, (row.use & LOADED) != 0,
                        (row.use & SAVED) != 0});
    return rows;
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
                     "%s: settings value \"%s\" in %s cannot be used (%s); it is kept in the file, "
                     "and the station uses %s\n",
                     ProgramName(), name, RegistryFilePath().c_str(), why.c_str(), used.c_str());
    }

    SettingsMemory& m_Memory;
    RegistryKey m_Key;
    bool m_Open = false;
    std::map<std::string, int> m_Numbers;  // every number read so far, for the defaults that name one
};

// The value a save writes for `row`, from the settings as the station holds them ("PassWord" as
// held, before a plain text becomes its hash).
StoredValue SavedValue(const SettingRow& row, StationSettings& s)
{
    switch (row.type) {
    case SettingType::Text:
        return TextValue(row.string(s));
    case SettingType::Number:
        return NumberValue(row.number(s));
    case SettingType::Byte:  // the correction bytes go in the lowest byte; the upper bytes carry no meaning
        return NumberValue(static_cast<uint8_t>(row.byte(s)));
    case SettingType::Real: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(row.real(s)));
        return TextValue(text);
    }
    }
    return {};
}

// Every value a save writes, in the table's order.
std::vector<std::pair<const char*, StoredValue>> SavedValues(const StationSettings& settings)
{
    // The accessors bind to fields of a non-const record; a save reads them only.
    StationSettings& s = const_cast<StationSettings&>(settings);
    std::vector<std::pair<const char*, StoredValue>> values;
    for (const SettingRow& row : SETTINGS)
        if ((row.use & SAVED) != 0)
            values.emplace_back(row.key, SavedValue(row, s));
    return values;
}

// Reads every loaded row into its field (a row without a field is read for the key's sake: its
// missing value is written with the default).
void LoadRows(SettingsReader& r, StationSettings& s)
{
    for (const SettingRow& row : SETTINGS) {
        if ((row.use & LOADED) == 0)
            continue;
        if (row.type == SettingType::Text) {
            std::string text = r.Text(row);
            if (row.string != nullptr)
                row.string(s) = std::move(text);
        } else if (row.type == SettingType::Byte) {
            row.byte(s) = static_cast<int8_t>(r.Number(row));
        } else if (row.number != nullptr) {
            row.number(s) = r.Number(row);
        }
    }
}

// The field `field` binds to (none: nothing) takes its value in `from`.
template <typename T> void CopyField(T& (*field)(StationSettings&), StationSettings& to, StationSettings& from)
{
    if (field != nullptr)
        field(to) = field(from);
}

// A band whose low end lies above its high end takes both defaults.
void KeepBand(StationSettings& s, const SettingRow& low, const SettingRow& high)
{
    if (low.number(s) > high.number(s)) {
        low.number(s) = low.fallback;
        high.number(s) = high.fallback;
    }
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
    StationSettings defaults;
    for (const SettingRow& row : SETTINGS)
        if ((row.use & FRAMING) != 0)
            row.number(defaults) = row.fallback;
    framing = defaults.framing;
}

void RestoreSheetSettings(StationSettings& settings, const StationSettings& before)
{
    // The accessors bind to fields of a non-const record; `before` is only read.
    StationSettings& from = const_cast<StationSettings&>(before);
    for (const SettingRow& row : SETTINGS)
        if ((row.use & SHEET) != 0) {
            CopyField(row.number, settings, from);
            CopyField(row.byte, settings, from);
            CopyField(row.string, settings, from);
            CopyField(row.real, settings, from);
        }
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

    LoadRows(r, s);
    // The window comes back on the screen (a minimised window saved a position far off it).
    int& top = s.placement.m_WindowTop;
    if (top < 0)
        top = 2;
    else if (top > screenHeight)
        top = screenHeight - 2;
    int& left = s.placement.m_WindowLeft;
    if (left < 0)
        left = 0;
    else if (left > screenWidth)
        left = screenWidth - 10;
    s.capture.m_RotationAngle = 0;
    KeepBand(s, Row("Framing Eye Line Low"), Row("Framing Eye Line High"));
    KeepBand(s, Row("Framing Face Height Low"), Row("Framing Face Height High"));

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

void RefreshPassword(StationSettings& s)
{
    SettingsMemory& memory = s.memory;
    if (!memory.loaded || memory.unusable.count("PassWord") != 0)
        return;
    RegistryKey key;
    if (key.OpenToRead(SETTINGS_KEY) != REGISTRY_OK)
        return;
    const StoredValue current = ReadStored(key, "PassWord");
    const bool othersChanged = current.present && current.type == REG_SZ && current != memory.file["PassWord"];
    const bool stationChanged = SavedValue(Row("PassWord"), s) != memory.station["PassWord"];
    if (!othersChanged || stationChanged)
        return;
    s.m_Password = TextOf(current);
    memory.file["PassWord"] = current;
    memory.station["PassWord"] = current;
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

Status SaveSettings(StationSettings& s, int windowLeft, int windowTop)
{
    s.placement.m_WindowLeft = windowLeft;
    s.placement.m_WindowTop = windowTop;

    RegistryKey key;
    if (key.Create(SETTINGS_KEY) != REGISTRY_OK)
        return Failure(Cause::Io, RegistryFilePath() + (key.Problem() == RegistryProblem::Busy
                                                             ? " is kept open by another process"
                                                             : " cannot be opened"));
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
    if (written || problem == RegistryProblem::ReadOnly)
        return Success();
    return Failure(Cause::Io, RegistryFilePath() + " could not be written");
}
