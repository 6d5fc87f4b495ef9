// The framing assistant on Windows: the detector module (a DLL) and the landmark model are taken
// only from the station's own folder, and only when no account but the station's user, SYSTEM,
// the Administrators and TrustedInstaller may change them or add files beside them (Program Files
// is such a place). The module is loaded by its full path, and the DLLs it needs only from its
// own folder and System32, never from the current folder or PATH. The worker thread runs below
// normal priority.
#include "framing_assistant/framing_platform.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "framing_assistant/face_detector.h"
#include "platform/wide_text_windows.h"

namespace {

// The folder of the running executable, with its trailing '\'; empty when unknown.
std::string ExecutableFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size())
            break;
        if (path.size() >= 32768)
            return "";
        path.resize(path.size() * 2);
    }
    const std::string exe = Utf8FromWide(path.data());
    const size_t slash = exe.find_last_of("\\/");
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

// Frees what LocalAlloc'd calls hand back.
struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// The text form of a SID ("S-1-1-0"), with its account's name when Windows knows it.
std::string SidText(PSID sid)
{
    std::string text = "an unknown account";
    wchar_t* raw = nullptr;
    if (ConvertSidToStringSidW(sid, &raw)) {
        text = Utf8FromWide(raw);
        LocalFree(raw);
    }
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        text = Utf8FromWide(name) + " (" + text + ")";
    return text;
}

// The accounts that may change the station's files: its own user, SYSTEM, the Administrators,
// TrustedInstaller, and CREATOR OWNER (a placeholder that grants only what the owner gets).
class TrustedAccounts {
public:
    TrustedAccounts()
    {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            DWORD size = 0;
            GetTokenInformation(token, TokenUser, nullptr, 0, &size);
            m_User.resize(size);
            if (size == 0 || !GetTokenInformation(token, TokenUser, m_User.data(), size, &size))
                m_User.clear();
            CloseHandle(token);
        }
        for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid}) {
            std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
            DWORD size = static_cast<DWORD>(sid.size());
            if (CreateWellKnownSid(type, nullptr, sid.data(), &size))
                m_WellKnown.push_back(std::move(sid));
        }
        PSID installer = nullptr;
        if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
            const DWORD size = GetLengthSid(installer);
            const auto* bytes = static_cast<const BYTE*>(installer);
            m_WellKnown.emplace_back(bytes, bytes + size);
            LocalFree(installer);
        }
    }
    bool Trusts(PSID sid) const
    {
        if (!m_User.empty() && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(m_User.data())->User.Sid))
            return true;
        for (const std::vector<BYTE>& known : m_WellKnown)
            if (EqualSid(sid, const_cast<BYTE*>(known.data())))
                return true;
        return false;
    }

private:
    std::vector<BYTE> m_User;  // TOKEN_USER
    std::vector<std::vector<BYTE>> m_WellKnown;
};

// Empty when only trusted accounts own and may change `path` (a file, or the folder that holds
// one, where adding or removing a file is a change too); else why not.
std::string ForeignWriter(const std::string& path, bool folder, const TrustedAccounts& trusted)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD r = GetNamedSecurityInfoW(WideFromUtf8(path).c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                          &dacl, nullptr, &raw);
    if (r != ERROR_SUCCESS)
        return "has permissions that cannot be read (error " + std::to_string(r) + ")";
    const std::unique_ptr<void, LocalFreer> descriptor(raw);
    if (owner != nullptr && !trusted.Trusts(owner))
        return "belongs to " + SidText(owner);
    if (dacl == nullptr)
        return "has no access list: everyone may change it";
    const ACCESS_MASK fileWrites =
        FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
    const ACCESS_MASK writes = folder ? fileWrites | FILE_DELETE_CHILD : fileWrites;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            return "has an access list that cannot be read";
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Deny entries only take rights away; inherit-only ones apply to what is made inside.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & writes) != 0 && !trusted.Trusts(sid))
            return "can be changed by " + SidText(sid);
    }
    return "";
}

}  // namespace

// ---- Trusted places ------------------------------------------------------------------------

// The file and the folder that holds it, by their owners and access lists (`self` is the POSIX
// user id, which Windows has not: the process's own account is trusted instead).
PathCheck CheckTrustedFile(const std::string& path, unsigned, std::string* resolved, std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    const std::wstring wide = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        reason = path + ": not found";
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathCheck::Missing : PathCheck::Refused;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = path + " is a folder";
        return PathCheck::Refused;
    }
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) {
        reason = "\"" + path + "\" is not an absolute path";
        return PathCheck::Refused;
    }
    const TrustedAccounts trusted;
    const std::string folder = path.substr(0, slash == 0 || path[slash - 1] == ':' ? slash + 1 : slash);
    for (const auto& [step, isFolder] : {std::pair{path, false}, std::pair{folder, true}}) {
        const std::string writer = ForeignWriter(step, isFolder, trusted);
        if (!writer.empty()) {
            reason = step + " " + writer;
            return PathCheck::Refused;
        }
    }
    if (resolved != nullptr)
        *resolved = path;
    return PathCheck::Trusted;
}

// ---- The detector module -------------------------------------------------------------------

std::string DefaultFaceDetectorModule()
{
    const std::string folder = ExecutableFolder();
    return folder.empty() ? "" : folder + FACE_DETECTOR_MODULE_NAME;
}

std::string DefaultLandmarkModel()
{
    const std::string folder = ExecutableFolder();
    return folder.empty() ? "" : folder + LANDMARK_MODEL_NAME;
}

namespace {

// The path of a file the detector loads, when it is trusted; else empty, with the reason that
// names it as `what`.
std::string TrustedLoadPath(const std::string& what, const std::string& path, std::string* reason)
{
    std::string detail;
    switch (CheckTrustedFile(path, 0, nullptr, &detail)) {
    case PathCheck::Trusted:
        return path;
    case PathCheck::Missing:
        *reason = what + " " + path + " is missing (installed with the station)";
        return "";
    case PathCheck::Refused:
        *reason = what + " " + path + " is refused: " + detail;
        return "";
    }
    return "";
}

std::string SystemErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? Utf8FromWide(text) : "";
    LocalFree(text);
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "error " + std::to_string(error) : result;
}

}  // namespace

std::unique_ptr<FaceDetector> LoadFaceDetector(const std::string& modulePath, const std::string& modelPath,
                                               std::string* why)
{
    std::string ignored;
    std::string& reason = why != nullptr ? *why : ignored;
    const std::string module = TrustedLoadPath("the face detector module", modulePath, &reason);
    if (module.empty())
        return nullptr;
    const std::string model = TrustedLoadPath("the face landmark model", modelPath, &reason);
    if (model.empty())
        return nullptr;

    // The module is never freed: code of a library that registered destructors or thread-local
    // data must outlive the process's use. The loader checks the file's image before it maps it
    // (a cut or foreign file fails here with its reason).
    const HMODULE handle = LoadLibraryExW(WideFromUtf8(module).c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (handle == nullptr) {
        reason = "the face detector could not be loaded (" + modulePath + ": " + SystemErrorText(GetLastError()) + ")";
        return nullptr;
    }
    // (Through a function pointer of no type: the entry points' own types are not FARPROC's.)
    using AnyFunction = void (*)();
    const auto version = reinterpret_cast<FaceDetectorVersionFunction>(
        reinterpret_cast<AnyFunction>(GetProcAddress(handle, FACE_DETECTOR_VERSION_SYMBOL)));
    const auto create = reinterpret_cast<FaceDetectorCreateFunction>(
        reinterpret_cast<AnyFunction>(GetProcAddress(handle, FACE_DETECTOR_CREATE_SYMBOL)));
    return DetectorFromEntryPoints(version, create, modulePath, model, &reason);
}

void LowerThisThreadsPriority()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
