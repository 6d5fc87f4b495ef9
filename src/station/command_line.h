// The station's command line. Options exist only for what the platform needs; station settings
// stay in the settings key.
#pragma once

#include <string>
#include <vector>

#include "platform/usage_text.h"

struct StationOptions {
    std::string camera = "virtual";  // --camera=BACKEND, else $ORBEL_VISTREL_CAMERA
    std::string registry;            // --registry=FILE, else $ORBEL_VISTREL_REGISTRY
    bool nonInteractive = false;     // --non-interactive
    bool setPassword = false;        // --set-password
    bool listCameras = false;        // --list-cameras
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name). False with a one-line error for an unknown option or
// a missing value.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions* options, std::string* error);

// The --help text, with the camera backends this build has (camera_backend/camera_backend.h).
std::string StationUsage(const std::vector<UsageRow>& cameraBackends);

// The environment variables the station reads, for the help of every executable.
std::vector<UsageRow> StationEnvironmentRows();
