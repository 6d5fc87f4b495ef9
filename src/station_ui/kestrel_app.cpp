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

CKestrelApp::CKestrelApp() = default;
CKestrelApp::~CKestrelApp() = default;

void CKestrelApp::StartCamera()
{
    // A running station closes itself (zoom read, camera closed, settings saved, client told)
    // before it answers, so the camera is free from here on.
    CloseRunningStation();
    TimingMark("running station closed");
    m_SwitchedOn = std::make_unique<CameraSwitchOn>();
    TimingMark("camera switched on");
}

int CKestrelApp::InitInstance(Notifier& notifier)
{
    if (!m_SwitchedOn)
        StartCamera();
    StationServer server;
    std::string error;
    if (!server.Listen(&error))
        std::fprintf(stderr, "orbel-vistrel: client messaging is off: %s\n", error.c_str());

    CKestrelDlg dialog(notifier, &server);
    TimingMark("window built");
    if (auto* qtNotifier = dynamic_cast<QtNotifier*>(&notifier))
        qtNotifier->SetParent(&dialog);
    // SIGTERM, SIGINT and SIGHUP run the close sequence (settings saved, client told) without
    // asking anything: a logout or a service stop does not wait for an answer.
    WatchTerminationSignals(&dialog, [&dialog](int) { dialog.CloseNow(); });
    if (!dialog.Initialize(std::move(m_SwitchedOn)))
        return 1;
    dialog.Run();
    return 0;
}
