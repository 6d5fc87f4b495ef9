// The version the build passes in (src/station/CMakeLists.txt).
#include "station/station_version.h"

#ifndef ORBEL_VERSION
#error "ORBEL_VERSION is set by the build from the project's version"
#endif

const char* StationVersion()
{
    return ORBEL_VERSION;
}
