// The station's settings as one value: the parts each floor owns (camera, capture, framing), the
// window's saved position and the settings password, with what the settings store keeps between
// a load and the next save. The main window holds one for the run and hands each floor its part;
// settings_store.h loads and saves it through one table of rows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "station/camera_settings.h"
#include "station/capture_settings.h"
#include "station/framing_settings.h"

// What the settings store remembers from a load or save to the next save, by value name, so a
// save can keep what someone else changed in the file meanwhile (settings_store.h).
struct SettingsMemory {
    struct Value {
        bool present = false;
        uint32_t type = 0;
        std::vector<uint8_t> data;
        bool operator==(const Value&) const = default;
    };
    bool loaded = false;
    std::map<std::string, Value> station;  // what the station would have written then
    std::map<std::string, Value> file;     // what the file held then
    std::set<std::string> unusable;        // values the station could not use: left in the file
};

// The main window's outer top-left as last saved ("Top", "Left").
struct WindowPlacement {
    int m_WindowTop = 0;
    int m_WindowLeft = 0;
};

struct StationSettings {
    CameraSettings camera;
    CaptureSettings capture;
    FramingSettings framing;
    WindowPlacement placement;
    std::string m_Password;  // "PassWord": hash, "Nada" or empty (no password)

    SettingsMemory memory;     // the settings as last loaded or saved
    int m_SettingsLocked = 0;  // 1: the settings file was damaged; the sheet stays shut
};
