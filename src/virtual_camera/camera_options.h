// The virtual camera's settings and faults, and the parser of the one-line option text that
// chooses them ("virtual:model=4,sensor=1280x1024,fps=0,unplug=300").
#pragma once

#include <string>
#include <vector>

#include "platform/usage_text.h"

struct VirtualCameraOptions {
    int model = 14;                             // model code answered to the model query
    int sensorWidth = 640, sensorHeight = 480;  // sensor maximum (registers 33 and 34)
    int fps = 0;                                // 0 = unpaced; else reads wait for the next frame time
    bool brighterFieldOdd = true;               // flash frames: rows 1, 3, 5 ... (odd) or 0, 2, 4 ... brighter
    bool absent = false;                        // no device interface
    bool busy = false;                          // open fails
    bool noInfo = false;                        // the information request fails
    bool neverReady = false;                    // the status query never answers ready
    bool noAutofocus = false;                   // auto focus can never be switched on
    int unplugAt = 0;            // the Nth stream read (1-based), every later one and all I/O after it fail; 0 = never
    int corruptEvery = 0;        // every Nth frame is corrupt; 0 = never
    int truncateEvery = 0;       // every Nth frame is cut short; 0 = never
    int replugAfterMs = 0;       // an unplugged camera is plugged back in this long after (ms); 0 = never
    int subjectTenthsFoot = 40;  // the portrait's distance from the camera, tenths of a foot (4 feet)
};

// Limits of the numeric settings.
constexpr int VIRTUAL_SENSOR_MIN = 2;
constexpr int VIRTUAL_SENSOR_MAX = 4096;
constexpr int VIRTUAL_FPS_MAX = 1000;
constexpr int VIRTUAL_MODEL_MAX = 65535;
constexpr int VIRTUAL_COUNT_MAX = 1000000000;  // unplug, corrupt, truncate and replug
constexpr int VIRTUAL_DISTANCE_MIN = 2;        // subject distance, tenths of a foot (0.2 to 30 feet)
constexpr int VIRTUAL_DISTANCE_MAX = 300;

// Parses "virtual", "virtual:" followed by comma-separated settings, or the settings alone
// (the part after "virtual:"). Settings: model=N, sensor=WxH, fps=N, flash-field=odd|even,
// distance=FEET, absent, busy, noinfo, never-ready, no-autofocus, unplug=N, corrupt=N, truncate=N,
// replug=MS; a later
// setting overrides an earlier one of the same key. On success fills *options (starting from
// the defaults) and returns true; otherwise leaves *options alone, puts a one-line message in
// *error (when not null) and returns false.
bool ParseVirtualCameraOptions(const std::string& text, VirtualCameraOptions* options, std::string* error);

// The settings above for command-line help, one row each, every name indented by two spaces
// under the "virtual:SETTING,..." line.
std::vector<UsageRow> VirtualCameraOptionRows();
