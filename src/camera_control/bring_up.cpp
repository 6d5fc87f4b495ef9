// Camera bring-up and model detection: the controller command sequences with their waits.
#include "camera_control/bring_up.h"

#include <cstdint>
#include <iterator>

#include "camera_control/controller_io.h"
#include "camera_control/subject_distance.h"
#include "camera_link/camera_link.h"
#include "camera_link/camera_models.h"
#include "station/station_constants.h"

namespace {

// ---- Tables --------------------------------------------------------------------------------

// Aperture codes sent for the aperture levels; indexed by m_Aperature (0..5).
constexpr int APERTURE_CODES[] = {0x90, 0x97, 0x96, 0x95, 0x93, 0x91};
// A level without a code is sent as the level the settings store gives an out-of-range value,
// so the camera always gets a defined aperture and the bring-up's timing does not change.
constexpr int FALLBACK_APERTURE_LEVEL = 3;

// ---- Bring-up constants --------------------------------------------------------------------

constexpr int READINESS_QUERIES = 10;
constexpr int FOCUS_ATTEMPTS = 10;
constexpr int WARNING_BEEP_HZ = 200;
constexpr int WARNING_BEEP_MS = 500;
// Flash colour gains the flash trims start from (used by the flash colour programming).
constexpr int FLASH_RED_BASE = 210;
constexpr int FLASH_BLUE_BASE = 155;

// ---- Steps of Init_Camera ------------------------------------------------------------------

// Queries the controller's status until it reports ready. Only the first nine answers count: the
// tenth query is made but its answer is not looked at, and the operator is warned.
void WaitForReady(CameraLink& link, Notifier& notifier)
{
    for (int query = 1; query <= READINESS_QUERIES; ++query) {
        SendControllerCommand(link, CMD_STATUS);
        WaitMs(100);
        const int status = ReadControllerReply(link, PROP_PARAM2);
        if (query < READINESS_QUERIES && status == CAMERA_STATUS_READY)
            return;
    }
    notifier.Beep(WARNING_BEEP_HZ, WARNING_BEEP_MS);
    notifier.MessageBox("Error 101 in Init_Camera", "Error 101");
}

// Forces auto focus on whatever the settings say; the Advanced page switches it later. As with
// the readiness wait, the tenth attempt's answer is not looked at.
void ForceAutoFocus(CameraLink& link, Notifier& notifier)
{
    SendControllerCommand(link, CMD_GET_FOCUS_MODE);
    WaitMs(100);
    const int mode = ReadControllerReply(link, PROP_PARAM1);
    WaitMs(100);
    if (mode == CAMERA_FOCUS_AUTO)
        return;
    for (int attempt = 1; attempt <= FOCUS_ATTEMPTS; ++attempt) {
        SendControllerCommand(link, CMD_FOCUS_AUTO);
        WaitMs(100);
        SendControllerCommand(link, CMD_GET_FOCUS_MODE);
        WaitMs(100);
        const int answer = ReadControllerReply(link, PROP_PARAM1);
        WaitMs(5);
        if (attempt < FOCUS_ATTEMPTS && answer == CAMERA_FOCUS_AUTO)
            return;
    }
    notifier.MessageBox("Auto Focus Off", "OFF");
    notifier.Beep(WARNING_BEEP_HZ, WARNING_BEEP_MS);
}

}  // namespace

// ---- Video mode and bring-up ---------------------------------------------------------------

namespace {

constexpr int SWITCH_ON_SETTLE_MS = 500;

Status OpenAndSwitchOn(CameraLink& link)
{
    Status result = link.CameraOpen();
    if (result.Ok())
        link.CameraSetProperty(PROP_ENABLE, 1, 4);
    return result;
}

}  // namespace

CameraSwitchOn::CameraSwitchOn(CameraLink& link) : m_OpenResult(OpenAndSwitchOn(link)), m_Settle(SWITCH_ON_SETTLE_MS)
{
}

void SetVideoMode(CameraLink& link)
{
    link.CameraSetProperty(PROP_WIDTH, 640, 4);
    link.CameraSetProperty(PROP_HEIGHT, 480, 4);
    link.CameraSetProperty(PROP_WINDOW_WIDTH, 640, 4);
    link.CameraSetProperty(PROP_WINDOW_HEIGHT, 480, 4);
    link.CameraSetProperty(PROP_WINDOW_X, 0, 4);
    link.CameraSetProperty(PROP_WINDOW_Y, 0, 4);
    link.CameraSetProperty(PROP_FORMAT, FORMAT_BGR24, 4);
    link.CameraSetProperty(PROP_COMPRESS, 1, 4);
    link.CameraSetProperty(PROP_QUALITY, 75, 4);
    link.CameraSetProperty(PROP_STREAM, 1, 4);
}

void Init_Camera(StationContext& context)
{
    WaitMs(50);
    WaitForReady(context.link, context.notifier);
    ForceAutoFocus(context.link, context.notifier);
    ProgramLiveColor(context);
    ProgramPicture(context);
    context.status.m_FlashRedBase = FLASH_RED_BASE;
    context.status.m_FlashBlueBase = FLASH_BLUE_BASE;
    RestoreZoomPosition(context);
}

void ProgramLiveColor(StationContext& context)
{
    const StationContext& s = context;
    // The white balance is held first, so the gains and colour below act on a steady balance.
    SendControllerCommand(context.link, CMD_WHITE_MANUAL);
    WaitMs(200);
    if (s.settings.camera.m_AutoWhite == AUTO_WHITE_BALANCE) {
        SendControllerCommand(context.link, CMD_WHITE_AUTO);
        WaitMs(150);
        SetControllerParameter(context.link, PROP_PARAM1, s.settings.camera.m_ChromaLevel);
        SendControllerCommand(context.link, CMD_SET_COLOR);
    } else if (s.settings.camera.m_AutoWhite == MANUAL_WHITE_BALANCE) {
        // Settings are any 32-bit values; the parameter keeps the low 16 bits of the sum, so add
        // without signed overflow.
        const int red = static_cast<int>(static_cast<uint32_t>(s.settings.camera.m_RedPreviewOffset) +
                                         static_cast<uint32_t>(s.settings.camera.m_RedLockGain));
        const int blue = static_cast<int>(static_cast<uint32_t>(s.settings.camera.m_BluePreviewOffset) +
                                          static_cast<uint32_t>(s.settings.camera.m_BlueLockGain));
        // The red gain is sent twice.
        for (int i = 0; i < 2; ++i) {
            SetControllerParameter(context.link, PROP_PARAM1, red);
            WaitMs(100);
            SendControllerCommand(context.link, CMD_SET_RED);
            WaitMs(50);
        }
        SetControllerParameter(context.link, PROP_PARAM2, blue);
        WaitMs(100);
        SendControllerCommand(context.link, CMD_SET_BLUE);
        WaitMs(50);
        SetControllerParameter(context.link, PROP_PARAM1, s.settings.camera.m_ChromaLevel);
        WaitMs(50);
        SendControllerCommand(context.link, CMD_SET_COLOR);
        WaitMs(100);
    }
}

int ApertureCode(int level)
{
    const int levels = static_cast<int>(std::size(APERTURE_CODES));
    return APERTURE_CODES[level >= 0 && level < levels ? level : FALLBACK_APERTURE_LEVEL];
}

void ProgramPicture(StationContext& context)
{
    const StationContext& s = context;
    SetControllerParameter(context.link, PROP_PARAM1, s.settings.camera.m_Brightness);
    WaitMs(50);
    SendControllerCommand(context.link, CMD_SET_BRIGHTNESS);
    SetControllerParameter(context.link, PROP_PARAM1, s.settings.camera.m_Contrast);
    WaitMs(50);
    SendControllerCommand(context.link, CMD_SET_CONTRAST);
    context.status.m_ApertureCode = ApertureCode(s.settings.camera.m_Aperature);
    SetControllerParameter(context.link, PROP_PARAM1, context.status.m_ApertureCode);
    WaitMs(50);
    SendControllerCommand(context.link, CMD_SET_APERTURE);
}

void RestoreZoomPosition(StationContext& context)
{
    SetControllerParameter(context.link, PROP_PARAM1, context.settings.camera.m_ZoomPosition);
    WaitMs(100);
    SendControllerCommand(context.link, CMD_ZOOM_TO);
    WaitMs(100);
}

void ReadZoomPosition(StationContext& context)
{
    SetControllerParameter(context.link, PROP_PARAM1, 0);
    SendControllerCommand(context.link, CMD_GET_ZOOM);
    WaitMs(100);
    const int position = ReadControllerReply(context.link, PROP_PARAM1);
    context.settings.camera.m_ZoomAutoPosition = position;
    context.settings.camera.m_ZoomPosition = position;
}

// ---- Model detection -----------------------------------------------------------------------

void DetectCameraType(StationContext& context)
{
    StationContext& s = context;
    // The model is asked twice; the first answer is read and dropped, the second is the model code.
    SendControllerCommand(context.link, CMD_GET_MODEL);
    WaitMs(200);
    ReadControllerReply(context.link, PROP_PARAM1);
    WaitMs(50);
    SendControllerCommand(context.link, CMD_GET_MODEL);
    WaitMs(200);
    const int modelCode = ReadControllerReply(context.link, PROP_PARAM1);

    // The model code alone says what the camera is; a code no model lists gives type 0.
    s.status.m_CameraType = CameraModelOfCode(modelCode).type;
    s.status.m_CameraHasFlash = ModelCodeHasFlash(modelCode) ? 1 : 0;
    if (modelCode == ENHANCED_ZOOM_MODEL_CODE)
        context.notifier.MessageBox("Enhanced Zoom Camera detected, Install Enhanced Zoom Software",
                                    "Software Version Probelem");

    if (s.settings.capture.m_FlashCapture == 1)
        UpdateSubjectDistance(context);
    else
        s.status.m_SubjectDistance = "NA";
}

const char* CameraTypeName(int cameraType)
{
    return CameraModelOf(cameraType).name;
}
