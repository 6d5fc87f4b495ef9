// The "Brightness" group of the main window: "IRIS" and "DARKER" step the camera's iris at once
// while the flash is off and change the flash brightness level while it is on; "Flash Off" and
// "Flash On" switch between the two and the group's caption and distance read-out with them.
#pragma once

#include <string>

#include "camera_link/camera_models.h"  // the flash level's range
#include "station/station_context.h"

// "IRIS" (IDC_IRIS): one step brighter, live or flash. Refused with a message under "Lock Iris"
// and while the camera is disconnected: false then.
bool OnIris(StationContext& context);
// "DARKER" (IDC_DARKER): one step darker, live or flash; refused as "IRIS" is.
bool OnDarker(StationContext& context);
// The level a step gave, for the operator: "Flash level 18 of 32" while the flash is on; empty
// while it is off, as the camera takes iris steps but tells no iris position.
std::string BrightnessLevelText(const StationContext& context);

// "Flash Off" (IDC_FLASH_OFF): live brightness; the read-out shows "NA".
void OnFlashOff(StationContext& context);
// "Flash On" (IDC_FLASH_ON): flash brightness; the read-out shows the distance for the flash level.
void OnFlashOn(StationContext& context);
