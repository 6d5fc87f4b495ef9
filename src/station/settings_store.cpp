// Settings load and save over the settings key.
#include "station/settings_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "platform/default_paths.h"
#include "platform/registry.h"
#include "station/password.h"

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

// One open key for the duration of a load. When the key could not be opened every read gives
// its default and nothing is written. A value the station cannot use (too long) is left in the
// key as it is, said once on standard error, and the member takes the default.
class SettingsReader {
public:
    explicit SettingsReader(SettingsMemory& memory) : m_Memory(memory)
    {
        m_Open = m_Key.Create(SETTINGS_KEY) == REGISTRY_OK;
    }
    ~SettingsReader() { m_Key.Close(); }

    RegistryKey& Key() { return m_Key; }
    bool IsOpen() const { return m_Open; }

    // A text value; missing: the default, written back.
    std::string Text(const char* name, const std::string& fallback)
    {
        if (m_Open) {
            std::vector<uint8_t> data(MAX_TEXT);
            uint32_t size = MAX_TEXT;
            uint32_t type = 0;
            const long result = m_Key.QueryValue(name, &type, data.data(), &size);
            if (result == REGISTRY_OK) {
                const void* zero = std::memchr(data.data(), 0, size);
                const size_t length = zero != nullptr ? static_cast<const uint8_t*>(zero) - data.data() : size;
                return std::string(reinterpret_cast<const char*>(data.data()), length);
            }
            if (result == REGISTRY_MORE_DATA)
                return Unusable(name, "it is longer than " + std::to_string(MAX_TEXT - 1) + " bytes", fallback);
            Write(m_Key, name, TextValue(fallback));
        }
        return fallback;
    }

    // A 4-byte number, whatever its stored type; missing: the default, written back.
    int Number(const char* name, int fallback)
    {
        if (m_Open) {
            uint8_t data[4] = {0, 0, 0, 0};
            uint32_t size = 4;
            uint32_t type = 0;
            const long result = m_Key.QueryValue(name, &type, data, &size);
            if (result == REGISTRY_OK)
                return static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                        (static_cast<uint32_t>(data[3]) << 24));
            if (result == REGISTRY_MORE_DATA) {
                Unusable(name, "it is not a 4-byte number", "");
                return fallback;
            }
            Write(m_Key, name, NumberValue(fallback));
        }
        return fallback;
    }

    // A signed byte carried in the lowest byte of a 4-byte value; missing: 0, written back.
    int8_t Byte(const char* name) { return static_cast<int8_t>(Number(name, 0) & 0xFF); }

private:
    std::string Unusable(const char* name, const std::string& why, const std::string& fallback)
    {
        m_Memory.unusable.insert(name);
        std::fprintf(stderr,
                     "orbel-vistrel: settings value \"%s\" in %s cannot be used (%s); it is kept in the file%s\n", name,
                     RegistryFilePath().c_str(), why.c_str(),
                     fallback.empty() ? ", and the station uses its default"
                                      : (", and the station uses \"" + fallback + "\"").c_str());
        return fallback;
    }

    SettingsMemory& m_Memory;
    RegistryKey m_Key;
    bool m_Open = false;
};

// The framing assistant's values: name, member, default and limits. A value outside its limits
// takes its default.
struct FramingValue {
    const char* name;
    int StationState::*member;
    int fallback;
    int lowest;
    int highest;
};
constexpr FramingValue FRAMING_VALUES[] = {
    {"Framing Overlay", &StationState::m_FramingOverlay, 1, 0, 1},
    {"Capture When Framed", &StationState::m_CaptureWhenFramed, 0, 0, 1},
    {"Framing Roll Limit", &StationState::m_FramingRollLimit, 8, 1, 45},
    {"Framing Eye Line Low", &StationState::m_FramingEyeLineLow, 50, 0, 100},
    {"Framing Eye Line High", &StationState::m_FramingEyeLineHigh, 70, 0, 100},
    {"Framing Face Height Low", &StationState::m_FramingFaceHeightLow, 70, 1, 100},
    {"Framing Face Height High", &StationState::m_FramingFaceHeightHigh, 80, 1, 100},
    {"Framing Centre Tolerance", &StationState::m_FramingCentreTolerance, 5, 1, 50},
};

// A band whose low end lies above its high end takes both defaults.
void KeepBand(StationState& s, int StationState::*low, int StationState::*high)
{
    if (s.*low <= s.*high)
        return;
    for (const FramingValue& v : FRAMING_VALUES)
        if (v.member == low || v.member == high)
            s.*(v.member) = v.fallback;
}

// The framing assistant's values, after the station's own.
void LoadFramingSettings(SettingsReader& r, StationState& s)
{
    for (const FramingValue& v : FRAMING_VALUES) {
        const int value = r.Number(v.name, v.fallback);
        s.*(v.member) = value < v.lowest || value > v.highest ? v.fallback : value;
    }
    KeepBand(s, &StationState::m_FramingEyeLineLow, &StationState::m_FramingEyeLineHigh);
    KeepBand(s, &StationState::m_FramingFaceHeightLow, &StationState::m_FramingFaceHeightHigh);
}

// The station's own values in the save's order, as the station holds them ("PassWord" as held,
// before a plain text becomes its hash).
std::vector<std::pair<const char*, StoredValue>> StationValues(const StationState& s)
{
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", static_cast<double>(s.m_AutoCorrectionFactor));
    // The correction bytes go in the lowest byte; the upper bytes carry no meaning.
    auto byte = [](int8_t b) { return NumberValue(static_cast<uint8_t>(b)); };
    return {
        {"Zoom Position", NumberValue(s.m_ZoomPosition)},
        {"CropWidth", NumberValue(s.m_CropWidth)},
        {"CropHeight", NumberValue(s.m_CropHeight)},
        {"AutoFocus", NumberValue(s.m_AutoFocus)},
        {"FlashIrisLevel", NumberValue(s.m_FlashIrisLevel)},
        {"Top", NumberValue(s.m_WindowTop)},
        {"Left", NumberValue(s.m_WindowLeft)},
        {"FlashDelay", NumberValue(s.m_FlashDelay)},
        {"PreviewCapture", NumberValue(s.m_PreviewCapture)},
        {"FlashCapture", NumberValue(s.m_FlashCapture)},
        {"Sharpness", NumberValue(s.m_Sharpness)},
        {"RedPreviewOffset", NumberValue(s.m_RedPreviewOffset)},
        {"RedFlashOffset", NumberValue(s.m_RedFlashOffset)},
        {"BluePreviewOffset", NumberValue(s.m_BluePreviewOffset)},
        {"BlueFlashOffset", NumberValue(s.m_BlueFlashOffset)},
        {"ChromaLevel", NumberValue(s.m_ChromaLevel)},
        {"FlashChromaLevel", NumberValue(s.m_FlashChromaLevel)},
        {"Brightness", NumberValue(s.m_Brightness)},
        {"Contrast", NumberValue(s.m_Contrast)},
        {"Aperature", NumberValue(s.m_Aperature)},
        {"PTZSpeed", NumberValue(s.m_PTZSpeed)},
        {"CompressionLevel", NumberValue(s.m_CompressionLevel)},
        {"CropSelect", NumberValue(s.m_CropSelect)},
        {"PassWord", TextValue(s.m_Password)},
        {"LiveCapture", NumberValue(s.m_LiveCapture)},
        {"AutoCorrectionFactor", TextValue(factor)},
        {"AutoPositionEnabled", NumberValue(s.m_AutoPositionEnabled)},
        {"Pan Reverse", NumberValue(s.m_PanReverse)},
        {"Tilt Reverse", NumberValue(s.m_TiltReverse)},
        {"XCenterOffset", NumberValue(s.m_XCenterOffset)},
        {"YCenterOffset", NumberValue(s.m_YCenterOffset)},
        {"Lock Zoom", NumberValue(s.m_LockZoom)},
        {"Lock Iris", NumberValue(s.m_LockIris)},
        {"RotationAngle", NumberValue(s.m_RotationAngle)},
        {"Auto White", NumberValue(s.m_AutoWhite)},
        {"Red Lock Gain", NumberValue(s.m_RedLockGain)},
        {"Blue Lock Gain", NumberValue(s.m_BlueLockGain)},
        {"DefaultRedPreviewOffset", NumberValue(s.m_DefaultRedPreviewOffset)},
        {"Flash Color Correction", NumberValue(s.m_FlashColorCorrection)},
        {"RedFlashCorrection", byte(s.m_RedFlashCorrection)},
        {"BlueFlashCorrection", byte(s.m_BlueFlashCorrection)},
        {"RedLiveCorrection", byte(s.m_RedLiveCorrection)},
        {"BlueLiveCorrection", byte(s.m_BlueLiveCorrection)},
        {"ColorCorrectionLock", NumberValue(s.m_ColorCorrectionLock)},
        {"Capture Type", NumberValue(s.m_CaptureType)},
        {"Compression Factor", NumberValue(s.m_CompressionFactor)},
        {"Path", TextValue(s.m_Path)},
        {"Save File Type", NumberValue(s.m_SaveFileType)},
    };
}

// Every value a save writes, in the save's order: the station's own, then the framing
// assistant's.
std::vector<std::pair<const char*, StoredValue>> SavedValues(const StationState& s)
{
    std::vector<std::pair<const char*, StoredValue>> values = StationValues(s);
    for (const FramingValue& v : FRAMING_VALUES)
        values.emplace_back(v.name, NumberValue(s.*(v.member)));
    return values;
}

// Remembers what the station and the key hold now, for the next save.
void Remember(SettingsMemory& memory, const StationState& s, RegistryKey* key)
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

void SetFramingDefaults(StationState& state)
{
    for (const FramingValue& v : FRAMING_VALUES)
        state.*(v.member) = v.fallback;
}

std::string DefaultJpgFileName()
{
    return DefaultPicturesFolder() + DefaultStillFileName();
}

std::string DefaultPath()
{
    return DefaultPicturesFolder();
}

void LoadSettings(StationState& s, int screenWidth, int screenHeight)
{
    s.m_ScreenWidth = screenWidth;
    s.m_ScreenHeight = screenHeight;
    s.m_SettingsMemory = SettingsMemory();
    SettingsReader r(s.m_SettingsMemory);

    s.m_JpgFileName = r.Text("JPG File Name", DefaultJpgFileName());
    s.m_Path = r.Text("Path", DefaultPath());
    s.m_Password = r.Text("PassWord", "Nada");
    r.Text(CAMERA_VALUE, DEFAULT_CAMERA_BACKEND);  // read by ReadStoredCamera before the camera opens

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

    LoadFramingSettings(r, s);

    Remember(s.m_SettingsMemory, s, r.IsOpen() ? &r.Key() : nullptr);
    // Fail closed: a settings file that was damaged (or is not a file) must not open the settings
    // sheet to anyone through the "no password" default. The sheet stays shut for this run, and
    // in later runs while the damaged copy lies beside the file and no password is set.
    const RegistryProblem problem = r.Key().Problem();
    s.m_SettingsLocked = problem == RegistryProblem::MovedAside || problem == RegistryProblem::NotAFile ||
                                 problem == RegistryProblem::Unreadable ||
                                 (problem == RegistryProblem::DamagedBefore && !PasswordIsSet(s.m_Password)) ||
                                 s.m_SettingsMemory.unusable.count("PassWord") != 0
                             ? 1
                             : 0;
}

bool ReadStoredCamera(std::string* backend, std::string* error)
{
    backend->clear();
    RegistryKey key;
    if (key.OpenToRead(SETTINGS_KEY) != REGISTRY_OK)
        return true;
    uint32_t type = 0;
    uint32_t size = 0;
    if (key.QueryValue(CAMERA_VALUE, &type, nullptr, &size) != REGISTRY_OK)
        return true;
    const std::string where = std::string("settings value \"") + CAMERA_VALUE + "\" in " + RegistryFilePath();
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        *error = where + " is not a text; it names the camera backend as --camera does";
        return false;
    }
    if (size > MAX_TEXT) {
        *error = where + " is longer than " + std::to_string(MAX_TEXT - 1) + " bytes";
        return false;
    }
    std::vector<uint8_t> data(size);
    if (key.QueryValue(CAMERA_VALUE, &type, data.data(), &size) != REGISTRY_OK)
        return true;
    data.resize(size);
    *backend = TextOf({true, type, std::move(data)});
    return true;
}

bool SaveSettings(StationState& s, int windowLeft, int windowTop)
{
    s.m_WindowLeft = windowLeft;
    s.m_WindowTop = windowTop;

    RegistryKey key;
    if (key.Create(SETTINGS_KEY) != REGISTRY_OK)
        return false;
    // The key is read afresh: a value someone else changed since the last load or save (an
    // administrator, --set-password) and that the station did not change keeps their value; so
    // does a value the station could not use.
    SettingsMemory& memory = s.m_SettingsMemory;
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
