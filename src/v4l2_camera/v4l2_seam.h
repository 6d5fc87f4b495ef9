// The thin seam through which the V4L2 camera reaches the kernel: open, ioctl, mmap, munmap,
// poll and close with the system calls' own meanings and results (-1 and errno on failure).
// SystemV4l2Seam() is the real one; tests put a fake device behind it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class V4l2Seam {
public:
    virtual ~V4l2Seam() = default;
    // The device files that may be video devices (/dev/video*), sorted.
    virtual std::vector<std::string> ListDevices() = 0;
    // True when `path` names a character device; false with errno set (ENODEV when it names
    // something else).
    virtual bool IsCharDevice(const std::string& path) = 0;
    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* Mmap(size_t length, int fd, long offset) = 0;  // MAP_FAILED on failure
    virtual int Munmap(void* address, size_t length) = 0;
    // Waits up to `timeoutMs` for a frame to be ready on `fd` (POLLIN): > 0 ready, 0 timed
    // out, -1 failed (or the device reported an error).
    virtual int PollIn(int fd, int timeoutMs) = 0;
    virtual int Close(int fd) = 0;
};

// The kernel itself.
V4l2Seam& SystemV4l2Seam();
