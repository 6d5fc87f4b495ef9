// JPEG, BMP and clipboard delivery of the still.
#include "capture/still_output.h"

#include <cstring>
#include <filesystem>

#include "capture/file_naming.h"
#include "capture/still_processing.h"
#include "platform/default_paths.h"
#include "platform/imaging/imaging_display.h"
#include "platform/imaging/imaging_file.h"
#include "station/station_constants.h"

namespace {

// Creates the default pictures folder when `fileName` is to go there and it is missing (a new
// account has no ~/Pictures until something makes it). Other folders are the administrator's or
// the operator's choice and are never made up.
void CreateDefaultFolderFor(const std::string& fileName)
{
    namespace fs = std::filesystem;
    const std::string folder = DefaultPicturesFolder();
    // Both as folders ending with one separator, so "/x/Pictures" and "/x/Pictures//" match.
    auto asFolder = [](const fs::path& p) { return p.lexically_normal() / ""; };
    if (folder.empty() || asFolder(fs::path(fileName).parent_path()) != asFolder(folder))
        return;
    std::error_code error;
    fs::create_directories(folder, error);  // a failure shows as the write's own error
}

// The outcome of an imaging call's return code (positive: done; otherwise an IMAGE_* failure),
// with `message` when it failed.
Status StatusOfImageCode(int code, std::string message)
{
    if (code > 0)
        return Success();
    switch (code) {
    case IMAGE_NO_MEMORY: return Failure(Cause::NoMemory, std::move(message));
    case IMAGE_FILE_ERROR: return Failure(Cause::Io, std::move(message));
    case IMAGE_NO_CLIPBOARD: return Failure(Cause::Unsupported, std::move(message));
    default: return Failure(Cause::BadArgument, std::move(message));
    }
}

// Tells the operator why the still did not reach its place (the failure's own text); passes the
// outcome on.
Status Told(Status outcome, Notifier& notifier)
{
    if (!outcome.Ok())
        notifier.MessageBox(outcome.message, APPLICATION_NAME);
    return outcome;
}

// Writes the still as a file of `captureType` (1 or 2); the operator is told when it fails.
Status WriteStill(const StillContext& s, Notifier& notifier, const std::string& fileName, int captureType)
{
    const bool jpeg = captureType == CAPTURE_JPG;
    int error = 0;
    const int result = ImageWriteFile(fileName, s.still.m_StillBitmap, jpeg ? FILE_FORMAT_JPEG : FILE_FORMAT_BMP, 24,
                                      jpeg ? s.capture.m_CompressionFactor : 0, &error);
    if (result > 0)
        return Success();
    return Told(StatusOfImageCode(result, FileSaveErrorText(captureType, fileName, error)), notifier);
}

}  // namespace

std::string DeliveryStatusText(const std::string& deliveredTo, bool clientTold)
{
    std::string text = deliveredTo.empty() ? "Still copied to the clipboard" : "Still saved to " + deliveredTo;
    text += clientTold ? "; the badge application was told." : "; no badge application is registered.";
    return text;
}

std::string FileSaveErrorText(int captureType, const std::string& fileName, int errorNumber)
{
    std::string text = captureType == CAPTURE_BMP ? BMP_SAVE_ERROR_TEXT : JPG_SAVE_ERROR_TEXT;
    text += "\n" + fileName;
    if (errorNumber != 0)
        text += "\n" + std::string(std::strerror(errorNumber));
    return text;
}

Status OutputStill(const StillContext& s, Notifier& notifier, StillOutputHost& host, std::string* deliveredTo)
{
    const int type = s.capture.m_CaptureType;
    Status result;
    std::string fileName;
    if (type == CAPTURE_JPG || type == CAPTURE_BMP) {
        bool write = true;
        if (s.capture.m_SaveFileType == 1) {
            std::string name;
            write = host.AskFileName(s.capture.m_Path, type, &name);
            if (write) {
                s.still.m_UserFileName = UserStillFileName("", name, type);
                fileName = UserStillFileName(s.capture.m_Path, name, type);
            }
        } else {
            fileName = type == CAPTURE_JPG ? s.capture.m_JpgFileName : BmpFileName(s.capture.m_JpgFileName);
        }
        if (write) {
            CreateDefaultFolderFor(fileName);
            result = WriteStill(s, notifier, fileName, type);
        } else {
            result = Told(Failure(Cause::Cancelled, STILL_NOT_SAVED_TEXT), notifier);
        }
    } else {
        const int copied = ImageCopyToClipboard(s.still.m_StillBitmap);
        result = Told(StatusOfImageCode(copied, CLIPBOARD_ERROR_TEXT), notifier);
    }
    FreeStill(s);
    if (result.Ok() && deliveredTo != nullptr)
        *deliveredTo = fileName;
    return result;
}

Status OutputStillTo(const StillContext& s, Notifier& notifier, const std::string& fileName, int captureType)
{
    Status result = WriteStill(s, notifier, fileName, captureType == CAPTURE_BMP ? CAPTURE_BMP : CAPTURE_JPG);
    FreeStill(s);
    return result;
}
