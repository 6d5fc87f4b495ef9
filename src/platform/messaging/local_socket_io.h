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

// True when the process at the other end of `fd` runs as this process's effective user; its
// process id in *pid when asked (0 where the platform does not tell).
bool PeerIsSameUser(int fd, pid_t* pid = nullptr);

// Writes all `size` bytes to the non-blocking `fd`, waiting for room until `deadlineMs` (a
// deadline already passed means: only what fits at once). False on an error, a closed peer
// or the deadline.
bool WriteAllBy(int fd, const uint8_t* data, size_t size, int64_t deadlineMs);
