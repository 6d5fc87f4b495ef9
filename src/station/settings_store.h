// Loading and saving the station's settings: every value of the key
// HKEY_CURRENT_USER\Software\Orbel Tandor, in a fixed order, with the defaults written back at
// load for every value that is missing (so after the first run the key holds the complete set
// for an administrator to edit) and the limits applied right after each read.
#pragma once

#include <string>

#include "station/station_state.h"

constexpr const char* SETTINGS_KEY = "Software\\Orbel Tandor";

// The defaults of "JPG File Name" and "Path" on this platform: the user's pictures folder
// ($XDG_PICTURES_DIR, else ~/Pictures) + "/Orbel Vistrel" and + "/" (Windows: "C:\Orbel
// Vistrel" and "C:\").
std::string DefaultJpgFileName();
std::string DefaultPath();

// Loads every setting into `state`. The screen size comes from the platform (the caller).
// When the key cannot be opened, every member takes its default and nothing is written.
void LoadSettings(StationState& state, int screenWidth, int screenHeight);

// Saves the settings, taking the window's current outer position first. A plain-text password
// is replaced by its hash before it is written. The results of single writes are ignored; the
// save reports success.
bool SaveSettings(StationState& state, int windowLeft, int windowTop);
