// The settings key in a REGEDIT4 file. The whole file is read when the key is opened and, if a
// value was set, written back when it is closed: into a temporary file in the same folder
// (owner-only), flushed, then renamed over the old one, so a crash never leaves half a file.
// A file that cannot be parsed is moved aside with a dated suffix, never overwritten.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/regedit_file.h"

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

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

ReadResult ReadWholeFile(const std::string& path, std::string* text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::Unreadable;
    }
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
    if (rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr,
                     "orbel-vistrel: settings file %s could not be read (%s); kept as %s, starting from defaults\n",
                     path.c_str(), why.c_str(), aside.c_str());
    else
        std::fprintf(stderr, "orbel-vistrel: settings file %s could not be read (%s) nor moved aside\n", path.c_str(),
                     why.c_str());
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file in the same folder, flushed to disk, renamed over the target.
bool WriteAtomically(const std::string& path, const std::string& text)
{
    const std::string folder = Folder(path);
    if (!MakeFolders(folder))
        return false;
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fchmod(fd, 0600);
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (g_BeforeRenameHook != nullptr)
        g_BeforeRenameHook();
    if (!closed || !written || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

struct RegistryKey::Impl {
    std::string path;
    std::string section;
    RegEditFile file;
    bool dirty = false;
};

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey()
{
    Close();
}

long RegistryKey::Create(const std::string& subKey)
{
    Close();
    auto impl = std::make_unique<Impl>();
    impl->path = RegistryFilePath();
    impl->section = "HKEY_CURRENT_USER\\" + subKey;
    std::string text;
    switch (ReadWholeFile(impl->path, &text)) {
    case ReadResult::Ok: {
        std::string why;
        if (!RegEditFile::Parse(text, impl->section, &impl->file, &why)) {
            MoveAside(impl->path, why);
            impl->file = RegEditFile();
            impl->dirty = true;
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
        impl->dirty = true;
        break;
    case ReadResult::Unreadable:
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
    if (m_Impl->dirty && !WriteAtomically(m_Impl->path, m_Impl->file.Serialize()))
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
