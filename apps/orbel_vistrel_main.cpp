// The station executable: command line, administrator commands, camera backend, then the
// station's window until it closes.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "camera_backend/camera_backend.h"
#include "camera_link/camera_driver.h"
#include "framing_assistant/face_detector.h"
#include "platform/clock.h"
#ifndef _WIN32
#include "platform/messaging/descriptor_budget.h"
#endif
#include "platform/registry.h"
#include "platform/timing_trace.h"
#include "station/camera_choice.h"
#include "station/command_line.h"
#include "station/set_password.h"
#include "station/station_version.h"
#include "station_ui/kestrel_app.h"
#include "station_ui/qt_notifier.h"

// The usual exit code of a usage error (a bad option, an unknown camera backend, also one stored
// in the settings).
constexpr int EXIT_USAGE = 64;
#ifndef _WIN32
// The exit code when the process may not open enough files to run (EX_OSERR).
constexpr int EXIT_TOO_FEW_DESCRIPTORS = 71;
#endif

namespace {

// --check-framing: loads the face detector as the window would, from the places the station
// finds on its own, and says on standard output whether the framing assistant works.
int CheckFraming()
{
    const std::string module = DefaultFaceDetectorModule();
    const std::string model = DefaultLandmarkModel();
    std::string why;
    if (LoadFaceDetector(module, model, &why) == nullptr) {
        std::printf("framing assistant off: %s\n", why.c_str());
        return 1;
    }
    std::printf("framing assistant ready: module %s, model %s\n", module.c_str(), model.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    StartTimingTraceFromEnvironment();
    TimingMark("main");
    StationOptions options;
    std::string error;
    if (!ParseStationOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "orbel-vistrel: %s\nTry 'orbel-vistrel --help' for the options.\n", error.c_str());
        return EXIT_USAGE;
    }
    if (!options.registry.empty())
        SetRegistryFilePath(options.registry);
    if (options.help) {
        std::fputs(StationUsage(CameraBackendRows()).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orbel-vistrel %s\n", StationVersion());
        return 0;
    }
    if (options.listCameras) {
        std::fputs(ListCameras().c_str(), stdout);
        return 0;
    }
    if (options.checkFraming)
        return CheckFraming();
    if (options.setPassword)
        return RunSetPassword(stdin, stderr);

#ifndef _WIN32
    // With too few descriptors Qt, the display connection or GLib would fail somewhere inside
    // (some hang, some abort): the station says so and does not start.
    const long descriptors = RaiseDescriptorLimit();
    if (descriptors < DESCRIPTORS_TO_START) {
        std::fprintf(stderr,
                     "orbel-vistrel: this process may open only %ld files (ulimit -n); the station needs at least "
                     "%ld\n",
                     descriptors, DESCRIPTORS_TO_START);
        return EXIT_TOO_FEW_DESCRIPTORS;
    }
#endif

    CameraChoice choice;
    std::unique_ptr<CameraDriver> camera = CreateChosenCamera(options.camera, GetClock(), &choice, &error);
    if (!camera) {
        // A bad stored value is the settings' fault, not the command line's: no pointer to --help.
        std::fprintf(stderr, "orbel-vistrel: %s\n%s", error.c_str(),
                     choice.stored ? "" : "Try 'orbel-vistrel --help' for the options.\n");
        return EXIT_USAGE;
    }
    CKestrelApp station(*camera);
    if (const int code = station.StartCamera())
        return code;
    QApplication application(argc, argv);
    QApplication::setApplicationName("orbel-vistrel");
    QApplication::setApplicationVersion(StationVersion());
    QGuiApplication::setDesktopFileName("orbel-vistrel");  // the installed desktop entry
    QApplication::setQuitOnLastWindowClosed(false);        // a client may hide the station
    TimingMark("application ready");
    QtNotifier notifier(options.nonInteractive);
    return station.InitInstance(notifier);
}
