// The station's whole run-time state and its settings: one plain record that the main window
// owns for the whole run. The camera routines, the capture sequence, the settings pages and the
// preview reach it through a pointer and change its members directly; everything runs on the
// user-interface thread, so nothing here is locked. Settings members are loaded and saved by
// settings_store.h; the others start at the values given here.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/imaging_bitmap.h"

class CMyPropSheet;

// What the settings store remembers from a load or save to the next save, by value name, so a
// save can keep what someone else changed in the file meanwhile (settings_store.h).
struct SettingsMemory {
    struct Value {
        bool present = false;
        uint32_t type = 0;
        std::vector<uint8_t> data;
        bool operator==(const Value&) const = default;
    };
    bool loaded = false;
    std::map<std::string, Value> station;  // what the station would have written then
    std::map<std::string, Value> file;     // what the file held then
    std::set<std::string> unusable;        // values the station could not use: left in the file
};

// A window of the platform (preview child, registered client): opaque here.
using WindowHandle = void*;

struct StationState {
    // ---- Settings (registry values; loaded by LoadSettings, saved by SaveSettings) ----------
    std::string m_JpgFileName;   // "JPG File Name": fixed output file, no extension
    std::string m_Path;          // "Path": folder for operator-named files, ends with '/'
    std::string m_Password;      // "PassWord": hash, "Nada" or empty (no password)
    int m_ZoomPosition = 0;      // "Zoom Position"
    int m_AutoFocus = 0;         // "AutoFocus": 1 auto focus
    int m_DefaultSharpness = 0;  // "DefaultSharpness"
    int m_DefaultRedPreviewOffset = 0;
    int m_DefaultBluePreviewOffset = 0;
    int m_DefaultRedFlashOffset = 0;
    int m_DefaultBlueFlashOffset = 0;
    int m_DefaultChromaPreviewLevel = 0;
    int m_DefaultChromaFlashLevel = 0;
    int m_DefaultAperature = 0;
    int m_DefaultFlashDelay = 0;
    int m_ChromaLevel = 0;       // live colour saturation
    int m_FlashChromaLevel = 0;  // flash colour saturation
    int m_WindowTop = 0;         // "Top"
    int m_WindowLeft = 0;        // "Left"
    int m_FlashIrisLevel = 0;    // flash brightness level
    int m_PreviewCapture = -1;   // 1 review each still; -1 until loaded (no radio checked)
    int m_FlashCapture = -1;     // 1 capture with flash; -1 until loaded
    int m_Sharpness = 0;         // 0..3
    int m_RedPreviewOffset = 0;
    int m_RedFlashOffset = 0;
    int m_BluePreviewOffset = 0;
    int m_BlueFlashOffset = 0;
    int m_Brightness = 0;
    int m_Contrast = 0;
    int m_Aperature = 0;  // 0..4
    int m_PTZSpeed = 0;   // 0 slow, 1 medium, 2 fast
    int m_CompressionLevel = 0;
    int m_CropSelect = 0;
    int m_LiveCapture = 0;  // still quality without flash: 0 fastest .. 2 best
    int m_ZoomAutoPosition = 0;
    int m_AutoPositionEnabled = 0;
    int m_CalibrationError = 0;
    int m_PanReverse = 0;
    int m_TiltReverse = 0;
    int m_XCenterOffset = 0;
    int m_YCenterOffset = 0;
    int m_LockZoom = 0;
    int m_LockIris = 0;
    int m_AutoWhite = 0;  // 0 automatic white balance, 1 manual
    int m_RedLockGain = 0;
    int m_BlueLockGain = 0;
    int m_FlashColorCorrection = 0;
    int8_t m_RedFlashCorrection = 0;  // the four correction values are signed bytes
    int8_t m_BlueFlashCorrection = 0;
    int8_t m_RedLiveCorrection = 0;
    int8_t m_BlueLiveCorrection = 0;
    int m_ColorCorrectionLock = 0;
    int m_CaptureType = 0;        // 0 clipboard, 1 JPG file, 2 BMP file
    int m_CompressionFactor = 0;  // JPEG compression factor
    int m_SaveFileType = 0;       // 0 fixed name, 1 operator-typed name
    int m_CropWidth = 0;
    int m_CropHeight = 0;
    int m_FlashDelay = 0;                 // saved, never loaded
    float m_AutoCorrectionFactor = 0.0f;  // saved as its "%g" text
    int m_RotationAngle = 0;              // set to 0 by the load, saved
    // The framing assistant (framing_assistant/): its overlay on the live picture, "Capture when
    // framed", and the framing rules: roll in degrees, the others in percent of the crop's
    // height (eye line from the bottom, chin to crown) or width (centring).
    int m_FramingOverlay = 0;
    int m_CaptureWhenFramed = 0;
    int m_FramingRollLimit = 0;
    int m_FramingEyeLineLow = 0;
    int m_FramingEyeLineHigh = 0;
    int m_FramingFaceHeightLow = 0;
    int m_FramingFaceHeightHigh = 0;
    int m_FramingCentreTolerance = 0;
    SettingsMemory m_SettingsMemory;  // the settings as last loaded or saved
    int m_SettingsLocked = 0;         // 1: the settings file was damaged; the sheet stays shut

    // ---- Run-time state ----------------------------------------------------------------------
    int m_PreviewLive = 0;         // 1 while the live preview runs
    int m_CameraLost = 0;          // 1 from a run of failed frame reads until the camera is back
    int m_PreviewInitPending = 0;  // 1 from start-up until the first preview tick
    WindowHandle m_hPreviewWnd = nullptr;
    uint8_t* m_pCaptureBits = nullptr;  // the main window's own 640 x 480 frame bitmap
    BitmapInfoHeader m_CaptureBitmapInfo;
    int m_CropLeft = 0;  // crop rectangle corner inside the 640 x 480 frame
    int m_CropTop = 0;
    int m_ScreenWidth = 0;  // measured at settings load
    int m_ScreenHeight = 0;
    CMyPropSheet* m_pPropSheet = nullptr;
    int m_PasswordOk = 0;
    WindowHandle m_hClientWnd = nullptr;  // the registered client
    int m_CameraType = 0;                 // 0 none or unsupported; 1, 3, 4 or 5
    int m_CameraHasFlash = 1;             // 0 when the model code answered is of a model without a flash
    int m_NoFlashTold = 0;                // 1 once the operator was told that the camera has no flash
    int m_ControlsHidden = 0;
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
    int m_IrisManual = 0;
    std::string m_UserFileName;          // last operator-typed file name, with its extension
    uint32_t* m_pStillPixels = nullptr;  // processed, uncorrected still: crop width x height colours
    ImageBitmap m_StillBitmap;
    uint8_t m_CameraRedGain = 0;
    uint8_t m_CameraBlueGain = 0;
    std::string m_SubjectDistance;  // text of read-out 1033
    // Review panel controls, by control id.
    int m_RedSlider = 1198;
    int m_BlueSlider = 1199;
    int m_RedEdit = 1201;
    int m_BlueEdit = 1202;
    // Button images, by resource id; 0 until the main window loads them. Kept as the record of
    // which image each button shows (the tests check it); the Qt shell draws them by button.
    int m_bmpZoomIn = 0;
    int m_bmpZoomOut = 0;
    int m_bmpUp = 0;
    int m_bmpDown = 0;
    int m_bmpLeft = 0;
    int m_bmpRight = 0;
    int m_bmpIris = 0;
    int m_bmpDarker = 0;
    int m_FlashBand = 0;      // 1..8 from the flash level, types 3 to 5
    int m_FlashRedBase = 0;   // 210 once the bring-up has run
    int m_FlashBlueBase = 0;  // 155 once the bring-up has run
    int m_SetOffsetArmed = 0;
};
