// vistrel-client for Windows: a small example client of the station's window messages, written
// with plain Win32 calls and its own copy of the message numbers (on purpose nothing shared with
// the station's code), so tests that run it check the station against an independent peer.
//
//   vistrel-client [--title=TEXT] [--timeout=MS] STEP...   (--help, --version)
//
// It finds the station's top-level window by its title (default "Orbel Vistrel"), which must
// belong to a process of this user: a window of another user's program with that title could
// otherwise take this client's registration. It makes a hidden window of its own for the
// station's messages.
//
// Steps run in order:
//   register, hide, show   send 0x4C8 (wParam: this client's window), 0x4D2, 0x4FA and wait for
//                          the station to handle it
//   close                  send WM_CLOSE (0x0010), as a newly started station does, and wait
//   sleep=MS               wait MS milliseconds, handling the station's messages meanwhile
//   stall=MS               wait MS milliseconds without handling anything (a hung client)
//   wait=NUMBER            wait until the station has sent that message (e.g. 0x52C), counting
//                          one that already came during an earlier step
//   expect-closed          wait until the station's window is gone
// Every station message is handled at once with result 0. Each message sent and received is
// printed as one line on standard output: "sent 0x4c8 -> 0", "received 0x52d", and "closed" when
// the station's window is gone. Waits give up after --timeout (default 10000 ms).
// Exit code: 0 when every step succeeded, 1 when one failed or the window found is not this
// user's, 2 for a usage error.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client_steps.h"

namespace {

constexpr UINT MSG_STILL_READY = 0x52C;
constexpr UINT MSG_STATION_CLOSED = 0x52D;

// The station's messages received so far, in order (the window procedure appends).
std::vector<uint32_t> g_Received;

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

LRESULT CALLBACK ClientWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MSG_STILL_READY || message == MSG_STATION_CLOSED) {
        std::printf("received 0x%x\n", message);
        std::fflush(stdout);
        if (g_Received.size() == MAX_REMEMBERED)
            g_Received.erase(g_Received.begin());
        g_Received.push_back(message);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Handles whatever messages are waiting (sent ones are handled by the wait functions as well).
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits up to `ms`, handling messages, until `done` holds; true when it did.
template <typename Done> bool PumpUntil(int ms, Done done)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        Pump();
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50)),
                                  QS_ALLINPUT);
    }
}

// The token user of the process that owns `window` is the same as this process's.
bool SameUser(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    auto userOf = [](HANDLE process, std::vector<BYTE>* buffer) -> PSID {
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
    };
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
        return false;
    std::vector<BYTE> theirs, ours;
    const PSID theirSid = userOf(process, &theirs);
    CloseHandle(process);
    const PSID ourSid = userOf(GetCurrentProcess(), &ours);
    return theirSid != nullptr && ourSid != nullptr && EqualSid(theirSid, ourSid);
}

struct Options {
    std::string title = "Orbel Vistrel";
    int timeoutMs = 10000;
    std::vector<Step> steps;
};

const char HELP[] = "Usage: vistrel-client [--title=TEXT] [--timeout=MS] STEP...\n"
                    "Talks to the Orbel Vistrel station in its window messages.\n"
                    "\n"
                    "Options:\n"
                    "  --title=TEXT            the station window's title (default: Orbel Vistrel)\n"
                    "  --timeout=MS            how long each step waits (default: 10000)\n"
                    "  --help                  show this text and exit\n"
                    "  --version               show the version and exit\n"
                    "\n"
                    "Steps, in order:\n"
                    "  register, hide, show    send 0x4C8 (with this client's window), 0x4D2, 0x4FA\n"
                    "  close                   send WM_CLOSE, as a newly started station does\n"
                    "  sleep=MS                wait, handling the station's messages\n"
                    "  stall=MS                wait without handling anything (a hung client)\n"
                    "  wait=NUMBER             wait until the station has sent that message (e.g. 0x52C)\n"
                    "  expect-closed           wait until the station's window is gone\n"
                    "\n"
                    "Exit status: 0 every step succeeded; 1 a step failed or the window found is another user's;\n"
                    "2 a usage error.\n";

int Usage()
{
    std::fputs("usage: vistrel-client [--title=TEXT] [--timeout=MS] STEP...  (see --help)\n", stderr);
    return 2;
}

// -1 to go on with *options, else the exit code (help, version, or a usage error).
int ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--title=", 0) == 0) {
            options->title = arg.substr(8);
            if (options->title.empty())
                return Usage();
        } else if (arg.rfind("--timeout=", 0) == 0) {
            if (!ParseMs(arg.substr(10), &options->timeoutMs))
                return Usage();
        } else if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("vistrel-client %s\n", ORBEL_VERSION);
            return 0;
        } else {
            Step step;
            if (!ParseStep(arg, &step)) {
                std::fprintf(stderr, "vistrel-client: unknown step %s\n", arg.c_str());
                return Usage();
            }
            options->steps.push_back(step);
        }
    }
    return options->steps.empty() ? Usage() : -1;
}

bool RunStep(const Step& step, HWND station, HWND own, int timeoutMs, size_t* matched)
{
    switch (step.kind) {
    case StepKind::Send: {
        if (!IsWindow(station)) {
            std::fprintf(stderr, "vistrel-client: %s: the station's window is gone\n", step.text.c_str());
            return false;
        }
        const WPARAM wParam = step.number == MSG_REGISTER ? reinterpret_cast<WPARAM>(own) : 0;
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(station, step.number, wParam, 0, SMTO_NORMAL, static_cast<UINT>(timeoutMs), &result) ==
            0) {
            std::fprintf(stderr, "vistrel-client: %s: no answer within %d ms\n", step.text.c_str(), timeoutMs);
            return false;
        }
        std::printf("sent 0x%x -> %d\n", step.number, static_cast<int32_t>(static_cast<uint32_t>(result)));
        std::fflush(stdout);
        return true;
    }
    case StepKind::Sleep:
        PumpUntil(step.ms, [] { return false; });
        return true;
    case StepKind::Stall:
        Sleep(static_cast<DWORD>(step.ms));
        return true;
    case StepKind::Wait: {
        const bool came = PumpUntil(timeoutMs, [&] {
            for (; *matched < g_Received.size(); ++*matched)
                if (g_Received[*matched] == step.number) {
                    ++*matched;
                    return true;
                }
            return false;
        });
        if (!came)
            std::fprintf(stderr, "vistrel-client: no 0x%x within %d ms\n", step.number, timeoutMs);
        return came;
    }
    case StepKind::ExpectClosed:
        if (!PumpUntil(timeoutMs, [station] { return !IsWindow(station); })) {
            std::fprintf(stderr, "vistrel-client: the station's window did not close within %d ms\n", timeoutMs);
            return false;
        }
        std::printf("closed\n");
        std::fflush(stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int code = ParseOptions(argc, argv, &options); code >= 0)
        return code;

    const std::wstring title = Wide(options.title);
    const HWND station = FindWindowW(nullptr, title.c_str());
    if (station == nullptr) {
        std::fprintf(stderr, "vistrel-client: no window titled \"%s\"\n", options.title.c_str());
        return 1;
    }
    if (!SameUser(station)) {
        std::fprintf(stderr, "vistrel-client: the window \"%s\" is not this user's; not trusting it\n",
                     options.title.c_str());
        return 1;
    }

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ClientWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VistrelClientWindow";
    RegisterClassW(&windowClass);
    const HWND own = CreateWindowExW(0, windowClass.lpszClassName, L"vistrel-client", WS_OVERLAPPED, 0, 0, 0, 0,
                                     nullptr, nullptr, windowClass.hInstance, nullptr);
    if (own == nullptr) {
        std::fprintf(stderr, "vistrel-client: cannot make a window (error %lu)\n", GetLastError());
        return 1;
    }

    size_t matched = 0;  // g_Received up to here is taken by earlier wait= steps
    int code = 0;
    for (const Step& step : options.steps)
        if (!RunStep(step, station, own, options.timeoutMs, &matched)) {
            code = 1;
            break;
        }
    DestroyWindow(own);
    return code;
}
