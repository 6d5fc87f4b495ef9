// File places on Windows.
#include "platform/default_paths.h"

std::string DefaultPicturesFolder()
{
    return "C:\\";
}

const char* PathSeparators()
{
    return "\\/";
}
