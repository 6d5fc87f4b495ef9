// The camera's settings: picture (colour, tone, sharpness, aperture, white balance), flash and
// motion (speed, reversal, centre offsets, zoom positions), as the settings sheet's pages set
// them and the bring-up and the camera controls send them. Loaded and saved by settings_store.h;
// the values here are those before a load.
#pragma once

struct CameraSettings {
    // The administrator's defaults, which a missing operator value takes and the pages' "Default"
    // buttons restore.
    int m_DefaultSharpness = 0;
    int m_DefaultRedPreviewOffset = 0;
    int m_DefaultBluePreviewOffset = 0;
    int m_DefaultRedFlashOffset = 0;
    int m_DefaultBlueFlashOffset = 0;
    int m_DefaultChromaPreviewLevel = 0;
    int m_DefaultChromaFlashLevel = 0;
    int m_DefaultAperature = 0;
    int m_DefaultFlashDelay = 0;

    // Picture.
    int m_ChromaLevel = 0;       // live colour saturation
    int m_FlashChromaLevel = 0;  // flash colour saturation
    int m_Sharpness = 0;         // 0..3; also sharpens stills
    int m_RedPreviewOffset = 0;
    int m_RedFlashOffset = 0;
    int m_BluePreviewOffset = 0;
    int m_BlueFlashOffset = 0;
    int m_Brightness = 0;
    int m_Contrast = 0;
    int m_Aperature = 0;  // 0..4
    int m_CompressionLevel = 0;
    int m_AutoFocus = 0;  // 1 auto focus
    int m_AutoWhite = 0;  // AUTO_WHITE_BALANCE or MANUAL_WHITE_BALANCE
    int m_RedLockGain = 0;
    int m_BlueLockGain = 0;
    int m_FlashColorCorrection = 0;
    int m_LockIris = 0;

    // Flash.
    int m_FlashIrisLevel = 0;  // flash brightness level 0..32
    int m_FlashDelay = 0;      // saved, never loaded

    // Motion.
    int m_PTZSpeed = 0;  // 0 slow, 1 medium, 2 fast
    int m_PanReverse = 0;
    int m_TiltReverse = 0;
    int m_LockZoom = 0;
    int m_ZoomPosition = 0;      // "Zoom Position": the zoom as the station last left it
    int m_ZoomAutoPosition = 0;  // the zoom the automatic positioning works at
    int m_AutoPositionEnabled = 0;
    int m_CalibrationError = 0;
    int m_XCenterOffset = 0;  // the aiming target's offset from the picture's centre, pixels
    int m_YCenterOffset = 0;

    bool operator==(const CameraSettings&) const = default;
};
