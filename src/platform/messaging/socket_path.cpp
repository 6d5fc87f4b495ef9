// The socket path rules and the private folder they create.
#include "platform/messaging/socket_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* SOCKET_NAME = "station.sock";

// Checks that `folder` exists as a folder of this user without any of the permission bits
// `forbidden`. With `followLink` false a symbolic link counts as foreign (lstat).
bool IsOwnFolder(const std::string& folder, bool followLink, mode_t forbidden, std::string* problem)
{
    struct stat info {};
    if ((followLink ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info)) != 0) {
        *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *problem = folder + " exists and is not a folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        *problem = folder + " belongs to another user";
        return false;
    }
    if ((info.st_mode & forbidden) != 0) {
        *problem = folder + " is open to other users";
        return false;
    }
    return true;
}

// Makes sure `folder` is a private folder of this user: creates it with mode 0700 when it does
// not exist, else checks that it is a real folder (lstat: a symbolic link counts as foreign),
// owned by this user and closed to group and others. An existing folder is never repaired: one
// that is open to others may already have been used by them.
bool EnsurePrivateFolder(const std::string& folder, std::string* problem)
{
    if (mkdir(folder.c_str(), 0700) == 0) {
        // mkdir applies the umask; 0700 must hold whatever the umask is.
        if (chmod(folder.c_str(), 0700) != 0) {
            *problem = folder + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (errno != EEXIST) {
        *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    return IsOwnFolder(folder, false, 077, problem);
}

// The user's ~/.cache: created 0700 when missing; else it must be a folder of this user that
// others cannot write to (a link to one is fine: the user put it there).
bool EnsureUserCacheFolder(const std::string& folder, std::string* problem)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    return IsOwnFolder(folder, true, 022, problem);
}

bool FitsSocketAddress(const std::string& path, std::string* problem)
{
    if (path.size() <= MAX_SOCKET_PATH_BYTES)
        return true;
    *problem = path + " is too long for a local socket";
    return false;
}

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string StationSocketPath(const SocketPathSettings& settings, std::string* error)
{
    std::string problem;
    if (!settings.overridePath.empty()) {
        if (FitsSocketAddress(settings.overridePath, &problem))
            return settings.overridePath;
    } else {
        if (!settings.runtimeDir.empty() && settings.runtimeDir.front() == '/') {
            std::string folder = settings.runtimeDir + "/orbel-vistrel";
            std::string path = folder + "/" + SOCKET_NAME;
            if (FitsSocketAddress(path, &problem) && EnsurePrivateFolder(folder, &problem))
                return path;
        }
        // No usable runtime folder: the fallback in the user's home. When both fail, the
        // fallback's problem is reported.
        if (settings.homeDir.empty() || settings.homeDir.front() != '/') {
            problem = "no runtime folder and no home folder for the station's socket";
        } else {
            std::string cache = settings.homeDir + "/.cache";
            std::string folder = cache + "/orbel-vistrel";
            std::string path = folder + "/" + SOCKET_NAME;
            if (FitsSocketAddress(path, &problem) && EnsureUserCacheFolder(cache, &problem) &&
                EnsurePrivateFolder(folder, &problem))
                return path;
        }
    }
    if (error)
        *error = problem;
    return "";
}

std::string StationSocketPath(std::string* error)
{
    SocketPathSettings settings;
    settings.overridePath = EnvOrEmpty("ORBEL_VISTREL_SOCKET");
    settings.runtimeDir = EnvOrEmpty("XDG_RUNTIME_DIR");
    settings.homeDir = EnvOrEmpty("HOME");
    if (settings.homeDir.empty())
        if (const passwd* user = getpwuid(geteuid()); user != nullptr && user->pw_dir != nullptr)
            settings.homeDir = user->pw_dir;
    return StationSocketPath(settings, error);
}
