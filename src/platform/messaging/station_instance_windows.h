// One station per Windows session, the newest winning, as on Linux: a starting station takes a
// named mutex of the session; while another station holds it, that station's window (found by
// its title, and only when it belongs to this user) is restored and sent WM_CLOSE, and the new
// one waits for the mutex. The running station's close handler does its whole close sequence
// (zoom read, camera closed, settings saved, client told) before its window goes, so the camera
// is free once the mutex is. Windows only; no Qt.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class StationInstance {
public:
    // The session's mutex name ("Local\" keeps it to this log-on session).
    static constexpr const wchar_t* MUTEX_NAME = L"Local\\OrbelVistrelStation";

    // Becomes the session's station, closing a running one (window titled `windowTitle`) first and
    // waiting for it at most `timeoutMs` in all. Null, with *problem set, when a station runs and
    // did not end in time (or its window is another user's, or there is none to ask): a new
    // station must not start beside it. A station that ended without releasing the mutex (it
    // crashed) is no obstacle. `mutexName` is for tests.
    static std::unique_ptr<StationInstance> Claim(const std::wstring& windowTitle, unsigned timeoutMs,
                                                  std::string* problem, const wchar_t* mutexName = MUTEX_NAME);
    // Releases the mutex: the next station may start.
    ~StationInstance();
    StationInstance(const StationInstance&) = delete;
    StationInstance& operator=(const StationInstance&) = delete;

private:
    explicit StationInstance(HANDLE mutex) : m_Mutex(mutex) {}

    HANDLE m_Mutex;
};

// The window of `window`'s process runs as this process's user.
bool WindowOfThisUser(HWND window);
