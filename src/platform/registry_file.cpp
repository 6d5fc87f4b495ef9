// The settings key in a registry export file. The whole file is read when the key is opened and,
// if a value was set, written back when it is closed: into a temporary file in the same folder
// (owner-only), flushed, then renamed over the old one, so a crash never leaves half a file.
// A file that cannot be parsed is moved aside with a dated suffix (owner-only, as it may hold a
// plain-text password), never overwritten. Anything but a regular file in its place is refused
// without being read; a file without write permission is read but never rewritten. A key opened
// with Create holds an exclusive lock on "<file>.lock" until it is closed, so two processes (the
// station's save and --set-password) never read the same file and then overwrite each other's
// change; the lock is on a file of its own because the settings file is replaced by a rename, and
// that file lives only while the lock is held.
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "platform/program_name.h"
#include "platform/regedit_file.h"
#include "platform/whole_file.h"

namespace {

// Larger files are not settings files: Create refuses to read them, and SetValue refuses to make
// one, so that the station never writes a file it would refuse at the next start.
constexpr off_t MAX_FILE_BYTES = 1 << 20;

// The longest wait for the lock of a key that another key object holds open, and the step of the
// wait. A save or --set-password holds it for milliseconds, so only a hung process makes the wait
// reach its end.
constexpr int LOCK_WAIT_MS = 10000;
constexpr int LOCK_POLL_MS = 5;

std::string g_PathOverride;
void (*g_BeforeRenameHook)() = nullptr;

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

// mkdir -p with owner-only permissions for the folders it creates.
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash != 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Says `text` about `path` on standard error, once per process.
void SayOnce(const std::string& path, const std::string& what, const std::string& text)
{
    static std::set<std::string> said;
    if (said.insert(what + "\n" + path).second)
        std::fprintf(stderr, "%s: settings file %s %s\n", ProgramName(), path.c_str(), text.c_str());
}

enum class ReadResult { Ok, Missing, Unreadable, NotAFile, TooLarge };

// Reads the whole file. Opening does not block (O_NONBLOCK: a FIFO in its place would wait for a
// writer), and anything but a regular file is refused before a byte is read.
ReadResult ReadWholeFile(const std::string& path, std::string* text, bool* readOnly)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        return errno == ENXIO ? ReadResult::NotAFile : ReadResult::Unreadable;  // ENXIO: a socket
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ReadResult::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::NotAFile;
    }
    // The permission bits decide, not access(): the superuser may write anything, but an
    // administrator who took the write permission away wants the file left alone.
    *readOnly = (st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (st.st_size > MAX_FILE_BYTES) {
        close(fd);
        return ReadResult::TooLarge;
    }
    text->clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        text->append(buffer, static_cast<size_t>(n));
        if (text->size() > static_cast<size_t>(MAX_FILE_BYTES)) {
            close(fd);
            return ReadResult::TooLarge;
        }
    }
    close(fd);
    return ReadResult::Ok;
}

// Renames an unusable settings file to <path>.corrupt-YYYYMMDD-HHMMSS and says so once.
void MoveAside(const std::string& path, const std::string& why)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".corrupt-" + stamp;
    for (int n = 1; access(aside.c_str(), F_OK) == 0 && n < 100; ++n)
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
    // Owner-only before it moves: the copy may hold a plain-text password.
    chmod(path.c_str(), 0600);
    if (rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "%s: settings file %s could not be read (%s); kept as %s, starting from defaults\n",
                     ProgramName(), path.c_str(), why.c_str(), aside.c_str());
    else
        std::fprintf(stderr, "%s: settings file %s could not be read (%s) nor moved aside\n", ProgramName(),
                     path.c_str(), why.c_str());
}

// A copy that an earlier run moved aside still lies beside `path`.
bool MovedAsideCopyExists(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".corrupt-";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        found = found || std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0;
    closedir(dir);
    return found;
}

enum class LockResult { Held, Unavailable, Busy };

long long ElapsedMs(const timespec& since)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000LL + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Takes the exclusive lock on "<path>.lock", waiting at most LOCK_WAIT_MS. The lock file lives
// only while it is held: the holder removes it before it lets go (ReleaseLock), so a waiter that
// then gets the lock of a removed file sees that the name no longer leads to its file and tries
// again; only the holder of the file that the name leads to holds the lock.
// The wait is for another process (or another open key), so it is real time, not the process-wide
// clock's (a test's virtual clock would end it at once). Unavailable when the lock file cannot be
// made at all (a folder that is missing and cannot be made, or is not writable: no save can
// replace the file there either, so the key opens without the lock) or the file system has no
// locks.
LockResult TakeLock(const std::string& path, int* lockFd)
{
    *lockFd = -1;
    const std::string lockPath = path + ".lock";
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
        int fd = open(lockPath.c_str(), flags, 0600);
        if (fd < 0 && errno == ENOENT && MakeFolders(Folder(path)))
            fd = open(lockPath.c_str(), flags, 0600);
        if (fd < 0)
            return LockResult::Unavailable;
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool taken = errno == EWOULDBLOCK || errno == EINTR;  // by someone else
            if (!taken || ElapsedMs(start) >= LOCK_WAIT_MS) {
                close(fd);
                return taken ? LockResult::Busy : LockResult::Unavailable;
            }
            const timespec step{0, LOCK_POLL_MS * 1000000L};
            nanosleep(&step, nullptr);
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            *lockFd = fd;
            return LockResult::Held;
        }
        close(fd);  // the previous holder removed it: the lock of the file the name leads to
        if (ElapsedMs(start) >= LOCK_WAIT_MS)
            return LockResult::Busy;
    }
}

// Removes the lock file, then lets go of the lock (in this order, see TakeLock).
void ReleaseLock(const std::string& path, int lockFd)
{
    if (lockFd < 0)
        return;
    unlink((path + ".lock").c_str());
    close(lockFd);
}

// Temporary file in the same folder, flushed to disk, renamed over the target.
bool WriteAtomically(const std::string& path, const std::string& text)
{
    if (!MakeFolders(Folder(path)))
        return false;
    return ReplaceFileWhole(path, text, FileMode::OwnerOnly, nullptr, g_BeforeRenameHook);
}

}  // namespace

struct RegistryKey::Impl {
    ~Impl() { ReleaseLock(path, lockFd); }
    std::string path;
    std::string section;
    RegEditFile file;
    bool dirty = false;
    bool readOnly = false;  // never written back
    bool lookOnly = false;  // opened by OpenToRead: values cannot be set
    bool refused = false;   // a value was refused for the file's size: nothing is written
    int lockFd = -1;        // "<path>.lock", locked from Create to Close
};

namespace {

// A key before its file is read: where the file is and which section is the key.
std::unique_ptr<RegistryKey::Impl> NewKeyState(const std::string& subKey)
{
    auto impl = std::make_unique<RegistryKey::Impl>();
    impl->path = RegistryFilePath();
    impl->section = "HKEY_CURRENT_USER\\" + subKey;
    return impl;
}

}  // namespace

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey()
{
    Close();
}

long RegistryKey::Create(const std::string& subKey)
{
    Close();
    m_Problem = RegistryProblem::None;
    auto impl = NewKeyState(subKey);
    // Held from before the file is read until it is written at Close.
    if (TakeLock(impl->path, &impl->lockFd) == LockResult::Busy) {
        SayOnce(impl->path, "busy",
                "is kept open by another process (a station's save or --set-password) for more than " +
                    std::to_string(LOCK_WAIT_MS / 1000) + " s; it is not used now");
        m_Problem = RegistryProblem::Busy;
        return REGISTRY_ACCESS_DENIED;
    }
    // What an interrupted save left behind goes first.
    RemoveLeftoverTemporaries(impl->path);
    std::string text;
    switch (ReadWholeFile(impl->path, &text, &impl->readOnly)) {
    case ReadResult::Ok: {
        std::string why;
        if (!RegEditFile::Parse(text, impl->section, &impl->file, &why)) {
            MoveAside(impl->path, why);
            impl->file = RegEditFile();
            impl->dirty = true;
            impl->readOnly = false;
            m_Problem = RegistryProblem::MovedAside;
        } else if (impl->readOnly) {
            SayOnce(impl->path, "read-only", "is read-only; the station's changes are not saved");
            m_Problem = RegistryProblem::ReadOnly;
        } else if (MovedAsideCopyExists(impl->path)) {
            m_Problem = RegistryProblem::DamagedBefore;
        }
        break;
    }
    case ReadResult::Missing:
        if (!MakeFolders(Folder(impl->path)))
            return REGISTRY_ACCESS_DENIED;
        impl->dirty = true;  // creating the key creates the file
        break;
    case ReadResult::TooLarge:
        MoveAside(impl->path, "it is larger than a settings file can be");
        impl->readOnly = false;
        impl->dirty = true;
        m_Problem = RegistryProblem::MovedAside;
        break;
    case ReadResult::NotAFile:
        SayOnce(impl->path, "not a file", "is not a regular file (a folder, pipe or device); it is not used");
        m_Problem = RegistryProblem::NotAFile;
        return REGISTRY_ACCESS_DENIED;
    case ReadResult::Unreadable:
        SayOnce(impl->path, "unreadable", std::string("cannot be read (") + std::strerror(errno) + ")");
        m_Problem = RegistryProblem::Unreadable;
        return REGISTRY_ACCESS_DENIED;
    }
    m_Impl = std::move(impl);
    return REGISTRY_OK;
}

long RegistryKey::OpenToRead(const std::string& subKey)
{
    Close();
    m_Problem = RegistryProblem::None;
    auto impl = NewKeyState(subKey);
    impl->lookOnly = true;
    impl->readOnly = true;
    // No leftovers removed, nothing moved aside, nothing said: the load that follows does that.
    std::string text;
    bool readOnly = false;
    switch (ReadWholeFile(impl->path, &text, &readOnly)) {
    case ReadResult::Ok: {
        std::string why;
        if (!RegEditFile::Parse(text, impl->section, &impl->file, &why)) {
            m_Problem = RegistryProblem::Damaged;
            return REGISTRY_ACCESS_DENIED;
        }
        break;
    }
    case ReadResult::Missing:
        return REGISTRY_NOT_FOUND;
    case ReadResult::TooLarge:
        m_Problem = RegistryProblem::Damaged;
        return REGISTRY_ACCESS_DENIED;
    case ReadResult::NotAFile:
        m_Problem = RegistryProblem::NotAFile;
        return REGISTRY_ACCESS_DENIED;
    case ReadResult::Unreadable:
        m_Problem = RegistryProblem::Unreadable;
        return REGISTRY_ACCESS_DENIED;
    }
    m_Impl = std::move(impl);
    return REGISTRY_OK;
}

long RegistryKey::QueryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size)
{
    if (!m_Impl || size == nullptr)
        return REGISTRY_INVALID;
    RegValue value;
    if (!m_Impl->file.Get(m_Impl->section, name, &value))
        return REGISTRY_NOT_FOUND;
    if (type != nullptr)
        *type = value.type;
    const uint32_t needed = static_cast<uint32_t>(value.data.size());
    if (data == nullptr) {
        *size = needed;
        return REGISTRY_OK;
    }
    if (needed > *size) {
        *size = needed;
        return REGISTRY_MORE_DATA;
    }
    if (needed != 0)
        std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return REGISTRY_OK;
}

long RegistryKey::SetValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t size)
{
    if (!m_Impl || (data == nullptr && size != 0))
        return REGISTRY_INVALID;
    if (m_Impl->lookOnly)
        return REGISTRY_ACCESS_DENIED;
    RegValue value;
    value.type = type;
    value.data.assign(data, data + size);
    RegEditFile changed = m_Impl->file;
    changed.Set(m_Impl->section, name, value);
    // Measured as it would be written (encoding and line ends included).
    if (changed.Serialize().size() > static_cast<size_t>(MAX_FILE_BYTES)) {
        SayOnce(m_Impl->path, "no room for " + name,
                "would grow past 1 MiB with the value \"" + name +
                    "\", more than a settings file may hold; the value is refused and the file kept as it was");
        m_Impl->refused = true;
        return REGISTRY_NO_ROOM;
    }
    m_Impl->file = std::move(changed);
    m_Impl->dirty = true;
    return REGISTRY_OK;
}

long RegistryKey::Close()
{
    if (!m_Impl)
        return REGISTRY_OK;
    long result = REGISTRY_OK;
    // A read-only file is never rewritten; a change to it fails like a failed write. After a
    // refused value nothing is written, so the file never holds part of a change.
    if (m_Impl->refused)
        result = REGISTRY_NO_ROOM;
    else if (m_Impl->dirty && (m_Impl->readOnly || !WriteAtomically(m_Impl->path, m_Impl->file.Serialize())))
        result = REGISTRY_ACCESS_DENIED;
    m_Impl.reset();
    return result;
}

bool RegistryKey::IsOpen() const
{
    return m_Impl != nullptr;
}

void SetRegistryBeforeRenameHook(void (*hook)())
{
    g_BeforeRenameHook = hook;
}

void SetRegistryFilePath(const std::string& path)
{
    g_PathOverride = path;
}

std::string RegistryFilePath()
{
    if (!g_PathOverride.empty())
        return g_PathOverride;
    if (const char* env = std::getenv("ORBEL_VISTREL_REGISTRY"); env != nullptr && *env != 0)
        return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/orbel-tandor/registry.reg";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/orbel-tandor/registry.reg";
}
