// File naming rules for stills.
#include "capture/file_naming.h"

#include "platform/default_paths.h"

namespace {

// Both extensions that UserStillFileName can append are four bytes long, so a base name of up to
// 255 - 4 = 251 bytes is accepted.
constexpr int EXTENSION_BYTES = 4;  // ".JPG" or ".BMP"

}  // namespace

const char* FileTypeText(int captureType)
{
    switch (captureType) {
    case CAPTURE_CLIPBOARD:
        return "Clipboard";
    case CAPTURE_JPG:
        return "JPG";
    case CAPTURE_BMP:
        return "BMP";
    default:
        return "Undefined";
    }
}

std::string WithoutExtension(const std::string& path)
{
    const size_t lastSeparator = path.find_last_of(PathSeparators());
    const size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const size_t dot = path.rfind('.');
    // The dot was searched for in the whole path, so one in front of nameStart belongs to a
    // folder. In "/stills.old/photo" the dot is at 7 and the name starts at 12, so the path is
    // returned whole.
    if (dot == std::string::npos || dot < nameStart)
        return path;
    return path.substr(0, dot);
}

std::string BmpFileName(const std::string& fixedName)
{
    return WithoutExtension(fixedName) + ".BMP";
}

FileNameCheck CheckOperatorFileName(const std::string& typed, std::string* name)
{
    if (typed.empty())
        return FileNameCheck::Empty;
    if (typed.find_first_of("/\\") != std::string::npos || typed.find("..") != std::string::npos)
        return FileNameCheck::Refused;
    // Plain char may be signed. Without the cast, the bytes of a non-ASCII UTF-8 letter would be
    // negative, count as below 0x20 and get the name refused.
    for (const char c : typed)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return FileNameCheck::Refused;
    // Only the last extension goes, and it does not choose the format: "badge.v2.bmp" becomes
    // "badge.v2", and ".jpg" leaves nothing and is refused.
    const size_t dot = typed.rfind('.');
    const std::string base = dot == std::string::npos ? typed : typed.substr(0, dot);
    if (base.empty() || base.size() + EXTENSION_BYTES > static_cast<size_t>(MAX_FILE_NAME_BYTES))
        return FileNameCheck::Refused;
    if (name != nullptr)
        *name = base;
    return FileNameCheck::Accepted;
}

std::string UserStillFileName(const std::string& folder, const std::string& name, int captureType)
{
    return folder + name + (captureType == CAPTURE_BMP ? ".BMP" : ".JPG");
}

std::string FolderSetting(const std::string& chosenFolder)
{
    // The set serves two purposes: any of its characters counts as an ending separator, and its
    // first one is the one appended.
    const char* separators = PathSeparators();
    if (chosenFolder.empty() || std::string(separators).find(chosenFolder.back()) != std::string::npos)
        return chosenFolder;
    return chosenFolder + separators[0];
}
