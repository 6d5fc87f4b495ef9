// The framing assistant on Linux: the detector module loaded with the dynamic loader, and a
// nice value of the worker thread's own.
#include "framing_assistant/framing_platform.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "framing_assistant/face_detector.h"

#include <cstring>
#include <limits.h>
#include <string>
#include <sys/stat.h>

namespace {

// The worker's nice value: on Linux each thread has its own.
constexpr int WORKER_NICENESS = 10;

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder of the running executable, with its trailing '/'; empty when unknown.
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

}  // namespace

std::string DefaultFaceDetectorModule()
{
    const std::string beside = ExecutableFolder() + "../lib/" + FACE_DETECTOR_MODULE_NAME;
    if (IsFile(beside))
        return beside;
    return std::string(ORBEL_FRAMING_MODULE_DIR) + "/" + FACE_DETECTOR_MODULE_NAME;
}

std::unique_ptr<FaceDetector> LoadFaceDetector(const std::string& modulePath, const std::string& modelPath,
                                               std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    if (!IsFile(modulePath)) {
        reason = "the face detector module " + modulePath + " is missing";
        return nullptr;
    }
    // Local symbols: dlib's own stay inside the module. The module is never closed: code of a
    // library that registered destructors or thread-local data must outlive the process's use.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = dlerror();
        reason = "the face detector could not be loaded (" + std::string(error != nullptr ? error : "unknown") + ")";
        return nullptr;
    }
    const auto version = reinterpret_cast<FaceDetectorVersionFunction>(dlsym(module, FACE_DETECTOR_VERSION_SYMBOL));
    const auto create = reinterpret_cast<FaceDetectorCreateFunction>(dlsym(module, FACE_DETECTOR_CREATE_SYMBOL));
    if (version == nullptr || create == nullptr || version() != FACE_DETECTOR_INTERFACE_VERSION) {
        reason = "the face detector module " + modulePath + " is of another version";
        return nullptr;
    }
    char text[512] = {};
    std::unique_ptr<FaceDetector> detector(create(modelPath.c_str(), text, sizeof text));
    if (detector == nullptr)
        reason = text[0] != 0 ? text : "the face detector could not be made";
    return detector;
}

void LowerThisThreadsPriority()
{
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), WORKER_NICENESS);
}
