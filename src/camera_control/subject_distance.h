// The subject distance read-out and the flash brightness band: what the flash level means for the
// distance between camera and subject on each camera type, and the band (1..8) that trims the
// colour gains of a flash still. Both depend on m_FlashIrisLevel (0..32) and m_CameraType.
#pragma once

#include "station/station_context.h"

// Sets m_SubjectDistance (and, on camera types 3 and 5, m_FlashBand) for m_FlashIrisLevel, then
// refreshes the main window's controls from the state. Level 0, levels above 32 and camera types
// other than 1, 3, 4 and 5 leave both members as they are; the controls are refreshed anyway.
void UpdateSubjectDistance(StationContext& context);

// Sets m_FlashBand from m_FlashIrisLevel (0..32) on camera types 3, 4 and 5; used once, at
// start-up. Other types and levels leave it as it is. On type 3 this rule differs from the
// distance table's bands, which take over at the first level change.
void ComputeFlashBand(const CameraSettings& camera, CameraStatus& status);
