// The application's start-up: one station at a time (a newly started station closes the running
// one, which saves and releases the camera first, and claims the station's socket before it opens
// the camera; on Windows the session's station mutex, kestrel_app_windows.cpp), then the main
// window, run until it ends. The application holds the station's one camera link.
#pragma once

#include <functional>
#include <memory>

#include "camera_link/camera_link.h"

class CameraSwitchOn;
class Notifier;
class StationServer;
#ifdef _WIN32
class StationInstance;
#else
class StationSocket;
#endif

// The exit code of a start refused because a running station did not close (it hangs, keeps its
// socket busy, or is another user's process): two stations never run side by side.
constexpr int EXIT_STATION_RUNNING = 75;

// How long a starting station waits for the running one to close: its close sequence reads the
// zoom, closes the camera, saves the settings and waits up to 5 s for its client.
constexpr unsigned STATION_CLOSE_WAIT_MS = 30000;

class CKestrelApp {
public:
    // The camera is reached through `driver` (not owned; it outlives the application).
    explicit CKestrelApp(CameraDriver& driver);
    ~CKestrelApp();
    // The start-up's first steps, taken before the application object exists: the running
    // station closed (the camera is free once it answers), the station's socket (on Windows its
    // mutex) claimed, then the camera switched on, so the pause it needs after that runs while
    // the window is built.
    // Returns 0 to go on, or the exit code after a line on standard error that says why not.
    int StartCamera();
    // Runs the station; returns the process exit code. Start-up failures end the process from
    // inside (exit codes 1 and 2).
    int InitInstance(Notifier& notifier);

private:
    // The single-instance step (kestrel_app_posix.cpp, kestrel_app_windows.cpp): the running
    // station closed and this one's claim taken; 0, or the exit code after a line on standard
    // error.
    int ClaimStation();
    // The main window's start-up and run; `serve` starts serving the clients once it is up.
    // `server` may be null (see CKestrelDlg).
    int RunWindow(Notifier& notifier, StationServer* server, const std::function<void()>& serve);

    CameraLink m_Link;
#ifdef _WIN32
    std::unique_ptr<StationInstance> m_Instance;  // held for the whole run
#else
    std::unique_ptr<StationSocket> m_Socket;  // claimed, served once the application runs
#endif
    std::unique_ptr<CameraSwitchOn> m_SwitchedOn;
};
