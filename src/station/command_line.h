// The station's command line. Options exist only for what the platform needs; station settings
// stay in the settings key.
#pragma once

#include <string>
#include <vector>

#include "platform/usage_text.h"

struct StationOptions {
    std::string camera;           // --camera=BACKEND, else $ORBEL_VISTREL_CAMERA; empty: neither
    std::string registry;         // --registry=FILE, else $ORBEL_VISTREL_REGISTRY
    bool nonInteractive = false;  // --non-interactive
    bool setPassword = false;     // --set-password
    bool listCameras = false;     // --list-cameras
    bool checkFraming = false;    // --check-framing
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name). False with a one-line error for an unknown option or
// a missing value.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions* options, std::string* error);

// The --help text, with the camera backends this build has (camera_backend/camera_backend.h).
std::string StationUsage(const std::vector<UsageRow>& cameraBackends);

// Pieces of the help that the station and orbel-vistrel-capture share: the option rows (--camera
// and --registry, then the executable's `own`, then --help and --version), and the sections
// after the options (camera backends, environment variables, where the settings file is).
std::vector<UsageRow> OptionRows(const std::vector<UsageRow>& own);
std::string HelpReferenceSections(const std::vector<UsageRow>& cameraBackends);
// True, with the reason in `error`, for "--registry=FILE" where the settings are no file (Windows).
bool RefusedRegistryOption(const std::string& arg, std::string* error);
