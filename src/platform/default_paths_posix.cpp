// File places on POSIX systems.
#include "platform/default_paths.h"

#include <cstdlib>

std::string DefaultPicturesFolder()
{
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir != nullptr && *dir == '/')
        return std::string(dir) + "/";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/Pictures/";
}

std::string DefaultStillFileName()
{
    return "Orbel Vistrel.JPG";
}

const char* PathSeparators()
{
    return "/";
}
