// Iris, brightness and flash level: the "IRIS" and "DARKER" buttons in live and flash mode,
// "Flash Off" / "Flash On", taking the iris into manual stepping, and the flash colour gains
// sent before a flash still.
#pragma once

#include "station/station_context.h"

// Sends the flash colour gains for the current flash band and settings, with their waits.
void ProgramFlashColor(StationContext& context);
// Takes the iris into manual stepping (camera types 0 and 1), once.
void TakeIrisManual(StationContext& context);
