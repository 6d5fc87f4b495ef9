// File places on POSIX systems.
#include "platform/default_paths.h"

#include <cstdlib>

#include "platform/registry.h"

std::string DefaultPicturesFolder()
{
    // Only an absolute path counts: "/data/pics" gives "/data/pics/", while an empty or relative
    // value falls through to HOME.
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir != nullptr && *dir == '/')
        return std::string(dir) + "/";
    const char* home = std::getenv("HOME");
    // Without HOME the result is "/Pictures/", still absolute and ending with the separator that
    // callers rely on to append a file name.
    return std::string(home != nullptr ? home : "") + "/Pictures/";
}

std::string DefaultStillFileName()
{
    return "Orbel Vistrel.JPG";
}

std::string SettingsPlaceText()
{
    return "The settings (the key HKEY_CURRENT_USER\\Software\\Orbel Tandor) are a REGEDIT4 text\n"
           "file: --registry=FILE, else $ORBEL_VISTREL_REGISTRY, else\n"
           "$XDG_CONFIG_HOME/orbel-tandor/registry.reg (~/.config/orbel-tandor/registry.reg\n"
           "without XDG_CONFIG_HOME). For this run: " +
           RegistryFilePath() + "\n";
}

const char* PathSeparators()
{
    return "/";
}
