// The seam's real implementation: the system calls, retried on EINTR.
#include "v4l2_camera/v4l2_seam.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// Passes each device operation to the kernel and reports failure as the system calls do, through
// the return value and errno, which callers turn into messages. Open, control and poll calls
// repeat when a signal interrupts them, so callers do not see EINTR from these. It holds no state;
// descriptors and mappings belong to the caller.
class SystemSeam : public V4l2Seam {
public:
    std::vector<std::string> ListDevices() override
    {
        std::vector<std::string> paths;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("video", 0) == 0)
                paths.push_back(entry.path().string());
        }
        // Directory order is unspecified; sorting by text makes it repeatable, with video10 ahead
        // of video2.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    bool IsCharDevice(const std::string& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return false;
        if (!S_ISCHR(st.st_mode)) {
            // A successful stat sets no errno, so this supplies the reason V4l2Device::Open tests
            // for.
            errno = ENODEV;
            return false;
        }
        return true;
    }
    int Open(const std::string& path, int flags) override
    {
        int fd;
        do {
            fd = ::open(path.c_str(), flags | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        int r;
        do {
            r = ::ioctl(fd, request, arg);
        } while (r < 0 && errno == EINTR);
        return r;
    }
    void* Mmap(size_t length, int fd, long offset) override
    {
        return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    int Munmap(void* address, size_t length) override { return ::munmap(address, length); }
    int PollIn(int fd, int timeoutMs) override
    {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        // poll counts a descriptor in error as ready. Without POLLIN there is nothing to dequeue,
        // so it becomes a failure; with it, the pending frame can still be read.
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0)
            return -1;
        return r;
    }
    int Close(int fd) override { return ::close(fd); }
};

}  // namespace

V4l2Seam& SystemV4l2Seam()
{
    static SystemSeam seam;
    return seam;
}
