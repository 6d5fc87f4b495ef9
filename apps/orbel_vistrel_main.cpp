// The station executable: command line, administrator commands, then the station.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "station/command_line.h"
#include "station/set_password.h"

int main(int argc, char** argv)
{
    StationOptions options;
    std::string error;
    if (!ParseStationOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "orbel-vistrel: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(StationUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orbel-vistrel %s\n", STATION_VERSION);
        return 0;
    }
    if (!options.registry.empty())
        SetRegistryFilePath(options.registry);
    if (options.setPassword)
        return RunSetPassword(stdin, stderr);
    std::fputs("orbel-vistrel: the station window is not part of this build yet\n", stderr);
    return 2;
}
