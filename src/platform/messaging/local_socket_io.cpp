// POSIX local socket helpers (Linux and the BSDs).
#include "platform/messaging/local_socket_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int RemainingMs(int64_t deadlineMs)
{
    int64_t left = deadlineMs - MonotonicMs();
    if (left <= 0)
        return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

int ConnectLocalSocket(const std::string& path, int64_t deadlineMs, int* errorNumber)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since the copy below also needs room for the
    // terminating zero.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *errorNumber = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *errorNumber = errno;
        return -1;
    }
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        // Saved at once, because close() below may overwrite errno.
        int failure = errno;
        if (failure == EINTR)
            continue;
        // EAGAIN: the listener's queue is full; it drains as the station accepts.
        if (failure == EAGAIN && RemainingMs(deadlineMs) > 0) {
            // With no descriptors, poll is a plain 10 ms sleep, so the wait can overrun the
            // deadline by about that much.
            poll(nullptr, 0, 10);
            continue;
        }
        close(fd);
        *errorNumber = failure;
        return -1;
    }
}

PeerCredentials ReadPeerCredentials(int fd)
{
    // `known` stays false until the last step, so each early return gives a peer that
    // IsTrustedPeer refuses, even when the trusted user is 0, the default uid.
    PeerCredentials peer;
#if defined(__linux__)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return peer;
    peer.uid = credentials.uid;
    peer.pid = credentials.pid;
#else
    gid_t gid = 0;
    if (getpeereid(fd, &peer.uid, &gid) != 0)
        return peer;
#endif
    peer.known = true;
    return peer;
}

bool WriteAllBy(int fd, const uint8_t* data, size_t size, int64_t deadlineMs)
{
    size_t written = 0;
    while (written < size) {
        // May take only part of the data, so the loop continues from `written`. MSG_NOSIGNAL makes
        // a closed peer an EPIPE error instead of a signal that would end the process.
        ssize_t n = send(fd, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline is looked at only when the socket buffer is full, so data that fits is
            // written even after it has passed. When this returns false, part of the data may
            // already be sent, leaving the stream in the middle of a message.
            int left = RemainingMs(deadlineMs);
            if (left == 0)
                return false;
            pollfd waitFor{fd, POLLOUT, 0};
            // A timeout or a signal is no failure here: the loop tries send once more, and the
            // check above then ends it if no time is left.
            if (poll(&waitFor, 1, left) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}
