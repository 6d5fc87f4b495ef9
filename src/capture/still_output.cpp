// JPEG, BMP and clipboard delivery of the still.
#include "capture/still_output.h"

#include "capture/file_naming.h"
#include "capture/still_processing.h"
#include "platform/imaging/imaging_display.h"
#include "platform/imaging/imaging_file.h"
#include "station/station_constants.h"

namespace {

// Writes the still as a file of `captureType` (1 or 2); the operator is told when it fails.
int WriteStill(StationState& s, Notifier& notifier, const std::string& fileName, int captureType)
{
    const bool jpeg = captureType == CAPTURE_JPG;
    const int result = ImageWriteFile(fileName, s.m_StillBitmap, jpeg ? FILE_FORMAT_JPEG : FILE_FORMAT_BMP, 24,
                                      jpeg ? s.m_CompressionFactor : 0);
    if (result < 1)
        notifier.MessageBox(jpeg ? JPG_SAVE_ERROR_TEXT : BMP_SAVE_ERROR_TEXT, APPLICATION_NAME);
    return result;
}

}  // namespace

int OutputStill(StationState& s, Notifier& notifier, StillOutputHost& host)
{
    const int type = s.m_CaptureType;
    int result = 0;
    if (type == CAPTURE_JPG || type == CAPTURE_BMP) {
        std::string fileName;
        bool write = true;
        if (s.m_SaveFileType == 1) {
            std::string name;
            write = host.AskFileName(s.m_Path, type, &name);
            if (write) {
                s.m_UserFileName = name + (type == CAPTURE_JPG ? ".JPG" : ".BMP");
                fileName = s.m_Path + s.m_UserFileName;
            }
        } else {
            fileName = type == CAPTURE_JPG ? s.m_JpgFileName : BmpFileName(s.m_JpgFileName);
        }
        if (write)
            result = WriteStill(s, notifier, fileName, type);
        else
            notifier.MessageBox(STILL_NOT_SAVED_TEXT, APPLICATION_NAME);
    } else {
        result = ImageCopyToClipboard(s.m_StillBitmap);
        if (result < 1)
            notifier.MessageBox(CLIPBOARD_ERROR_TEXT, APPLICATION_NAME);
    }
    FreeStill(s);
    return result;
}

int OutputStillTo(StationState& s, Notifier& notifier, const std::string& fileName, int captureType)
{
    const int result = WriteStill(s, notifier, fileName, captureType == CAPTURE_BMP ? CAPTURE_BMP : CAPTURE_JPG);
    FreeStill(s);
    return result;
}
