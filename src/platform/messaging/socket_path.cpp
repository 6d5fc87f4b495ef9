// The socket path rules and the private folder they create.
#include "platform/messaging/socket_path.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* SOCKET_NAME = "station.sock";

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
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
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
    if ((info.st_mode & 077) != 0) {
        *problem = folder + " is open to other users";
        return false;
    }
    return true;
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
        // No usable runtime folder: the fallback. When both fail, the fallback's problem is reported.
        std::string folder = settings.tempDir + "/orbel-vistrel-" + std::to_string(geteuid());
        std::string path = folder + "/" + SOCKET_NAME;
        if (FitsSocketAddress(path, &problem) && EnsurePrivateFolder(folder, &problem))
            return path;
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
    return StationSocketPath(settings, error);
}
