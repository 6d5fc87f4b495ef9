// The station's command line. Options exist only for what the platform needs; station settings
// stay in the settings key.
#pragma once

#include <string>
#include <vector>

struct StationOptions {
    std::string camera;           // --camera=BACKEND, else $ORBEL_VISTREL_CAMERA; empty: neither
    std::string registry;         // --registry=FILE, else $ORBEL_VISTREL_REGISTRY
    bool nonInteractive = false;  // --non-interactive
    bool setPassword = false;     // --set-password
    bool listCameras = false;     // --list-cameras
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name). False with a one-line error for an unknown option or
// a missing value.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions* options, std::string* error);

std::string StationUsage();
constexpr const char* STATION_VERSION = "0.1.0";
