// Loading and saving the station's settings: every value of the key
// HKEY_CURRENT_USER\Software\Orbel Tandor, in a fixed order, with the defaults written back at
// load for every value that is missing (so after the first run the key holds the complete set
// for an administrator to edit), and each value read checked against its type and range (one
// table, in settings_store.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "station/station_settings.h"

constexpr const char* SETTINGS_KEY = "Software\\Orbel Tandor";

// Operator texts: a save that failed (told at close), and "&Adjust" after a damaged settings file.
constexpr const char* SETTINGS_NOT_SAVED_TEXT = "The settings could not be saved.";
constexpr const char* SETTINGS_LOCKED_TEXT =
    "The settings file was damaged. The settings stay locked until an administrator repairs the file "
    "or sets a password.";

// The "Camera" value: the camera backend an administrator chose for every start, in the
// syntax of --camera ("v4l2:device=/dev/video2"). The load writes it with this default when it
// is missing, so it is found in the file; the command line and $ORBEL_VISTREL_CAMERA win over it.
constexpr const char* CAMERA_VALUE = "Camera";
constexpr const char* DEFAULT_CAMERA_BACKEND = "virtual";

// The defaults of "JPG File Name" and "Path" on this platform: the user's pictures folder
// ($XDG_PICTURES_DIR, else ~/Pictures) + "/Orbel Vistrel.JPG" and + "/" (Windows: "C:\Orbel
// Vistrel" and "C:\"). A stored value is used as stored.
std::string DefaultJpgFileName();
std::string DefaultPath();

// Sets the framing assistant's values to their defaults (what a first start loads).
void SetFramingDefaults(FramingSettings& framing);

// A Cancel of the settings sheet: every setting its pages set takes its value in `before` (the
// settings as the sheet opened). The others stay as they are: the main window's radio buttons,
// brightness level and framing check box, the review panel's correction, the camera's zoom, the
// window's position and the password may have changed meanwhile, and not on the sheet.
void RestoreSheetSettings(StationSettings& settings, const StationSettings& before);

// The range (both ends included) a load accepts for the number setting `key`, so a page that
// sets it takes no value the next start would refuse. False for a name without a number row.
bool NumberSettingRange(std::string_view key, int* lowest, int* highest);

// One row of the settings table as the load and the save see it, for tests and tools: the value
// name, whether it is a number (a byte counts as one; a byte is saved in its lowest byte alone), its
// default and range, and whether the load reads it and the save writes it.
struct SettingDescription {
    std::string_view key;
    bool number = false;
    bool byte = false;
    int fallback = 0;
    int lowest = 0;
    int highest = 0;
    bool loaded = false;
    bool saved = false;
};
std::vector<SettingDescription> DescribeSettings();

// Loads every setting into `settings`. The screen size comes from the platform (the caller).
// When the key cannot be opened, every member takes its default and nothing is written. A value
// the station cannot use (of another type, outside its range, a text longer than the platform's
// path limit) gives its member the default but stays in the key as it was (said on standard
// error). A damaged settings file, one kept open elsewhere for too long, or a password that
// cannot be used sets m_SettingsLocked (the settings sheet stays shut).
void LoadSettings(StationSettings& settings, int screenWidth, int screenHeight);

// Takes the settings password as the settings file holds it now, when someone else set it since
// the last load or save (--set-password while the station runs) and the station did not change
// it, as the next save would; the settings sheet then asks for the new one at once.
void RefreshPassword(StationSettings& settings);

// Reads the "Camera" value before the settings are loaded, without changing anything: the key
// is opened to read only, so a damaged settings file is neither moved aside nor rewritten here
// (the load does that, and says it once). True with the text, empty when there is no key, file
// or value, when the file cannot be read or parsed, or when the text is empty; false with a
// one-line message naming the value and the file when the value is no text the station can read.
bool ReadStoredCamera(std::string* backend, std::string* error);

// Saves the settings, taking the window's current outer position first. The key is read again
// first: a value that someone else changed since the last load or save and that the station did
// not change keeps their value (a new "PassWord" also becomes the station's), and so does a
// value the station could not use. A plain-text password is replaced by its hash before it is
// written. The key stays locked against other writers (--set-password) from that read to the
// write. Cause::Io, with the file in its message, when the settings could not be written, the
// file then left as it was (also when they would make it larger than a settings file may be); a
// read-only settings file, left alone on purpose and said once, counts as saved.
Status SaveSettings(StationSettings& settings, int windowLeft, int windowTop);
