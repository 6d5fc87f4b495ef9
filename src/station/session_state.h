// What the station learns and holds during one run and never saves: what it knows of the camera,
// the aiming keys held and the still under review.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imaging_bitmap.h"

// What the bring-up and the camera controls learn of the camera. Owned by the main window,
// written by camera_control/.
struct CameraStatus {
    int m_CameraLost = 0;      // 1 from a run of failed frame reads until the camera is back
    int m_CameraType = 0;      // 0 none or unsupported; 1, 3, 4 or 5
    int m_CameraHasFlash = 1;  // 0 when the model code answered is of a model without a flash
    int m_NoFlashTold = 0;     // 1 once the operator was told that the camera has no flash
    int m_IrisManual = 0;
    uint8_t m_CameraRedGain = 0;
    uint8_t m_CameraBlueGain = 0;
    std::string m_SubjectDistance;  // text of read-out 1033
    int m_FlashBand = 0;            // 1..8 from the flash level, types 3 to 5
    int m_FlashRedBase = 0;         // 210 once the bring-up has run
    int m_FlashBlueBase = 0;        // 155 once the bring-up has run
    int m_SetOffsetArmed = 0;
    // The aperture code the camera was last sent (0: none yet). The Advanced page's steps send
    // other codes for a level than the bring-up and the page's defaults do.
    int m_ApertureCode = 0;
};

// The aiming keys and buttons held down. Written by camera_control/ptz_control.
struct AimingState {
    int m_KeyRepeatCount = 0;
    int m_CtrlHeld = 0;
    int m_ShiftHeld = 0;
    int m_KeyUpActive = 0;
    int m_KeyDownActive = 0;
    int m_KeyLeftActive = 0;
    int m_KeyRightActive = 0;
    int m_KeyZoomInActive = 0;
    int m_KeyZoomOutActive = 0;
    int m_ButtonMoveActive = 0;
};

// The still from its processing to its delivery. Owned by the capture sequence.
struct StillState {
    uint32_t* m_pStillPixels = nullptr;  // processed, uncorrected still: crop width x height colours
    ImageBitmap m_StillBitmap;
    std::string m_UserFileName;  // last operator-typed file name, with its extension
};
