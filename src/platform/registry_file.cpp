// The settings key in a registry export file. The whole file is read when the key is opened and,
// if a value was set, written back when it is closed: into a temporary file in the same folder
// (owner-only), flushed, then renamed over the old one, so a crash never leaves half a file.
// A file that cannot be parsed is moved aside with a dated suffix (owner-only, as it may hold a
// plain-text password), never overwritten. Anything but a regular file in its place is refused
// without being read; a file without write permission is read but never rewritten.
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "platform/regedit_file.h"
#include "platform/whole_file.h"

namespace {

// Larger files are not settings files.
constexpr off_t MAX_FILE_BYTES = 1 << 20;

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
        std::fprintf(stderr, "orbel-vistrel: settings file %s %s\n", path.c_str(), text.c_str());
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
        std::fprintf(stderr,
                     "orbel-vistrel: settings file %s could not be read (%s); kept as %s, starting from defaults\n",
                     path.c_str(), why.c_str(), aside.c_str());
    else
        std::fprintf(stderr, "orbel-vistrel: settings file %s could not be read (%s) nor moved aside\n", path.c_str(),
                     why.c_str());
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

// Temporary file in the same folder, flushed to disk, renamed over the target.
bool WriteAtomically(const std::string& path, const std::string& text)
{
    if (!MakeFolders(Folder(path)))
        return false;
    return ReplaceFileWhole(path, text, FileMode::OwnerOnly, nullptr, g_BeforeRenameHook);
}

}  // namespace

struct RegistryKey::Impl {
    std::string path;
    std::string section;
    RegEditFile file;
    bool dirty = false;
    bool readOnly = false;  // never written back
    bool lookOnly = false;  // opened by OpenToRead: values cannot be set
};

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey()
{
    Close();
}

long RegistryKey::Create(const std::string& subKey)
{
    Close();
    m_Problem = RegistryProblem::None;
    auto impl = std::make_unique<Impl>();
    impl->path = RegistryFilePath();
    impl->section = "HKEY_CURRENT_USER\\" + subKey;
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
    auto impl = std::make_unique<Impl>();
    impl->path = RegistryFilePath();
    impl->section = "HKEY_CURRENT_USER\\" + subKey;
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
    m_Impl->file.Set(m_Impl->section, name, value);
    m_Impl->dirty = true;
    return REGISTRY_OK;
}

long RegistryKey::Close()
{
    if (!m_Impl)
        return REGISTRY_OK;
    long result = REGISTRY_OK;
    // A read-only file is never rewritten; a change to it fails like a failed write.
    if (m_Impl->dirty && (m_Impl->readOnly || !WriteAtomically(m_Impl->path, m_Impl->file.Serialize())))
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
