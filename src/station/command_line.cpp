// Command-line options of the station.
#include "station/command_line.h"

#include <cstdlib>

bool ParseStationOptions(const std::vector<std::string>& args, StationOptions* options, std::string* error)
{
    if (const char* camera = std::getenv("ORBEL_VISTREL_CAMERA"); camera != nullptr && *camera != 0)
        options->camera = camera;
    for (const std::string& arg : args) {
        auto valueOf = [&](const char* name, std::string* out) {
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0)
                return false;
            *out = arg.substr(prefix.size());
            return true;
        };
        if (valueOf("--camera", &options->camera) || valueOf("--registry", &options->registry)) {
            if ((arg.rfind("--camera=", 0) == 0 && options->camera.empty()) ||
                (arg.rfind("--registry=", 0) == 0 && options->registry.empty())) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            continue;
        }
        if (arg == "--non-interactive")
            options->nonInteractive = true;
        else if (arg == "--list-cameras")
            options->listCameras = true;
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

std::string StationUsage()
{
    return "Usage: orbel-vistrel [options]\n"
           "The badge photo station.\n"
           "\n"
           "  --camera=BACKEND       camera backend: virtual[:settings] (default virtual),\n"
           "                      or v4l2[:device=/dev/videoN] for a USB Video Class camera\n"
           "                      also $ORBEL_VISTREL_CAMERA\n"
           "  --registry=FILE     settings file (default $XDG_CONFIG_HOME/orbel-tandor/registry.reg)\n"
           "                      also $ORBEL_VISTREL_REGISTRY\n"
           "  --non-interactive   message boxes print 'caption: text' on standard error and count as OK\n"
           "  --list-cameras      list the video capture devices and exit\n"
           "  --set-password      read a new settings password from standard input and store its hash\n"
           "  --help, --version\n";
}
