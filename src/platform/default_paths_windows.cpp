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

const char* PathSeparators()
{
    return "\\/";
}
