// The station's whole run-time state and its settings: one plain record that the main window
// owns for the whole run. The camera routines, the capture sequence, the settings pages and the
// preview reach it through a pointer and change its members directly; everything runs on the
// user-interface thread, so nothing here is locked. Settings members are loaded and saved by
// settings_store.h; the others start at the values given here.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "station/camera_settings.h"
#include "station/capture_settings.h"
#include "station/framing_settings.h"
#include "station/session_state.h"
#include "station/window_state.h"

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

struct StationState {
    CameraSettings camera;
    CaptureSettings capture;
    FramingSettings framing;
    WindowState window;
    CameraStatus status;
    AimingState aiming;
    StillState still;
    AccessState access;
    SettingsMemory settingsMemory;  // the settings as last loaded or saved
};
