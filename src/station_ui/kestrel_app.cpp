// Single instance and the main window's run.
#include "station_ui/kestrel_app.h"

#include <cstdio>
#include <string>

#include "camera_control/bring_up.h"
#include "platform/messaging/client_messaging.h"
#include "platform/termination_signals.h"
#include "platform/timing_trace.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/qt_notifier.h"

namespace {

// How long a starting station waits for the running one to close: its close sequence reads the
// zoom, closes the camera, saves the settings and waits up to 5 s for its client.
constexpr int CLOSE_WAIT_MS = 30000;

}  // namespace

CKestrelApp::CKestrelApp(CameraDriver& driver) : m_Link(&driver)
{
}

CKestrelApp::~CKestrelApp() = default;

int CKestrelApp::StartCamera()
{
    // A running station closes itself (zoom read, camera closed, settings saved, client told)
    // before it answers, so the camera is free from here on. One that does not close in time is
    // left alone, and this station does not start beside it.
    std::string problem;
    if (CloseRunningStation(CLOSE_WAIT_MS, &problem) == RunningStation::NotClosed) {
        std::fprintf(stderr, "orbel-vistrel: a station is already running and did not close: %s\n", problem.c_str());
        return EXIT_STATION_RUNNING;
    }
    TimingMark("running station closed");
    // The socket is claimed before the camera is opened: of two stations starting at once, the
    // one that finds the other listening ends here, without touching the camera.
    ClaimFailure failure = ClaimFailure::None;
    m_Socket = StationSocket::Claim(&problem, &failure);
    if (failure == ClaimFailure::StationRunning) {
        std::fprintf(stderr, "orbel-vistrel: %s; a second station does not start\n", problem.c_str());
        return EXIT_STATION_RUNNING;
    }
    if (!m_Socket)
        std::fprintf(stderr, "orbel-vistrel: client messaging is off: %s\n", problem.c_str());
    m_SwitchedOn = std::make_unique<CameraSwitchOn>(m_Link);
    TimingMark("camera switched on");
    return 0;
}

int CKestrelApp::InitInstance(Notifier& notifier)
{
    if (!m_SwitchedOn)
        if (const int code = StartCamera())
            return code;
    StationServer server;
    CKestrelDlg dialog(notifier, &server, m_Link);
    TimingMark("window built");
    if (auto* qtNotifier = dynamic_cast<QtNotifier*>(&notifier))
        qtNotifier->SetParent(&dialog);
    // SIGTERM, SIGINT and SIGHUP run the close sequence (settings saved, client told) without
    // asking anything: a logout or a service stop does not wait for an answer.
    WatchTerminationSignals(&dialog, [&dialog](int) { dialog.CloseNow(); });
    if (!dialog.Initialize(std::move(m_SwitchedOn)))
        return 1;
    // Clients are served once the station is up: what they sent during the start (a close
    // request from a newly started station among it) waited in the socket's queue, and no
    // request runs in the middle of the camera's bring-up.
    if (m_Socket)
        server.Serve(std::move(m_Socket));
    dialog.Run();
    return 0;
}
