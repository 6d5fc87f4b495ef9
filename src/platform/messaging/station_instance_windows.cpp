// The session's one station: its named mutex, and closing the station that holds it.
#include "platform/messaging/station_instance_windows.h"

#include <vector>

namespace {

// The token user of `process` into `buffer`; null when the system does not tell.
PSID UserOf(HANDLE process, std::vector<BYTE>* buffer)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer->resize(size);
    PSID sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer->data(), size, &size))
        sid = reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid;
    CloseHandle(token);
    return sid;
}

// Owns the mutex once a wait for it ends in either way Windows grants it.
bool Acquired(DWORD wait)
{
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

}  // namespace

bool WindowOfThisUser(HWND window)
{
    DWORD pid = 0;
    if (GetWindowThreadProcessId(window, &pid) == 0)
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return false;
    std::vector<BYTE> theirs, ours;
    const PSID theirSid = UserOf(process, &theirs);
    CloseHandle(process);
    const PSID ourSid = UserOf(GetCurrentProcess(), &ours);
    return theirSid != nullptr && ourSid != nullptr && EqualSid(theirSid, ourSid);
}

std::unique_ptr<StationInstance> StationInstance::Claim(const std::wstring& windowTitle, unsigned timeoutMs,
                                                        std::string* problem, const wchar_t* mutexName)
{
    auto failed = [problem](const char* why) -> std::unique_ptr<StationInstance> {
        if (problem != nullptr)
            *problem = why;
        return nullptr;
    };
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName);
    if (mutex == nullptr)
        return failed("the session's station mutex cannot be made");
    if (Acquired(WaitForSingleObject(mutex, 0)))
        return std::unique_ptr<StationInstance>(new StationInstance(mutex));

    // A station runs: restore its window and ask it to close, then wait for it to let go.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    const HWND running = FindWindowW(nullptr, windowTitle.c_str());
    if (running == nullptr || !WindowOfThisUser(running)) {
        CloseHandle(mutex);
        return failed(running == nullptr ? "a station runs, and its window was not found"
                                         : "the window of the running station is another user's");
    }
    ShowWindow(running, SW_RESTORE);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(running, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result);
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
    if (Acquired(WaitForSingleObject(mutex, left)))
        return std::unique_ptr<StationInstance>(new StationInstance(mutex));
    CloseHandle(mutex);
    return failed("a station runs and did not close in time");
}

StationInstance::~StationInstance()
{
    ReleaseMutex(m_Mutex);
    CloseHandle(m_Mutex);
}
