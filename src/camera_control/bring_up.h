// Camera bring-up after the link is open: video mode, readiness and auto-focus waits, the live
// colour and picture settings, the zoom restore and read-back, and the model detection that sets
// m_CameraType. Everything runs on the user-interface thread and blocks it for its waits (at
// start-up the waits paint the window: clock.h's wait filler).
#pragma once

#include "platform/clock.h"
#include "platform/result.h"
#include "station/station_context.h"

class CameraLink;

// The first step of the bring-up: the link opened and the camera switched on, which then needs
// 500 ms before its video mode is set. The pause starts here, so the station may take this step
// early and build its window meanwhile.
class CameraSwitchOn {
public:
    explicit CameraSwitchOn(CameraLink& link);
    // CameraOpen's result: Ok when the link is open (and the camera switched on).
    const Status& OpenResult() const { return m_OpenResult; }
    // Waits what is left of the pause after switching on.
    void WaitSettled() { m_Settle.Finish(); }

private:
    Status m_OpenResult;
    ProtocolPause m_Settle;
};

// 640 by 480 compressed streaming at quality 75 into 24-bit frames; streaming is on afterwards.
void SetVideoMode(CameraLink& link);

// Readiness wait, forced auto focus, live colour, picture, zoom restore. Never fails: a camera that
// never reports ready or never enters auto focus is reported to the operator and start-up goes on.
void Init_Camera(StationContext& context);

// Live white balance and colour (also used when live video resumes after a capture).
void ProgramLiveColor(StationContext& context);

// Brightness, contrast and aperture.
void ProgramPicture(StationContext& context);

// The aperture code ProgramPicture sends for an aperture level (0..5); a level without a code is
// sent as the level the settings store gives an out-of-range value.
int ApertureCode(int level);

// Zooms to m_ZoomPosition.
void RestoreZoomPosition(StationContext& context);

// Reads the camera's zoom position into m_ZoomAutoPosition and m_ZoomPosition (0 when the read
// fails).
void ReadZoomPosition(StationContext& context);

// Sets m_CameraType from the camera's model code (0 for an unsupported camera) and refreshes the
// subject distance read-out.
void DetectCameraType(StationContext& context);

// The model name shown for a camera type: "Other" for 0 and every type without a name.
const char* CameraTypeName(int cameraType);
