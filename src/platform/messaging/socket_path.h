// Where the station's socket lives. The path is private to the user: a 0700 folder under
// $XDG_RUNTIME_DIR, else under /tmp, unless ORBEL_VISTREL_SOCKET names the socket directly.
#pragma once

#include <cstddef>
#include <string>

// The inputs of the path rules, kept apart from the environment so they can be varied.
struct SocketPathSettings {
    std::string overridePath;      // ORBEL_VISTREL_SOCKET; used as given when not empty
    std::string runtimeDir;        // XDG_RUNTIME_DIR; ignored when empty or not absolute
    std::string tempDir = "/tmp";  // parent of the fallback folder orbel-vistrel-<uid>
};

// The socket path by these rules, in order:
//  1. overridePath when set (its folder is the caller's business);
//  2. runtimeDir/orbel-vistrel/station.sock, when that folder exists or can be created and is a
//     real folder (no symbolic link) owned by this user with no access for group or others;
//  3. tempDir/orbel-vistrel-<uid>/station.sock under the same conditions.
// A folder this function creates gets mode 0700. Returns "" and sets *error (when given) when no
// rule yields a usable path, e.g. a fallback folder that exists but belongs to someone else or
// is open to others, or a path too long for a local socket address.
std::string StationSocketPath(const SocketPathSettings& settings, std::string* error = nullptr);

// The same with ORBEL_VISTREL_SOCKET and XDG_RUNTIME_DIR read from the environment.
std::string StationSocketPath(std::string* error = nullptr);

// The longest path a local socket address holds (without its terminating zero).
constexpr size_t MAX_SOCKET_PATH_BYTES = 107;
