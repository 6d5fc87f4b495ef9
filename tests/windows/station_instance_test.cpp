// One station per session: a second station closes the first through its window and takes over;
// one that does not close keeps its place; a crashed one is no obstacle. The running station is a
// thread with its own window and message loop, as the station's user-interface thread is.
#include "platform/messaging/station_instance_windows.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

// A mutex name of this process's own, for one test.
std::wstring UniqueName(const wchar_t* what)
{
    return std::wstring(L"Local\\OrbelVistrelTest-") + what + L"-" + std::to_wstring(GetCurrentProcessId());
}

// The running station's window title and mutex for one test.
struct Names {
    explicit Names(const wchar_t* what)
        : title(std::wstring(L"Orbel Vistrel ") + what + L" test " + std::to_wstring(GetCurrentProcessId())),
          mutex(UniqueName(what))
    {
    }
    std::wstring title;
    std::wstring mutex;
};

// A running station on its own thread: it claims the mutex, shows a window titled `title` and,
// when `closes`, ends on WM_CLOSE (releasing the mutex on its own thread, as it must).
class RunningStation {
public:
    RunningStation(const std::wstring& title, const std::wstring& mutexName, bool closes)
        : m_Closes(closes), m_Thread([this, title, mutexName] { Run(title, mutexName); })
    {
        while (!m_Ready)
            Sleep(5);
    }
    ~RunningStation()
    {
        if (m_ThreadId != 0)
            PostThreadMessageW(m_ThreadId, WM_QUIT, 0, 0);
        m_Thread.join();
    }

    bool Claimed() const { return m_Claimed; }
    bool CloseAsked() const { return m_CloseAsked; }
    bool Ended() const { return m_Ended; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<RunningStation*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_CLOSE && self != nullptr) {
            self->m_CloseAsked = true;
            if (self->m_Closes) {
                self->m_Instance.reset();  // the close sequence done: the mutex goes last
                self->m_Ended = true;
                DestroyWindow(window);
                PostQuitMessage(0);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(const std::wstring& title, const std::wstring& mutexName)
    {
        m_ThreadId = GetCurrentThreadId();
        std::string problem;
        m_Instance = StationInstance::Claim(title, 1000, &problem, mutexName.c_str());
        m_Claimed = m_Instance != nullptr;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &RunningStation::Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"StationInstanceTestWindow";
        RegisterClassW(&windowClass);
        const HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10,
                                            nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_Ready = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        if (IsWindow(window))
            DestroyWindow(window);
        m_Instance.reset();
    }

    const bool m_Closes;
    std::unique_ptr<StationInstance> m_Instance;
    std::atomic<DWORD> m_ThreadId{0};
    std::atomic<bool> m_Ready{false}, m_Claimed{false}, m_CloseAsked{false}, m_Ended{false};
    std::thread m_Thread;
};

TEST(StationInstance, TheNewStationClosesTheRunningOneAndTakesOver)
{
    const Names names(L"takeover");
    RunningStation first(names.title, names.mutex, true);
    ASSERT_TRUE(first.Claimed());

    std::string problem;
    const auto second = StationInstance::Claim(names.title, 5000, &problem, names.mutex.c_str());
    ASSERT_NE(second, nullptr) << problem;
    EXPECT_TRUE(first.CloseAsked());
    EXPECT_TRUE(first.Ended());
}

TEST(StationInstance, AStationThatDoesNotCloseKeepsItsPlace)
{
    const Names names(L"stubborn");
    RunningStation first(names.title, names.mutex, false);
    ASSERT_TRUE(first.Claimed());

    std::string problem;
    EXPECT_EQ(StationInstance::Claim(names.title, 300, &problem, names.mutex.c_str()), nullptr);
    EXPECT_TRUE(first.CloseAsked());
    EXPECT_FALSE(problem.empty());

    // Without a window to ask, nothing is closed and nothing starts.
    problem.clear();
    EXPECT_EQ(StationInstance::Claim(L"No such station window", 300, &problem, names.mutex.c_str()), nullptr);
    EXPECT_FALSE(problem.empty());
}

TEST(StationInstance, ACrashedStationIsNoObstacle)
{
    const std::wstring mutex = UniqueName(L"crashed");
    // A thread that takes the mutex and ends without letting go, as a crashed station does.
    std::thread([&mutex] {
        const HANDLE held = CreateMutexW(nullptr, TRUE, mutex.c_str());
        ASSERT_NE(held, nullptr);
    }).join();
    std::string problem;
    EXPECT_NE(StationInstance::Claim(L"No such station window", 300, &problem, mutex.c_str()), nullptr) << problem;
}

}  // namespace
