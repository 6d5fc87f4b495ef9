// File places on Windows.
#include "platform/default_paths.h"

std::string DefaultPicturesFolder()
{
    return "C:\\";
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
