// The client protocol in window messages: which messages to the station's window are requests,
// and a whole exchange with the Windows vistrel-client in its own process (an independent peer:
// it shares no code with the station), including a client that stops answering.
#include "platform/messaging/window_messaging.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messaging/message_wire.h"

namespace {

// A top-level window standing in for the station's main window: it reads each message with
// ClientRequestOf and keeps the requests, as the main window's event filter does.
class StationWindow {
public:
    // The class is registered once per process: a later StationWindow's RegisterClassW fails
    // because the name exists, and its window is created from the first registration, which has
    // the same Proc.
    explicit StationWindow(const std::wstring& title)
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &StationWindow::Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WindowMessagingTestStation";
        RegisterClassW(&windowClass);
        // `this` goes along as the creation parameter, so Proc can find the object while
        // CreateWindowExW is still running.
        m_Window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, windowClass.hInstance, this);
    }
    ~StationWindow() { DestroyWindow(m_Window); }

    HWND Handle() const { return m_Window; }
    std::vector<WindowClientRequest> requests;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // WM_NCCREATE carries the creation parameter; storing it in the window's user data lets
        // every later message find its object. The message still goes on to DefWindowProcW, whose
        // result lets the creation proceed.
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<StationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A message that arrives before WM_NCCREATE finds no object yet and gets the default
        // handling.
        if (self != nullptr)
            if (const auto request = ClientRequestOf(message, wParam, lParam)) {
                self->requests.push_back(*request);
                return 0;
            }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_Window = nullptr;
};

// Handles this thread's messages until `done` holds or `ms` have passed; true when it held.
template <typename Done> bool PumpUntil(int ms, Done done)
{
    // The deadline is fixed once, so a steady stream of messages does not extend it.
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
        MSG msg;
        // Peeking also delivers messages sent from other processes: the system calls Proc directly
        // inside PeekMessageW, without returning them in `msg`.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        // Tested after the queue is drained and before the deadline, so even with `ms` 0 the
        // waiting messages are handled and `done` is asked once.
        if (done())
            return true;
        if (GetTickCount64() >= end)
            return false;
        // Wakes at once for a new message, sent or posted. The 20 ms cap is for conditions that
        // change without one, such as the client process ending.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// vistrel-client.exe from the build tree, running with `arguments`, its standard output in a pipe.
class ClientProcess {
public:
    explicit ClientProcess(const std::wstring& arguments)
    {
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self, n);
        // Cuts the test program's own name and keeps the separator: C:\build\tests\a.exe becomes
        // C:\build\tests\, to which the client's relative path is added.
        path.resize(path.find_last_of(L"\\/") + 1);
        path += VISTREL_CLIENT_RELATIVE;

        // Both pipe ends are created inheritable, since the client must inherit the writing end.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&m_Output, &write, &inherit, 0))
            return;
        // The reading end stays in this process; only the writing end is meant for the client.
        SetHandleInformation(m_Output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a path with spaces as one argument. The string is a named variable
        // because CreateProcessW needs a buffer it may write to.
        std::wstring commandLine = L"\"" + path + L"\" " + arguments;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &info)) {
            m_Process = info.hProcess;
            CloseHandle(info.hThread);
        }
        // This process must give up its copy of the writing end, or the ReadFile loop in Output
        // would wait forever for the pipe to end.
        CloseHandle(write);
    }
    ~ClientProcess()
    {
        // A test that stops early at a failed ASSERT leaves no client running; for a client that
        // has already ended, the call changes nothing.
        if (m_Process != nullptr) {
            TerminateProcess(m_Process, 9);
            CloseHandle(m_Process);
        }
        if (m_Output != nullptr)
            CloseHandle(m_Output);
    }

    bool Started() const { return m_Process != nullptr; }
    // A wait of zero only asks for the state: a timeout means the process has not ended. Needs a
    // started client.
    bool Running() const { return WaitForSingleObject(m_Process, 0) == WAIT_TIMEOUT; }
    // Its exit code once it ended within `ms` (this thread's messages handled meanwhile), else -1.
    int EndWithin(int ms)
    {
        // A plain wait here would leave the client's sent messages unanswered, and the client
        // stuck in its send.
        if (!PumpUntil(ms, [this] { return !Running(); }))
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_Process, &code);
        return static_cast<int>(code);
    }
    // What it wrote, once it has ended.
    std::string Output()
    {
        // ReadFile fails once the writing end is closed everywhere and the pipe is empty, which
        // ends the loop; while the client lives, this would block.
        std::string text;
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(m_Output, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        std::string lines;
        // Dropping the carriage returns lets tests compare with plain \n line ends.
        for (char c : text)
            if (c != '\r')
                lines += c;
        return lines;
    }

private:
    HANDLE m_Process = nullptr;
    HANDLE m_Output = nullptr;
};

std::wstring UniqueTitle()
{
    // The process id keeps test runs side by side from finding each other's windows.
    return L"Orbel Vistrel test " + std::to_wstring(GetCurrentProcessId());
}

std::wstring ClientArguments(const std::wstring& title, const std::wstring& steps)
{
    // The quotes enclose the whole option because the titles contain spaces.
    return L"\"--title=" + title + L"\" --timeout=8000 " + steps;
}

TEST(WindowMessaging, RequestsAreTheClientNumbersWithARealWindow)
{
    StationWindow other(L"another window");
    // Created and destroyed at once to get a handle that was valid but no longer names a window.
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    const auto window = reinterpret_cast<WPARAM>(other.Handle());
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool request;
        HWND client;
    } cases[] = {
        {"register with a window", UM_CLIENT_REGISTER, window, 0, true, other.Handle()},
        {"register with no window", UM_CLIENT_REGISTER, 0, 0, false, nullptr},
        {"register with a handle of no window", UM_CLIENT_REGISTER, 0x1234567, 0, false, nullptr},
        {"register with a destroyed window", UM_CLIENT_REGISTER, reinterpret_cast<WPARAM>(gone), 0, false, nullptr},
        {"hide", UM_CLIENT_HIDE, 0, 0, true, nullptr},
        {"hide with parameters", UM_CLIENT_HIDE, window, 7, true, nullptr},
        {"show", UM_CLIENT_SHOW, 0, 0, true, nullptr},
        {"the station's still ready", UM_STILL_READY, window, 0, false, nullptr},
        {"the station's closed", UM_STATION_CLOSED, 0, 0, false, nullptr},
        {"another user message", WM_USER + 1, window, 0, false, nullptr},
        {"a system message", WM_CLOSE, 0, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto request = ClientRequestOf(c.message, c.wParam, c.lParam);
        ASSERT_EQ(request.has_value(), c.request);
        // Only requests have something to compare. Hide yields a null client even when its wParam
        // holds a real window.
        if (request) {
            EXPECT_EQ(request->message, c.message);
            EXPECT_EQ(request->client, c.client);
        }
    }
}

TEST(WindowMessaging, WholeExchangeWithTheClientProcess)
{
    const std::wstring title = UniqueTitle();
    StationWindow station(title);
    // The steps run in order: the client registers, then holds back hide and show until 0x52C
    // arrives, and ends after 0x52D.
    ClientProcess client(ClientArguments(title, L"register wait=0x52C hide show wait=0x52D"));
    ASSERT_TRUE(client.Started());

    ASSERT_TRUE(PumpUntil(8000, [&] { return !station.requests.empty(); }));
    ASSERT_EQ(station.requests[0].message, UM_CLIENT_REGISTER);
    const HWND registered = station.requests[0].client;
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(registered, station.Handle());

    EXPECT_TRUE(SendToClientWindow(registered, UM_STILL_READY));
    // Three requests in all: the register already checked, then hide and show, released by the
    // answer just sent.
    ASSERT_TRUE(PumpUntil(8000, [&] { return station.requests.size() == 3; }));
    EXPECT_EQ(station.requests[1].message, UM_CLIENT_HIDE);
    EXPECT_EQ(station.requests[2].message, UM_CLIENT_SHOW);
    EXPECT_TRUE(SendToClientWindow(registered, UM_STATION_CLOSED));

    // The exit is awaited before the output is read, and the window is gone by the send at the
    // end.
    EXPECT_EQ(client.EndWithin(8000), 0);
    EXPECT_EQ(client.Output(), "sent 0x4c8 -> 0\n"
                               "received 0x52c\n"
                               "sent 0x4d2 -> 0\n"
                               "sent 0x4fa -> 0\n"
                               "received 0x52d\n");
    // Its window went with it: nothing more is sent there.
    EXPECT_FALSE(SendToClientWindow(registered, UM_STILL_READY));
}

TEST(WindowMessaging, AClientThatStopsAnsweringHoldsTheStationOnlyUntilTheTimeout)
{
    const std::wstring title = UniqueTitle();
    StationWindow station(title);
    // After registering, the client stays deaf for 6000 ms, far longer than the 300 ms the send
    // below is given.
    ClientProcess client(ClientArguments(title, L"register stall=6000 sleep=100"));
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(PumpUntil(8000, [&] { return !station.requests.empty(); }));
    const HWND registered = station.requests[0].client;

    // The client's thread sleeps: the send gives up at its timeout, long before the stall ends.
    EXPECT_FALSE(SendToClientWindow(registered, UM_STILL_READY, 300));
    // Still running shows that the send failed on its timeout and not because the client had gone.
    // The client then finishes its steps normally, with exit code 0.
    EXPECT_TRUE(client.Running());
    EXPECT_EQ(client.EndWithin(15000), 0);
}

TEST(WindowMessaging, TheClientRefusesToStartWithoutTheStationsWindow)
{
    ClientProcess client(ClientArguments(L"No such station window", L"register"));
    ASSERT_TRUE(client.Started());
    // EndWithin gives -1 for a client still running, so 1 is the client's own exit code.
    EXPECT_EQ(client.EndWithin(8000), 1);
}

}  // namespace
