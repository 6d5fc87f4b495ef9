// Whole-file replacement through a temporary file and rename(2).
#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

#include "whole_file_names.h"  // the folder's own, not exposed

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Differs between calls and processes.
uint64_t SuffixSeed()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
           (static_cast<uint64_t>(getpid()) << 32);
}

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReplaceFileWhole(const std::string& path, std::string_view bytes, FileMode mode, int* errorNumber,
                      void (*beforeRename)())
{
    auto fail = [errorNumber](int number) {
        if (errorNumber != nullptr)
            *errorNumber = number;
        return false;
    };
    if (path.empty() || path.back() == '/')
        return fail(EINVAL);
    const mode_t createMode = mode == FileMode::OwnerOnly ? 0600 : 0666;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = FolderOf(path) + "/" + TempPrefix(BaseNameOf(path)) + TempSuffix(SuffixSeed());
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    // Held until the file is renamed or removed: a starting station's clean-up leaves a locked
    // temporary file alone, as its writer is still alive.
    flock(fd, LOCK_EX);
    if (mode == FileMode::OwnerOnly)
        fchmod(fd, 0600);

    int failure = 0;
    if (!WriteAll(fd, bytes) || fsync(fd) != 0)
        failure = errno;
    if (failure == 0 && beforeRename != nullptr)
        beforeRename();
    // Renamed while still open and locked, so no clean-up can take it in between. Once synced,
    // the data is on disk; closing cannot lose it.
    if (failure == 0 && rename(temp.c_str(), path.c_str()) != 0)
        failure = errno;
    close(fd);
    if (failure != 0) {
        unlink(temp.c_str());
        return fail(failure);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

int RemoveLeftoverTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = TempPrefix(BaseNameOf(path));
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, prefix))
            continue;
        const std::string full = folder + "/" + name;
        const int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Only our own regular files, and only when no live writer holds them.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(full.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

int RemoveStaleTemporaries(const std::string& folder, int minAgeSeconds)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    const time_t now = time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsAnyTemporary(name))
            continue;
        const std::string full = (folder.empty() ? std::string(".") : folder) + "/" + name;
        const int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Only our own regular files that nobody has touched for a while, and only when no live
        // writer holds them.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            now - info.st_mtime >= minAgeSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(full.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}
