// The station's open-file descriptors: the limit raised at start-up, the least the station starts
// with, and the reserve that client connections never take, so that Qt, the display connection,
// GLib and the camera always find descriptors however many clients connect.
#pragma once

// The soft limit the start-up raises to, when the hard limit allows: far more than the station
// needs, and the usual soft limit on Linux.
constexpr long DESCRIPTORS_WANTED = 1024;

// Free descriptors that accepting a client connection must leave: Qt and the libraries under it
// open descriptors at any time (the display connection's shared memory and passed descriptors,
// font files, dialogs, the still's file), and some of them hang or end the process when none is
// left.
constexpr int DESCRIPTOR_RESERVE = 64;

// The least soft limit the station starts with: its own steady use (some 40 descriptors on a
// display), the reserve above, and a full house of client connections (StationServer's
// MAX_CONNECTIONS).
constexpr long DESCRIPTORS_TO_START = 128;

// Raises the soft limit on open descriptors to DESCRIPTORS_WANTED, or to the hard limit when that
// is lower; a higher soft limit stays. Returns the soft limit in force afterwards (LONG_MAX when
// unlimited).
long RaiseDescriptorLimit();

// True when descriptor `fd`, just opened, leaves at least DESCRIPTOR_RESERVE descriptors free
// under the soft limit now in force. Descriptors are handed out lowest first, so every number
// below `fd` is in use and at most limit - fd - 1 are free.
bool LeavesDescriptorReserve(int fd);
