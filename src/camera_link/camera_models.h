// The camera models the station knows: one row per camera type, with the model codes the cameras
// of that type answer to CMD_GET_MODEL, the name shown for it, what it can do and its flash
// limits. Everything that depends on the model reads it here, from the camera type the bring-up
// stores (CameraModelOf) or from the model code a camera answers (CameraModelOfCode).
#pragma once

#include <array>
#include <cstddef>

// ---- Model codes without a row ---------------------------------------------------------------

// The model code a USB Video Class camera answers through the V4L2 backend: it speaks the
// "PTZ Rev 3" protocol and has no flash. The cameras of the family answer codes below 256, so it
// never stands for one of them.
constexpr int UVC_CAMERA_MODEL_CODE = 0x10E;

// A camera that needs other station software: unsupported here (type 0), and the operator is
// told why.
constexpr int ENHANCED_ZOOM_MODEL_CODE = 64;

// ---- Flash limits ----------------------------------------------------------------------------

// The flash brightness levels the camera takes (CMD_FLASH_LEVEL + level).
constexpr int FLASH_LEVEL_MIN = 0;
constexpr int FLASH_LEVEL_MAX = 32;
// The flash brightness bands (1..FLASH_BANDS) that trim the colour gains of a flash still.
constexpr int FLASH_BANDS = 8;
// Highest flash level of each band (band 1 starts at level 0), indexed by band - 1.
using FlashBandTops = std::array<int, FLASH_BANDS>;

// ---- The rows --------------------------------------------------------------------------------

// The model a row describes, by name: what picks the model's column in tables of per-model data
// (distance read-outs, flash trims, the virtual camera's flash reach).
enum class CameraFamily { Other, PtzRev1, ZoomRev2, PtzRev2, PtzRev3 };

// Speed sets a pan or tilt without Shift or Ctrl takes for "PTZ Speed" Slow, Med and Fast.
enum class PanTiltSpeeds {
    SlowSlowMedium,  // the older heads
    SlowOnly,        // Med and Fast send nothing
    SlowMediumFast,
};

// Which calibrated table of pan/tilt steps per preview pixel the model's head follows.
enum class StepCalibration { PtzRev2, PtzRev3 };

// When a flash still's colour gains get the band's trims.
enum class FlashTrims {
    Never,
    Fluorescent,  // only under "Flash Color Correction" Fluorescent
    Always,
};

struct ModelCode {
    int code;       // answered to CMD_GET_MODEL
    bool hasFlash;  // false for a camera of the type that has no flash
};

constexpr int MAX_MODEL_CODES = 3;

struct CameraModel {
    int type = 0;  // the station's camera type: 0 for none or unsupported
    CameraFamily family = CameraFamily::Other;
    const char* name = "Other";  // shown on the Crop page
    std::array<ModelCode, MAX_MODEL_CODES> codes = {};
    int codeCount = 0;

    // Controls.
    bool irisSteps = false;     // "IRIS" / "DARKER" send brighter and darker steps
    bool legacyIris = false;    // "IRIS" takes the iris into manual stepping, sends the older step
    bool arrowSteps = false;    // the first arrow presses are single motor steps
    bool upKeyPause = false;    // Up at Med waits before its code
    bool autoPosition = false;  // preview gestures, the Auto Position page, the framing assistant
    bool colorSpins = false;    // the red and blue spins of the Adjust page
    PanTiltSpeeds panTiltSpeeds = PanTiltSpeeds::SlowSlowMedium;
    StepCalibration steps = StepCalibration::PtzRev3;

    // Flash.
    bool distanceReadout = false;   // the flash levels have a subject distance read-out
    bool distanceSetsBand = false;  // the read-out's row sets the flash band
    bool startUpBand = false;       // the flash band is computed from the level at start-up
    FlashBandTops bandTops = {};    // used when startUpBand
    FlashTrims trims = FlashTrims::Never;
};

// Highest flash level of each band on the models that have bands.
constexpr FlashBandTops ZOOM_REV2_BAND_TOPS = {11, 15, 18, 21, 24, 27, 29, 32};
constexpr FlashBandTops PTZ_BAND_TOPS = {7, 10, 13, 17, 20, 24, 28, 32};

// Row 0 stands for every camera the station does not support, and for none. A field a row does
// not name keeps the default above (a capability the model lacks).
inline constexpr CameraModel CAMERA_MODELS[] = {
    {},
    {
        .type = 1,
        .family = CameraFamily::PtzRev1,
        .name = "PTZ Rev1",
        .codes = {{{2, true}}},
        .codeCount = 1,
        .legacyIris = true,
        .distanceReadout = true,
    },
    {
        .type = 3,
        .family = CameraFamily::ZoomRev2,
        .name = "Zoom Rev 2",
        .codes = {{{26, true}, {27, true}, {62, true}}},
        .codeCount = 3,
        .irisSteps = true,
        .arrowSteps = true,
        .colorSpins = true,
        .panTiltSpeeds = PanTiltSpeeds::SlowOnly,
        .distanceReadout = true,
        .distanceSetsBand = true,
        .startUpBand = true,
        .bandTops = ZOOM_REV2_BAND_TOPS,
        .trims = FlashTrims::Fluorescent,
    },
    {
        .type = 4,
        .family = CameraFamily::PtzRev2,
        .name = "PTZ Rev 2",
        .codes = {{{8, true}, {13, true}}},
        .codeCount = 2,
        .irisSteps = true,
        .arrowSteps = true,
        .upKeyPause = true,
        .autoPosition = true,
        .colorSpins = true,
        .panTiltSpeeds = PanTiltSpeeds::SlowMediumFast,
        .steps = StepCalibration::PtzRev2,
        .distanceReadout = true,
        .startUpBand = true,
        .bandTops = PTZ_BAND_TOPS,
        .trims = FlashTrims::Always,
    },
    {
        .type = 5,
        .family = CameraFamily::PtzRev3,
        .name = "PTZ Rev 3",
        // The USB Video Class camera speaks this model's protocol, without the flash.
        .codes = {{{14, true}, {UVC_CAMERA_MODEL_CODE, false}}},
        .codeCount = 2,
        .irisSteps = true,
        .arrowSteps = true,
        .upKeyPause = true,
        .autoPosition = true,
        .colorSpins = true,
        .panTiltSpeeds = PanTiltSpeeds::SlowMediumFast,
        .distanceReadout = true,
        .distanceSetsBand = true,
        .startUpBand = true,
        .bandTops = PTZ_BAND_TOPS,
        .trims = FlashTrims::Fluorescent,
    },
};

// The row of a camera type; row 0 ("Other") for 0 and every type without a row.
constexpr const CameraModel& CameraModelOf(int type)
{
    for (const CameraModel& model : CAMERA_MODELS)
        if (model.type == type)
            return model;
    return CAMERA_MODELS[0];
}

// The row of the camera that answers `code`; row 0 for a code no row lists.
constexpr const CameraModel& CameraModelOfCode(int code)
{
    for (const CameraModel& model : CAMERA_MODELS)
        for (int i = 0; i < model.codeCount; ++i)
            if (model.codes[static_cast<std::size_t>(i)].code == code)
                return model;
    return CAMERA_MODELS[0];
}

// Whether the camera that answers `code` has a flash; a code no row lists is taken to have one.
constexpr bool ModelCodeHasFlash(int code)
{
    for (const CameraModel& model : CAMERA_MODELS)
        for (int i = 0; i < model.codeCount; ++i)
            if (model.codes[static_cast<std::size_t>(i)].code == code)
                return model.codes[static_cast<std::size_t>(i)].hasFlash;
    return true;
}
