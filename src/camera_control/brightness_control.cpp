// The iris and flash level buttons and the flash radio buttons.
#include "camera_control/brightness_control.h"

#include "camera_control/controller_io.h"
#include "camera_control/iris_flash.h"
#include "camera_control/subject_distance.h"
#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "station/main_window_ids.h"

namespace {

constexpr const char* IRIS_LOCKED_TEXT = "Iris is Locked, see Administrator";
constexpr const char* IRIS_LOCKED_CAPTION = "Notice";
constexpr const char* LIVE_BRIGHTNESS_CAPTION = "Live Brightness";
constexpr const char* FLASH_BRIGHTNESS_CAPTION = "Flash Brightness";
constexpr const char* NO_DISTANCE_TEXT = "NA";

bool IrisLocked(StationContext& context)
{
    if (context.settings.camera.m_LockIris != 1)
        return false;
    context.notifier.MessageBox(IRIS_LOCKED_TEXT, IRIS_LOCKED_CAPTION);
    return true;
}

// Flash mode: the level moves by `delta` within 0..32 (a negative stored level counts as 0, one
// stored above 32 comes down by one per step darker and to 32 at the first step brighter), and
// the read-out follows it.
void StepFlashLevel(StationContext& context, int delta)
{
    int& level = context.settings.camera.m_FlashIrisLevel;
    if (level < FLASH_LEVEL_MIN)
        level = FLASH_LEVEL_MIN;
    level += delta;
    if (delta > 0 && level > FLASH_LEVEL_MAX)
        level = FLASH_LEVEL_MAX;
    if (level < FLASH_LEVEL_MIN)
        level = FLASH_LEVEL_MIN;
    UpdateSubjectDistance(context);
}

// One step brighter (+1) or darker (-1): the flash level in flash mode, else the iris by the
// model's step commands. The older cameras have no darker step: there only the switch to manual
// iris goes out. False when the step was refused.
bool StepBrightness(StationContext& context, int direction)
{
    if (IrisLocked(context) || CameraGoneSaysSo(context))
        return false;
    StationContext& s = context;
    if (s.settings.capture.m_FlashCapture == 1) {
        StepFlashLevel(context, direction);
        return true;
    }
    const CameraModel& model = CameraModelOf(s.status.m_CameraType);
    if (model.irisSteps) {
        SendControllerCommand(context.link, direction > 0 ? CMD_BRIGHTER : CMD_DARKER);
    } else if (model.legacyIris) {
        if (s.status.m_IrisManual == 0)
            TakeIrisManual(context);
        if (direction > 0)
            SendControllerCommand(context.link, CMD_BRIGHTER_LEGACY);
    }
    return true;
}

}  // namespace

bool OnIris(StationContext& context)
{
    return StepBrightness(context, +1);
}

bool OnDarker(StationContext& context)
{
    return StepBrightness(context, -1);
}

std::string BrightnessLevelText(const StationContext& context)
{
    if (context.settings.capture.m_FlashCapture != 1)
        return {};
    return "Flash level " + std::to_string(context.settings.camera.m_FlashIrisLevel) + " of " +
           std::to_string(FLASH_LEVEL_MAX);
}

void OnFlashOff(StationContext& context)
{
    ExchangeMainWindowData(context, DataDirection::ToMembers);
    context.controls.SetFocus(IDC_TILT_UP);
    context.controls.SetText(IDC_BRIGHTNESS_GROUP, LIVE_BRIGHTNESS_CAPTION);
    context.status.m_SubjectDistance = NO_DISTANCE_TEXT;
    UpdateMainWindowControls(context);
}

void OnFlashOn(StationContext& context)
{
    ExchangeMainWindowData(context, DataDirection::ToMembers);
    context.controls.SetFocus(IDC_TILT_UP);
    context.controls.SetText(IDC_BRIGHTNESS_GROUP, FLASH_BRIGHTNESS_CAPTION);
    UpdateSubjectDistance(context);
    UpdateMainWindowControls(context);
}
