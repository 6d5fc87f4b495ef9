// The "Brightness" group of the main window: "IRIS" and "DARKER" step the camera's iris at once
// while the flash is off and change the flash brightness level while it is on; "Flash Off" and
// "Flash On" switch between the two and the group's caption and distance read-out with them.
#pragma once

#include "camera_link/camera_models.h"  // the flash level's range
#include "station/station_context.h"

// "IRIS" (IDC_IRIS): one step brighter, live or flash. Refused with a message under "Lock Iris".
void OnIris(StationContext& context);
// "DARKER" (IDC_DARKER): one step darker, live or flash. Refused with a message under "Lock Iris".
void OnDarker(StationContext& context);

// "Flash Off" (IDC_FLASH_OFF): live brightness; the read-out shows "NA".
void OnFlashOff(StationContext& context);
// "Flash On" (IDC_FLASH_ON): flash brightness; the read-out shows the distance for the flash level.
void OnFlashOn(StationContext& context);
