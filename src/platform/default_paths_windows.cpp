// File places on Windows.
#include "platform/default_paths.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

std::string Utf8(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

std::string DefaultPicturesFolder()
{
    // The user's Pictures folder, wherever the user or an administrator has moved it; the drive's
    // root only when the system names none.
    std::string folder;
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
        folder = Utf8(path);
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
