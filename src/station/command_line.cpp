// Command-line options of the station.
#include "station/command_line.h"

#include <cstdlib>

#include "platform/default_paths.h"

namespace {

// Windows keeps the settings in the registry itself: there is no settings file to name and no
// socket, so neither their options nor their variables exist there.
#ifdef _WIN32
constexpr bool SETTINGS_IN_A_FILE = false;
#else
// Tested with ordinary ifs below, so both variants of the option handling and the help are
// compiled on every system.
constexpr bool SETTINGS_IN_A_FILE = true;
#endif

// The environment variables the station reads.
std::vector<UsageRow> StationEnvironmentRows()
{
    // These rows are help text only; a variable added or dropped in the code has to be changed
    // here by hand, in both lists when it exists on both kinds of system.
    if (!SETTINGS_IN_A_FILE)
        return {
            {"ORBEL_VISTREL_CAMERA", "the camera backend when --camera is not given"},
            {"ORBEL_VISTREL_TIMING", "a file for the timing trace: start-up and capture marks, each\n"
                                     "with the time so far in protocol waits and in the camera"},
        };
    return {
        {"ORBEL_VISTREL_CAMERA", "the camera backend when --camera is not given"},
        {"ORBEL_VISTREL_REGISTRY", "the settings file when --registry is not given"},
        {"ORBEL_VISTREL_SOCKET", "the socket badge applications connect to (default\n"
                                 "$XDG_RUNTIME_DIR/orbel-vistrel/station.sock, else\n"
                                 "~/.cache/orbel-vistrel/station.sock)"},
        {"ORBEL_VISTREL_TIMING", "a file for the timing trace: start-up and capture marks, each\n"
                                 "with the time so far in protocol waits and in the camera"},
        {"XDG_CONFIG_HOME", "the folder of the settings file (default ~/.config)"},
        {"XDG_RUNTIME_DIR", "the folder of the socket"},
        {"XDG_PICTURES_DIR", "the folder of stills unless the settings name one (default\n"
                             "~/Pictures)"},
        {"HOME", "the base of the defaults above"},
    };
}

}  // namespace

bool RefusedRegistryOption(const std::string& arg, std::string* error)
{
    // Where the settings are in a file this returns false at once and leaves `error` alone. Only
    // the form with "=" is caught: a bare "--registry" is left to the parser, which reports it as
    // unknown.
    if (SETTINGS_IN_A_FILE || arg.rfind("--registry=", 0) != 0)
        return false;
    *error = "option --registry names a settings file; on this system the settings are in the registry";
    return true;
}

// Works through the arguments in order and stops at the first bad one, so after a false return
// `options` may be partly filled. A repeated option takes its last value.
bool ParseStationOptions(const std::vector<std::string>& args, StationOptions* options, std::string* error)
{
    // Read before the arguments so that --camera overwrites it. A variable that is set but empty
    // counts as not set.
    if (const char* camera = std::getenv("ORBEL_VISTREL_CAMERA"); camera != nullptr && *camera != 0)
        options->camera = camera;
    for (const std::string& arg : args) {
        if (RefusedRegistryOption(arg, error))
            return false;
        // Matches the name together with its "=" and stores the rest, later "=" signs included:
        // "--camera=virtual:fps=10" gives "virtual:fps=10". A bare "--camera" does not match and
        // ends as an unknown option.
        auto valueOf = [&](const char* name, std::string* out) {
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0)
                return false;
            *out = arg.substr(prefix.size());
            return true;
        };
        if (valueOf("--camera", &options->camera) || valueOf("--registry", &options->registry)) {
            // Asks which option this argument was before looking at its field, because the other
            // field may rightly be empty: after "--camera=virtual" the registry is still "".
            // "--camera=" is refused even when the environment named a backend, as the empty value
            // has already replaced it.
            if ((arg.rfind("--camera=", 0) == 0 && options->camera.empty()) ||
                (arg.rfind("--registry=", 0) == 0 && options->registry.empty())) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            continue;
        }
        // The flags must match exactly and are only recorded here. --help and --version do not end
        // the loop, so a wrong argument after them still makes the parse fail.
        if (arg == "--non-interactive")
            options->nonInteractive = true;
        else if (arg == "--list-cameras")
            options->listCameras = true;
        else if (arg == "--check-framing")
            options->checkFraming = true;
        else if (arg == "--set-password")
            options->setPassword = true;
        else if (arg == "--help" || arg == "-h")
            options->help = true;
        else if (arg == "--version")
            options->version = true;
        else {
            *error = "unknown option " + arg + " (see --help)";
            return false;
        }
    }
    return true;
}

// Puts the caller's own rows between the shared ones, so that --help and --version stay last in
// each executable's list.
std::vector<UsageRow> OptionRows(const std::vector<UsageRow>& own)
{
    std::vector<UsageRow> rows = {
        {"--camera=BACKEND", "the camera backend (below); else $ORBEL_VISTREL_CAMERA, else\n"
                             "the \"Camera\" setting, else virtual"},
    };
    // Goes by the same constant as RefusedRegistryOption, so the help does not offer an option
    // that the parser refuses.
    if (SETTINGS_IN_A_FILE)
        rows.push_back({"--registry=FILE", "the settings file (below); else $ORBEL_VISTREL_REGISTRY"});
    rows.insert(rows.end(), own.begin(), own.end());
    rows.push_back({"--help", "show this text and exit"});
    rows.push_back({"--version", "show the version and exit"});
    return rows;
}

std::string HelpReferenceSections(const std::vector<UsageRow>& cameraBackends)
{
    // Each heading begins with a line break, which sets it off from the text before it; a caller
    // can append the result directly to its option table.
    return "\nCamera backends:\n" + UsageTable(cameraBackends) + "\nEnvironment:\n" +
           UsageTable(StationEnvironmentRows()) + "\nSettings:\n" + Indented(SettingsPlaceText());
}

std::string StationUsage(const std::vector<UsageRow>& cameraBackends)
{
    // Nothing ties these rows to the flags that ParseStationOptions compares: a new flag needs a
    // field, a comparison there and a row here. --camera, --registry, --help and --version are
    // left out because OptionRows adds them.
    const std::vector<UsageRow> own = {
        {"--non-interactive", "message boxes print 'caption: text' on standard error and\n"
                              "count as OK (kiosks, scripts)"},
        {"--list-cameras", "list the video capture devices and exit"},
        {"--check-framing", "load the framing assistant's face detector, say whether it\n"
                            "works and where it came from, and exit (0 ready, 1 off)"},
        {"--set-password", "read a new settings password from standard input, store its\n"
                           "hash and exit (an empty line twice removes the password)"},
    };
    return "Usage: orbel-vistrel [OPTION]...\n"
           "The badge photo station: the camera's live picture, stills with or without flash,\n"
           "their review and delivery to a file, the clipboard or a badge application.\n"
           "\n"
           "Options:\n" +
           UsageTable(OptionRows(own)) + HelpReferenceSections(cameraBackends) +
           "\nExit codes: 0 closed; 1 \"Failure to start device\" or \"Failure in Capture\"; 2 \"Camera\n"
           "not found\" (no supported model answers); 64 a usage error; 65 --set-password got no\n"
           "answer (standard input ended first), nothing changed.\n";
}
