// File places on Windows.
#include "platform/default_paths.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "wide_text_windows.h"  // the folder's own, not exposed

std::string DefaultPicturesFolder()
{
    // The user's Pictures folder, wherever the user or an administrator has moved it; the drive's
    // root only when the system names none.
    std::string folder;
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        folder = Utf8FromWide(path);
    CoTaskMemFree(path);
    if (folder.empty())
        return "C:\\";
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

std::string DefaultStillFileName()
{
    return "Orbel Vistrel";
}

std::string SettingsPlaceText()
{
    return "The settings are the registry key HKEY_CURRENT_USER\\Software\\Orbel Tandor.\n";
}

const char* PathSeparators()
{
    return "\\/";
}
