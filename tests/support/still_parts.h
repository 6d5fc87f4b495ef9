// The still's context over a test's own station parts, for tests and benchmarks of the still's
// processing and output.
#pragma once

#include "capture/still_processing.h"
#include "support/station_parts.h"

inline StillContext StillOf(StationParts& parts)
{
    return {parts.window, parts.settings.camera, parts.status, parts.settings.capture, parts.still};
}
