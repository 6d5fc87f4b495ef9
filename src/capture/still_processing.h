// The still's processing: from the capture bitmap to m_StillBitmap (flash field, sharpening,
// crop) and its uncorrected copy m_pStillPixels, and the red/blue correction re-derived from the
// copy. Station state only; the capture sequence paints and delivers the result.
#pragma once

#include "station/station_state.h"

// Builds the still from m_pCaptureBits: without flash (or on a camera without one) the crop,
// sharpened as part of the whole frame (its border blurred with the frame's pixels around it) but
// read and sharpened alone; with flash keep the brighter field (which ends with the crop) then
// sharpen; then copy the pixels. IMAGE_SUCCESS, or a negative result when the still cannot be made (no capture bitmap,
// no memory, a crop outside the frame); the still and its copy are then both released.
int ProcessStill(StationState& state);

// Keeps the brighter of the frame's two interlaced fields, judged at column 320 of rows 100 and
// 101, stretches it back to 640 x 480 and crops.
int SelectFlashField(StationState& state);

// Sharpening strength of each "Sharpness" level 0..3; 0 (no sharpening) for any other level.
int SharpenStrength(int sharpness);
// Sharpens m_StillBitmap by m_Sharpness.
void SharpenStill(StationState& state);

// Trims m_StillBitmap to the crop rectangle centred in the 640 x 480 frame. IMAGE_INVALID when
// the crop does not fit inside the frame (1..640 x 1..480) or the still is not 640 x 480.
int CropStill(StationState& state);

// Replaces m_pStillPixels with the still's pixels as colour values, row-major.
int CopyStillPixels(StationState& state);

// Writes the uncorrected copy, with the red and blue offsets in use (flash or live) added and
// clamped to 0..255, into m_StillBitmap; green is never changed. Nothing happens unless both the
// still and its copy exist (their size is the still's own, even if the crop setting has changed
// since the capture).
void ApplyStillCorrection(StationState& state);

// The red and blue offsets in use: the flash pair when m_FlashCapture is 1, else the live pair.
int8_t& RedCorrection(StationState& state);
int8_t& BlueCorrection(StationState& state);

// Releases m_pStillPixels (no-op when empty).
void ReleaseStillPixels(StationState& state);
// Frees m_StillBitmap when it holds an image.
void FreeStill(StationState& state);
