// The descriptor limit, read and raised with getrlimit and setrlimit.
#include "platform/messaging/descriptor_budget.h"

#include <sys/resource.h>

#include <climits>

namespace {

// Clamps before converting, because RLIM_INFINITY cast straight to long could turn negative and
// lose every comparison below.
long AsLong(rlim_t value)
{
    return value == RLIM_INFINITY || value > static_cast<rlim_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(value);
}

}  // namespace

long RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const long hard = AsLong(limit.rlim_max);
    const long wanted = hard < DESCRIPTORS_WANTED ? hard : DESCRIPTORS_WANTED;
    // Only ever raises: soft 256 under hard 4096 becomes 1024, while soft 2048 stays.
    if (AsLong(limit.rlim_cur) < wanted) {
        limit.rlim_cur = static_cast<rlim_t>(wanted);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return AsLong(limit.rlim_cur);
}

bool LeavesDescriptorReserve(int fd)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // With a soft limit of 1024, fd 959 leaves 64 and passes; fd 960 leaves 63 and fails.
    return AsLong(limit.rlim_cur) - fd - 1 >= DESCRIPTOR_RESERVE;
}
