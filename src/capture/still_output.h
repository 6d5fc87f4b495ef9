// Delivering the finished still: a JPEG or BMP file under the fixed name or a name the operator
// types for each still, or the clipboard. The still is freed in every case.
#pragma once

#include <string>

#include "platform/dialog_controls.h"
#include "platform/result.h"
#include "capture/still_processing.h"

// What delivery needs of the window system: the "Enter file Name" dialog.
class StillOutputHost {
public:
    virtual ~StillOutputHost() = default;
    // Runs the dialog with the folder and the capture type (1 JPG, 2 BMP). True with the name
    // (checked, without extension) on OK; false on Cancel. The dialog asks before it takes a
    // name whose file exists (EnterFileName::OnOK).
    virtual bool AskFileName(const std::string& folder, int captureType, std::string* name) = 0;
};

// Message box texts of a still that did not reach its place. A failed write shows its first line
// followed by the file's path and the system's reason, one per line (FileSaveErrorText).
constexpr const char* JPG_SAVE_ERROR_TEXT = "Error in JPG file save";
constexpr const char* BMP_SAVE_ERROR_TEXT = "Error in BMP file save";
constexpr const char* CLIPBOARD_ERROR_TEXT = "Error in copy to the clipboard";
constexpr const char* STILL_NOT_SAVED_TEXT = "The still was not saved";

// Status line texts (MainWindowHost::ShowStatus) after a still: where it went and whether a
// badge application was told, or that it went nowhere.
std::string DeliveryStatusText(const std::string& deliveredTo, bool clientTold);
constexpr const char* STILL_NOT_SAVED_STATUS = "The still was not saved.";
constexpr const char* STILL_DISCARDED_STATUS = "The still was discarded.";

// "Error in JPG file save" (captureType 1) or "Error in BMP file save" (2), then the path and
// the system's text for `errorNumber` (an errno value: "Permission denied"), each on a line.
std::string FileSaveErrorText(int captureType, const std::string& fileName, int errorNumber);

// Delivers m_StillBitmap by m_CaptureType (1 JPG, 2 BMP, anything else the clipboard) and the
// naming settings, tells the operator when the still did not reach its place (a failed write or
// clipboard copy, a cancelled name dialog), and frees the still. Success when the still is in
// place; otherwise Cancelled (the name dialog was cancelled), Io (the file could not be written),
// NoMemory, Unsupported (no clipboard) or BadArgument (no still), with the text the operator was
// shown. When the still is in place, *deliveredTo (when given) is the file written, or "" for the
// clipboard.
// The default pictures folder (the settings' default place) is created when it is missing;
// any other folder must exist.
Status OutputStill(const StillContext& state, Notifier& notifier, StillOutputHost& host,
                   std::string* deliveredTo = nullptr);

// Delivers m_StillBitmap to exactly `fileName` as a JPG (captureType 1) or BMP (2) file, with the
// same error message and outcome, and frees the still. For a destination chosen outside the
// settings.
Status OutputStillTo(const StillContext& state, Notifier& notifier, const std::string& fileName, int captureType);
