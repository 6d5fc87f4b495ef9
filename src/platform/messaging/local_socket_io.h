// Small POSIX helpers for the station's local stream sockets: monotonic time, connecting with a
// deadline, peer credentials, and writing with a deadline. Internal to client_messaging; all
// descriptors here are non-blocking, and writes never raise SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

// Milliseconds on the steady clock. Socket waits bound real time spent on a real peer, so they
// use this rather than the station's (possibly virtual) Clock.
int64_t MonotonicMs();

// Milliseconds left until `deadlineMs` (0 when passed), clamped to what poll() takes.
int RemainingMs(int64_t deadlineMs);

// A non-blocking, close-on-exec local stream socket connected to `path`, or -1 with *errorNumber
// set (ENOENT or ECONNREFUSED mean nobody listens there). A full listen queue is retried until
// `deadlineMs`.
int ConnectLocalSocket(const std::string& path, int64_t deadlineMs, int* errorNumber);

// Who is at the other end of a connected local socket, as the kernel recorded it when the
// connection was made (by the connecting process, or by the listening one).
struct PeerCredentials {
    bool known = false;  // false when the platform could not tell
    uid_t uid = 0;
    pid_t pid = 0;  // 0 where the platform does not tell
};
PeerCredentials ReadPeerCredentials(int fd);

// True when the peer's credentials are known and it runs as `trustedUser`.
inline bool IsTrustedPeer(const PeerCredentials& peer, uid_t trustedUser)
{
    return peer.known && peer.uid == trustedUser;
}

// Writes all `size` bytes to the non-blocking `fd`, waiting for room until `deadlineMs` (a
// deadline already passed means: only what fits at once). False on an error, a closed peer
// or the deadline.
bool WriteAllBy(int fd, const uint8_t* data, size_t size, int64_t deadlineMs);
