// A stand-in for code planted where the station looks for its face detector module: the moment
// the dynamic loader maps it, it leaves a mark, the file named by $ORBEL_TEST_PLANTED_MARK. A
// test that finds no mark knows the planted code never ran.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveTheMark()
{
    const char* mark = std::getenv("ORBEL_TEST_PLANTED_MARK");
    if (mark == nullptr)
        return;
    const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}

}  // namespace
