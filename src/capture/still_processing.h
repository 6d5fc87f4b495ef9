// The still's processing: from the capture bitmap to m_StillBitmap (flash field, sharpening,
// crop) and its uncorrected copy m_pStillPixels, and the red/blue correction re-derived from the
// copy. No widgets: the capture sequence paints and delivers the result.
#pragma once

#include "station/session_state.h"
#include "station/station_settings.h"
#include "station/window_state.h"

// What the still's processing works on: the frame the main window read, the settings that shape
// the still, whether the camera has a flash, and the still itself (owned by the capture sequence).
struct StillContext {
    const WindowState& window;     // the frame bitmap
    const CameraSettings& camera;  // the sharpness
    const CameraStatus& status;    // whether the camera has a flash
    CaptureSettings& capture;      // crop, flash choice, output, the review panel's corrections
    StillState& still;
};

// Builds the still from m_pCaptureBits: without flash (or on a camera without one) the crop,
// sharpened as part of the whole frame (its border blurred with the frame's pixels around it) but
// read and sharpened alone; with flash keep the brighter field (which ends with the crop) then
// sharpen; then copy the pixels. IMAGE_SUCCESS, or a negative result when the still cannot be made (no capture bitmap,
// no memory, a crop outside the frame); the still and its copy are then both released.
int ProcessStill(const StillContext& still);

// Keeps the brighter of the frame's two interlaced fields, judged at column 320 of rows 100 and
// 101, stretches it back to 640 x 480 and crops.
int SelectFlashField(const StillContext& still);

// Sharpening strength of each "Sharpness" level 0..3; 0 (no sharpening) for any other level.
int SharpenStrength(int sharpness);
// Sharpens m_StillBitmap by m_Sharpness.
void SharpenStill(const StillContext& still);

// Trims m_StillBitmap to the crop rectangle centred in the 640 x 480 frame. IMAGE_INVALID when
// the crop does not fit inside the frame (1..640 x 1..480) or the still is not 640 x 480.
int CropStill(const StillContext& still);

// Replaces m_pStillPixels with the still's pixels as colour values, row-major.
int CopyStillPixels(const StillContext& still);

// Writes the uncorrected copy, with the red and blue offsets in use (flash or live) added and
// clamped to 0..255, into m_StillBitmap; green is never changed. Nothing happens unless both the
// still and its copy exist (their size is the still's own, even if the crop setting has changed
// since the capture).
void ApplyStillCorrection(const StillContext& still);

// The red and blue offsets in use: the flash pair when m_FlashCapture is 1, else the live pair.
int8_t& RedCorrection(const StillContext& still);
int8_t& BlueCorrection(const StillContext& still);

// Releases m_pStillPixels (no-op when empty).
void ReleaseStillPixels(const StillContext& still);
// Frees m_StillBitmap when it holds an image.
void FreeStill(const StillContext& still);
