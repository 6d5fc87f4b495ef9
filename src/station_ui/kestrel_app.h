// The application's start-up: one station at a time (a newly started station closes the running
// one, which saves and releases the camera first, and claims the station's socket before it opens
// the camera), then the main window, run until it ends. The application holds the station's one
// camera link.
#pragma once

#include <memory>

#include "camera_link/camera_link.h"

class CameraSwitchOn;
class Notifier;
class StationSocket;

// The exit code of a start refused because a running station did not close (it hangs, keeps its
// socket busy, or is another user's process): two stations never run side by side.
constexpr int EXIT_STATION_RUNNING = 75;

class CKestrelApp {
public:
    // The camera is reached through `driver` (not owned; it outlives the application).
    explicit CKestrelApp(CameraDriver& driver);
    ~CKestrelApp();
    // The start-up's first steps, taken before the application object exists: the running
    // station closed (the camera is free once it answers), the station's socket claimed, then the
    // camera switched on, so the pause it needs after that runs while the window is built.
    // Returns 0 to go on, or the exit code after a line on standard error that says why not.
    int StartCamera();
    // Runs the station; returns the process exit code. Start-up failures end the process from
    // inside (exit codes 1 and 2).
    int InitInstance(Notifier& notifier);

private:
    CameraLink m_Link;
    std::unique_ptr<StationSocket> m_Socket;  // claimed, served once the application runs
    std::unique_ptr<CameraSwitchOn> m_SwitchedOn;
};
