// Manual iris and the flash colour gains: the controller sequences with their waits.
#include "camera_control/iris_flash.h"

#include "camera_control/controller_io.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"

namespace {

// Red and blue trims of a flash still's gains, added to base gain + offset.
struct FlashTrim {
    int red;
    int blue;
};

// Trims indexed by model column (0: "Zoom Rev 2", 1: "PTZ Rev 2", 2: "PTZ Rev 3"; the model's
// row says under which setting they apply) and flash band - 1.
constexpr FlashTrim FLASH_TRIMS[3][FLASH_BANDS] = {
    {{-1, 1}, {-1, 3}, {-1, 5}, {-2, 7}, {-2, 9}, {-3, 13}, {-3, 15}, {-4, 17}},
    {{0, 2}, {0, 3}, {0, 6}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 11}},
    {{-1, 1}, {-1, 3}, {-2, 5}, {-2, 7}, {-2, 9}, {-3, 16}, {-4, 19}, {-4, 22}},
};

constexpr int IRIS_MANUAL_WAIT_MS = 75;
constexpr int PARAMETER_WAIT_MS = 50;  // after white manual and after each parameter write
constexpr int COMMAND_WAIT_MS = 100;   // after each set command

// The trim for the camera type, band and "Flash Color Correction" (0 "Default", 1
// "Fluorescent"). A model without trims sends its gains untrimmed, and a band outside 1..8
// (none computed yet) trims nothing.
FlashTrim TrimFor(int cameraType, int band, int colorCorrection)
{
    const CameraModel& model = CameraModelOf(cameraType);
    if (band < 1 || band > FLASH_BANDS || model.trims == FlashTrims::Never)
        return {0, 0};
    if (model.trims == FlashTrims::Fluorescent && colorCorrection == 0)
        return {0, 0};
    const int column = model.family == CameraFamily::ZoomRev2 ? 0 : model.family == CameraFamily::PtzRev2 ? 1 : 2;
    return FLASH_TRIMS[column][band - 1];
}

}  // namespace

void ProgramFlashColor(StationContext& context)
{
    const StationContext& s = context;
    const FlashTrim trim = TrimFor(s.status.m_CameraType, s.status.m_FlashBand, s.settings.camera.m_FlashColorCorrection);
    const int red = s.status.m_FlashRedBase + s.settings.camera.m_RedFlashOffset + trim.red;
    const int blue = s.status.m_FlashBlueBase + s.settings.camera.m_BlueFlashOffset + trim.blue;

    SendControllerCommand(context.link, CMD_WHITE_MANUAL);
    WaitMs(PARAMETER_WAIT_MS);
    SetControllerParameter(context.link, PROP_PARAM1, red);
    WaitMs(PARAMETER_WAIT_MS);
    SendControllerCommand(context.link, CMD_SET_RED);
    WaitMs(COMMAND_WAIT_MS);
    SetControllerParameter(context.link, PROP_PARAM2, blue);
    WaitMs(PARAMETER_WAIT_MS);
    SendControllerCommand(context.link, CMD_SET_BLUE);
    WaitMs(COMMAND_WAIT_MS);
    SetControllerParameter(context.link, PROP_PARAM1, s.settings.camera.m_FlashChromaLevel);
    WaitMs(PARAMETER_WAIT_MS);
    SendControllerCommand(context.link, CMD_SET_COLOR);
    WaitMs(COMMAND_WAIT_MS);
}

void TakeIrisManual(StationContext& context)
{
    SendControllerCommand(context.link, CMD_IRIS_MANUAL);
    WaitMs(IRIS_MANUAL_WAIT_MS);
    context.status.m_IrisManual = 1;
}
