// orbel-vistrel-capture: one still from the command line through the station's own bring-up,
// capture sequence and output, with the settings of the registry; exit 0 once it is written,
// otherwise the reason on standard error and a non-zero exit code. Options: Usage() below.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "camera_backend/camera_backend.h"
#include "camera_link/camera_link.h"
#include "capture/capture_sequence.h"
#include "capture/file_naming.h"
#include "headless_station.h"
#include "platform/clock.h"
#include "platform/default_paths.h"
#include "platform/registry.h"
#include "platform/usage_text.h"
#include "station/command_line.h"
#include "station/settings_store.h"
#include "station/station_version.h"

namespace {

constexpr const char* PROGRAM = "orbel-vistrel-capture";

// Exit codes besides the station's own start-up failures (1: no camera, 2: no supported model);
// 64 is the usual code of a command-line usage error.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 64;

struct CaptureOptions {
    std::string camera = "virtual";
    std::string registry;
    std::string output;
    bool flash = false;
    bool help = false;
    bool version = false;
};

std::string Usage()
{
    return "Usage: orbel-vistrel-capture [OPTION]...\n"
           "Takes one still through the station's own start-up, capture and processing, with the\n"
           "settings file's crop, sharpness, corrections and output, and writes it to a file.\n"
           "\n"
           "Options:\n" +
           UsageTable({
               {"--camera=BACKEND", "the camera backend (below); else $ORBEL_VISTREL_CAMERA, else\n"
                                    "the \"Camera\" setting, else virtual"},
               {"--registry=FILE", "the settings file (below); else $ORBEL_VISTREL_REGISTRY"},
               {"--output=FILE", "write the still to FILE, by its extension: .jpg or .jpeg JPEG,\n"
                                 ".bmp BMP, .png PNG (any other is a usage error); without it\n"
                                 "the \"Capture Type\" (JPG or BMP) and \"JPG File Name\" settings\n"
                                 "decide"},
               {"--flash", "take the still with flash (else the \"FlashCapture\" setting)"},
               {"--help", "show this text and exit"},
               {"--version", "show the version and exit"},
           }) +
           "\nCamera backends:\n" + UsageTable(CameraBackendRows()) + "\nEnvironment:\n" +
           UsageTable(StationEnvironmentRows()) + "\nSettings:\n" + Indented(SettingsPlaceText()) +
           "\nIt prints the file written and exits 0 once the file is complete. Exit codes: 1 no\n"
           "still written (no camera, a failed capture or write); 2 \"Camera not found\" (no\n"
           "supported model answers); 64 a usage error.\n";
}

bool ParseOptions(const std::vector<std::string>& args, CaptureOptions* options, std::string* error)
{
    if (const char* camera = std::getenv("ORBEL_VISTREL_CAMERA"); camera != nullptr && *camera != 0)
        options->camera = camera;
    for (const std::string& arg : args) {
        auto value = [&arg](const char* prefix, std::string* out) {
            const std::string p = prefix;
            if (arg.compare(0, p.size(), p) != 0)
                return false;
            *out = arg.substr(p.size());
            return true;
        };
        if (arg == "--flash")
            options->flash = true;
        else if (arg == "--help" || arg == "-h")
            options->help = true;
        else if (arg == "--version")
            options->version = true;
        else if (value("--camera=", &options->camera) || value("--registry=", &options->registry) ||
                 value("--output=", &options->output)) {
            if (arg.back() == '=') {
                *error = "missing value: " + arg;
                return false;
            }
        } else {
            *error = "unknown option: " + arg;
            return false;
        }
    }
    return true;
}

// The file type of --output: its extension, else the setting when it names a file type.
int OutputType(const std::string& fileName, int captureType)
{
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&lower](const std::string& suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".bmp"))
        return CAPTURE_BMP;
    if (endsWith(".jpg") || endsWith(".jpeg"))
        return CAPTURE_JPG;
    return captureType == CAPTURE_BMP ? CAPTURE_BMP : CAPTURE_JPG;
}

// Where the settings send a still, or "" with *problem when they need an operator.
std::string SettingsDestination(const StationState& s, std::string* problem)
{
    if (s.m_CaptureType != CAPTURE_JPG && s.m_CaptureType != CAPTURE_BMP) {
        *problem = "the \"Capture Type\" setting sends stills to the clipboard; give --output=FILE";
        return {};
    }
    if (s.m_SaveFileType != 0) {
        *problem = "the \"Save File Type\" setting asks the operator for each file name; give --output=FILE";
        return {};
    }
    return s.m_CaptureType == CAPTURE_JPG ? s.m_JpgFileName : BmpFileName(s.m_JpgFileName);
}

int Fail(const std::string& text, int code = EXIT_FAILED)
{
    std::fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, error.c_str(), Usage().c_str());
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return EXIT_OK;
    }
    if (options.version) {
        std::printf("%s %s\n", PROGRAM, StationVersion());
        return EXIT_OK;
    }
    if (!options.registry.empty())
        SetRegistryFilePath(options.registry);

    std::unique_ptr<CameraDriver> camera = CreateCameraBackend(options.camera, GetClock(), &error);
    if (!camera) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, error.c_str(), Usage().c_str());
        return EXIT_USAGE;
    }

    StationState state;
    MemoryControls controls;
    StderrNotifier notifier;
    HeadlessHost host;
    MainWindow window(state, controls, notifier, host);
    auto* sequence = new CaptureSequence(window, host);
    window.AttachExtension(std::unique_ptr<MainWindowExtension>(sequence));

    // Fail before the camera moves when the settings cannot say where the still goes.
    std::string destination = options.output;
    int outputType = CAPTURE_JPG;
    {
        StationState settings;
        LoadSettings(settings, 1920, 1080);
        if (destination.empty()) {
            destination = SettingsDestination(settings, &error);
            if (destination.empty())
                return Fail(error);
        } else {
            outputType = OutputType(destination, settings.m_CaptureType);
        }
    }

    // The station's start-up: settings, camera open and bring-up, model detection.
    CameraInstallDriver(camera.get());
    const bool started = window.OnInitDialog();
    if (!started) {
        CameraInstallDriver(nullptr);
        return host.exitCode > 0 ? host.exitCode : EXIT_FAILED;
    }
    window.OnTimer();  // the first preview tick makes the frame bitmaps

    // One still without review, with or without flash.
    state.m_PreviewCapture = 0;
    if (options.flash)
        state.m_FlashCapture = 1;
    UpdateMainWindowControls(window.Context());
    if (!options.output.empty())
        sequence->SetOutputFile(destination, outputType);
    bool failed = false;
    sequence->onCaptureFailed = [&failed] { failed = true; };
    sequence->OnCapture();
    failed = failed || !sequence->StillDelivered();

    CameraClose();
    CameraInstallDriver(nullptr);
    if (failed)
        return Fail("no still was written to " + destination);
    std::printf("%s\n", destination.c_str());
    return EXIT_OK;
}
