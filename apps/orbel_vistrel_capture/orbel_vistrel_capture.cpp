// orbel-vistrel-capture: one still from the command line through the station's own bring-up,
// capture sequence and output, with the settings of the registry; exit 0 once it is written,
// otherwise the reason on standard error and a non-zero exit code. Options: Usage() below.
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_backend/camera_backend.h"
#include "camera_link/camera_link.h"
#include "capture/capture_sequence.h"
#include "capture/file_naming.h"
#include "headless_station.h"
#include "platform/clock.h"
#include "platform/program_name.h"
#include "platform/registry.h"
#include "platform/timing_trace.h"
#include "platform/usage_text.h"
#include "platform/whole_file.h"
#include "station/camera_choice.h"
#include "station/command_line.h"
#include "station/settings_store.h"
#include "station/station_version.h"

namespace {

constexpr const char* PROGRAM = "orbel-vistrel-capture";
// After a usage error: where the options are explained (the whole help is --help's).
constexpr const char* HELP_HINT = "Try 'orbel-vistrel-capture --help' for the options.\n";

// Exit codes besides the station's own start-up failures (1: no camera, 2: no supported model);
// 64 is the usual code of a command-line usage error.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 64;

struct CaptureOptions {
    std::string camera;  // --camera or $ORBEL_VISTREL_CAMERA; empty: the settings' choice
    std::string registry;
    std::string output;
    bool flash = false;
    bool help = false;
    bool version = false;
};

std::string Usage()
{
    const std::vector<UsageRow> own = {
        {"--output=FILE", "write the still to FILE, by its extension: .jpg or .jpeg JPEG,\n"
                          ".bmp BMP, .png PNG (any other is a usage error); without it\n"
                          "the \"Capture Type\" (JPG or BMP) and \"JPG File Name\" settings\n"
                          "decide"},
        {"--flash", "take the still with flash (else the \"FlashCapture\" setting)"},
    };
    return "Usage: orbel-vistrel-capture [OPTION]...\n"
           "Takes one still through the station's own start-up, capture and processing, with the\n"
           "settings file's crop, sharpness, corrections and output, and writes it to a file.\n"
           "\n"
           "Options:\n" +
           UsageTable(OptionRows(own)) + HelpReferenceSections(CameraBackendRows()) +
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
        if (RefusedRegistryOption(arg, error))
            return false;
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

// The file formats --output writes, by the name's extension.
enum class OutputFormat { Jpeg, Bmp, Png };

// The format of --output=FILE by its extension in any letter case: .jpg and .jpeg JPEG, .bmp
// BMP, .png PNG. False for any other name (also one that is only an extension, ".png"): the
// command would write something the name does not say.
bool OutputFormatOf(const std::string& fileName, OutputFormat* format)
{
    const size_t slash = fileName.find_last_of('/');
    std::string lower = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&lower](const std::string& suffix) {
        return lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".jpg") || endsWith(".jpeg"))
        *format = OutputFormat::Jpeg;
    else if (endsWith(".bmp"))
        *format = OutputFormat::Bmp;
    else if (endsWith(".png"))
        *format = OutputFormat::Png;
    else
        return false;
    return true;
}

// Writes the BMP still at `bmpPath` to `pngPath` as PNG, replacing the file whole or not at all
// (a symbolic link at the name is replaced, never followed). False with the reason.
bool WritePngFromBmp(const std::string& bmpPath, const std::string& pngPath, std::string* problem)
{
    const QImage still(QString::fromStdString(bmpPath), "BMP");
    if (still.isNull()) {
        *problem = "the still could not be read back for PNG";
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!still.save(&buffer, "PNG")) {
        *problem = "the still could not be encoded as PNG";
        return false;
    }
    int errorNumber = 0;
    if (!ReplaceFileWhole(pngPath, bytes.toStdString(), FileMode::UserUmask, &errorNumber)) {
        *problem = "Error in PNG file save: " + pngPath + ": " + std::strerror(errorNumber);
        return false;
    }
    return true;
}

// Where the settings send a still, or "" with *problem when they need an operator.
std::string SettingsDestination(const CaptureSettings& capture, std::string* problem)
{
    if (capture.m_CaptureType != CAPTURE_JPG && capture.m_CaptureType != CAPTURE_BMP) {
        *problem = "the \"Capture Type\" setting sends stills to the clipboard; give --output=FILE";
        return {};
    }
    if (capture.m_SaveFileType != 0) {
        *problem = "the \"Save File Type\" setting asks the operator for each file name; give --output=FILE";
        return {};
    }
    return capture.m_CaptureType == CAPTURE_JPG ? capture.m_JpgFileName : BmpFileName(capture.m_JpgFileName);
}

int Fail(const std::string& text, int code = EXIT_FAILED)
{
    std::fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str());
    return code;
}

// Where the still goes: the file named (by --output or the settings), its format, and the file
// the station writes (for PNG, a lossless BMP in a private folder, re-encoded afterwards).
struct StillTarget {
    std::string destination;
    OutputFormat format = OutputFormat::Jpeg;
    std::string written;
};

// The still's target, settled before the camera moves: EXIT_OK, or the exit code after saying
// why the still has nowhere to go.
int ResolveTarget(const CaptureOptions& options, QTemporaryDir& pngWork, StillTarget* target)
{
    target->destination = options.output;
    if (!options.output.empty() && !OutputFormatOf(options.output, &target->format)) {
        std::fprintf(stderr, "%s: --output=%s: the name must end in .jpg, .jpeg, .bmp or .png\n%s", PROGRAM,
                     options.output.c_str(), HELP_HINT);
        return EXIT_USAGE;
    }
    if (options.output.empty()) {
        StationSettings settings;
        LoadSettings(settings, 1920, 1080);
        std::string problem;
        target->destination = SettingsDestination(settings.capture, &problem);
        if (target->destination.empty())
            return Fail(problem);
    }
    target->written = target->destination;
    if (!options.output.empty() && target->format == OutputFormat::Png) {
        if (!pngWork.isValid())
            return Fail("no temporary folder for the PNG still: " + pngWork.errorString().toStdString());
        target->written = pngWork.filePath("still.bmp").toStdString();
    }
    return EXIT_OK;
}

// One still without review, with or without flash, on a started station. True when it was
// delivered.
bool CaptureOneStill(MainWindow& window, CaptureSequence& sequence, const CaptureOptions& options,
                     const StillTarget& target)
{
    window.Context().settings.capture.m_PreviewCapture = 0;
    if (options.flash)
        window.Context().settings.capture.m_FlashCapture = 1;
    UpdateMainWindowControls(window.Context());
    if (!options.output.empty())
        sequence.SetOutputFile(target.written, target.format == OutputFormat::Jpeg ? CAPTURE_JPG : CAPTURE_BMP);
    bool failed = false;
    sequence.onCaptureFailed = [&failed] { failed = true; };
    sequence.OnCapture();
    return !failed && sequence.StillDelivered();
}

}  // namespace

int main(int argc, char** argv)
{
    SetProgramName(PROGRAM);
    StartTimingTraceFromEnvironment();
    TimingMark("main");
    CaptureOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, error.c_str(), HELP_HINT);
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

    CameraChoice choice;
    std::unique_ptr<CameraDriver> camera = CreateChosenCamera(options.camera, GetClock(), &choice, &error);
    if (!camera) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, error.c_str(), choice.stored ? "" : HELP_HINT);
        return EXIT_USAGE;
    }

    MemoryControls controls;
    StderrNotifier notifier;
    HeadlessHost host;
    CameraLink link(camera.get());
    MainWindow window(controls, notifier, host, link);
    auto* sequence = new CaptureSequence(window, host);
    window.AttachExtension(std::unique_ptr<MainWindowExtension>(sequence));

    QTemporaryDir pngWork;
    StillTarget target;
    if (const int code = ResolveTarget(options, pngWork, &target); code != EXIT_OK)
        return code;
    // The station's start-up: settings, camera open and bring-up, model detection.
    if (!window.OnInitDialog())
        return host.exitCode > 0 ? host.exitCode : EXIT_FAILED;
    window.OnTimer();  // the first preview tick makes the frame bitmaps
    const bool delivered = CaptureOneStill(window, *sequence, options, target);
    link.CameraClose();
    if (!delivered)
        return Fail("no still was written to " + target.destination);
    if (target.written != target.destination && !WritePngFromBmp(target.written, target.destination, &error))
        return Fail(error + "; no still was written to " + target.destination);
    std::printf("%s\n", target.destination.c_str());
    return EXIT_OK;
}
