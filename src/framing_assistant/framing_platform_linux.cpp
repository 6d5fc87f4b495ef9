// The framing assistant on Linux: the detector module and the landmark model taken only from
// trusted places, the module checked to be a whole library before the dynamic loader maps it,
// and a nice value of the worker thread's own.
#include "framing_assistant/framing_platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framing_assistant/face_detector.h"

namespace {

// The worker's nice value: on Linux each thread has its own.
constexpr int WORKER_NICENESS = 10;

// The folder of the running executable, with its trailing '/'; empty when unknown. The kernel's
// link names the executable's real file, wherever it was started from.
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    const std::string exe(path, static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

PathStepFacts FactsOf(const struct stat& info)
{
    return {static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_mode)};
}

// ---- The module as a file --------------------------------------------------------------------

// The dynamic loader maps each loadable segment of a library from the file at the offset its
// program header gives, and takes the file's length on trust: a segment that runs past the end
// of a short file is mapped anyway, and the first touch of a page beyond the end kills the
// process with SIGBUS. So every loadable segment must lie wholly inside the file, checked here
// on the file's own descriptor. Empty when whole, else what is wrong.
std::string ElfLibraryDamage(int fd, off_t fileSize)
{
    if (fileSize < 0)
        return "its size is unknown";
    const auto size = static_cast<uint64_t>(fileSize);
    ElfW(Ehdr) header {};
    if (size < sizeof header || pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return "it is shorter than a library's header";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "it is not a library";
    const unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (header.e_ident[EI_CLASS] != nativeClass || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "it is not a library for this system";
    const uint64_t tableBytes = static_cast<uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr));
    if (header.e_phoff > size || tableBytes > size - header.e_phoff)
        return "it is cut short (its program headers lie past its end)";
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (pread(fd, segments.data(), tableBytes, static_cast<off_t>(header.e_phoff)) != static_cast<ssize_t>(tableBytes))
        return "its program headers cannot be read";
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return "it is cut short (a loadable segment runs past its end)";
    }
    return "";
}

}  // namespace

// ---- Trusted places ------------------------------------------------------------------------

PathDistrust DistrustOfStep(const PathStepFacts& facts, PathStep step, unsigned self)
{
    const mode_t mode = facts.mode;
    if (step == PathStep::File ? !S_ISREG(mode) : !S_ISDIR(mode))
        return PathDistrust::WrongType;
    if (facts.owner != 0 && facts.owner != self)
        return PathDistrust::ForeignOwner;
    if ((mode & (S_IWGRP | S_IWOTH)) == 0)
        return PathDistrust::None;
    const bool stickyExcuse = step == PathStep::FolderOnTheWay && (mode & S_ISVTX) != 0;
    return stickyExcuse ? PathDistrust::None : PathDistrust::Writable;
}

std::string PathDistrustText(PathDistrust distrust, const PathStepFacts& facts)
{
    switch (distrust) {
    case PathDistrust::None:
        return "";
    case PathDistrust::ForeignOwner:
        return "belongs to another user (uid " + std::to_string(facts.owner) + ")";
    case PathDistrust::Writable:
        return "can be written by its group or by everyone";
    case PathDistrust::WrongType:
        return S_ISDIR(facts.mode) ? "is a folder" : "is not a regular file or folder";
    }
    return "";
}

namespace {

// "/", "/a", "/a/b", ... up to the last folder of the absolute `path`, then `path` itself.
std::vector<std::string> StepsOf(const std::string& path)
{
    std::vector<std::string> steps = {"/"};
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (path[slash - 1] != '/')
            steps.push_back(path.substr(0, slash));
    steps.push_back(path);
    return steps;
}

// Checks `steps` from the root down, the last one as the file. `followLinks`: each step as the
// folder it leads to (stat); else as itself (lstat), so that a link is no folder.
PathCheck CheckSteps(const std::vector<std::string>& steps, bool followLinks, unsigned self, std::string* why)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        struct stat info {};
        if ((followLinks ? stat(steps[i].c_str(), &info) : lstat(steps[i].c_str(), &info)) != 0) {
            *why = steps[i] + ": " + std::strerror(errno);
            return PathCheck::Missing;
        }
        const PathStep step = i + 1 == steps.size()   ? PathStep::File
                              : i + 2 == steps.size() ? PathStep::FilesFolder
                                                      : PathStep::FolderOnTheWay;
        const PathDistrust distrust = DistrustOfStep(FactsOf(info), step, self);
        if (distrust != PathDistrust::None) {
            *why = steps[i] + " " + PathDistrustText(distrust, FactsOf(info));
            return PathCheck::Refused;
        }
    }
    return PathCheck::Trusted;
}

}  // namespace

PathCheck CheckTrustedFile(const std::string& path, unsigned self, std::string* resolved, std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    if (path.empty() || path[0] != '/') {
        reason = "\"" + path + "\" is not an absolute path";
        return PathCheck::Refused;
    }
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr) {
        reason = std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? PathCheck::Missing : PathCheck::Refused;
    }
    // The folders the path passes through as given: a link in a folder another user may write
    // would let that user choose which file is taken, even among trusted ones.
    const PathCheck given = CheckSteps(StepsOf(path), true, self, &reason);
    if (given != PathCheck::Trusted)
        return given;
    // Then the file and the folders it really lies in, each looked at itself, never through a
    // link (the path is resolved; a link here would be one made since).
    const std::string file = real;
    const PathCheck found = CheckSteps(StepsOf(file), false, self, &reason);
    if (found == PathCheck::Trusted && resolved != nullptr)
        *resolved = file;
    return found;
}

// ---- The detector module -------------------------------------------------------------------

std::string DefaultFaceDetectorModule()
{
    // lib/orbel-vistrel beside the executable's bin folder: the installed tree and the build
    // tree share the layout. Nothing else is looked at: no folder of the build compiled in, none
    // of the current folder, none from the environment. Unknown place: empty, which no load takes.
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return "";
    // The executable's folder is a resolved path (no links), so "bin/../lib" is "lib".
    const std::filesystem::path module = folder + ORBEL_FRAMING_MODULE_FROM_EXE + "/" + FACE_DETECTOR_MODULE_NAME;
    return module.lexically_normal().string();
}

std::string DefaultLandmarkModel()
{
    return std::string("/usr/share/dlib/") + LANDMARK_MODEL_NAME;
}

namespace {

// The resolved path of a file the detector loads, when it is trusted; else empty, with the reason
// that names it as `what` (and says where a missing one comes from, when `source` is given).
std::string TrustedLoadPath(const std::string& what, const std::string& path, const std::string& source, unsigned self,
                            std::string* reason)
{
    std::string resolved;
    std::string detail;
    switch (CheckTrustedFile(path, self, &resolved, &detail)) {
    case PathCheck::Trusted:
        return resolved;
    case PathCheck::Missing:
        *reason = what + " " + path + " is missing" + (source.empty() ? "" : " (" + source + ")");
        return "";
    case PathCheck::Refused:
        *reason = what + " " + path + " is refused: " + detail;
        return "";
    }
    return "";
}

// The file about to be mapped must be whole (see ElfLibraryDamage). Only root and the station's
// user can change it once it is trusted, so the file checked is the file the loader opens.
bool ModuleIsWhole(const std::string& module, const std::string& modulePath, std::string* reason)
{
    const int fd = open(module.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *reason = "the face detector module " + modulePath + " cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat info {};
    const std::string damage = fstat(fd, &info) == 0 ? ElfLibraryDamage(fd, info.st_size) : std::strerror(errno);
    close(fd);
    if (!damage.empty()) {
        *reason = "the face detector could not be loaded (" + modulePath + ": " + damage + ")";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<FaceDetector> LoadFaceDetector(const std::string& modulePath, const std::string& modelPath,
                                               std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    const unsigned self = static_cast<unsigned>(geteuid());
    const std::string module = TrustedLoadPath("the face detector module", modulePath, "", self, &reason);
    if (module.empty() || !ModuleIsWhole(module, modulePath, &reason))
        return nullptr;
    const std::string model =
        TrustedLoadPath("the face landmark model", modelPath, "Debian package libdlib-data", self, &reason);
    if (model.empty())
        return nullptr;

    // Local symbols: dlib's own stay inside the module. The module is never closed: code of a
    // library that registered destructors or thread-local data must outlive the process's use.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        reason = "the face detector could not be loaded (" + std::string(error != nullptr ? error : "unknown") + ")";
        return nullptr;
    }
    const auto version = reinterpret_cast<FaceDetectorVersionFunction>(dlsym(handle, FACE_DETECTOR_VERSION_SYMBOL));
    const auto create = reinterpret_cast<FaceDetectorCreateFunction>(dlsym(handle, FACE_DETECTOR_CREATE_SYMBOL));
    return DetectorFromEntryPoints(version, create, modulePath, model, &reason);
}

void LowerThisThreadsPriority()
{
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), WORKER_NICENESS);
}
