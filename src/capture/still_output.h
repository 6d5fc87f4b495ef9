// Delivering the finished still: a JPEG or BMP file under the fixed name or a name the operator
// types for each still, or the clipboard. The still is freed in every case.
#pragma once

#include <string>

#include "platform/dialog_controls.h"
#include "station/station_state.h"

// What delivery needs of the window system: the "Enter file Name" dialog.
class StillOutputHost {
public:
    virtual ~StillOutputHost() = default;
    // Runs the dialog with the folder and the capture type (1 JPG, 2 BMP). True with the name
    // (checked, without extension) on OK; false on Cancel.
    virtual bool AskFileName(const std::string& folder, int captureType, std::string* name) = 0;
};

// Message box texts of a failed write.
constexpr const char* JPG_SAVE_ERROR_TEXT = "Error in JPG file save";
constexpr const char* BMP_SAVE_ERROR_TEXT = "Error in BMP file save";

// Delivers m_StillBitmap by m_CaptureType (1 JPG, 2 BMP, anything else the clipboard) and the
// naming settings, tells the operator about a failed write, and frees the still. Returns the
// result of the write or of the clipboard copy (0 when the name dialog was cancelled).
int OutputStill(StationState& state, Notifier& notifier, StillOutputHost& host);

// Delivers m_StillBitmap to exactly `fileName` as a JPG (captureType 1) or BMP (2) file, with the
// same error message, and frees the still. For a destination chosen outside the settings.
int OutputStillTo(StationState& state, Notifier& notifier, const std::string& fileName, int captureType);
