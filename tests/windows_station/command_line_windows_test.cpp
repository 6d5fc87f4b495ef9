// The station's command line on Windows, where the settings are the registry's own key: no
// settings file can be named, and the help names neither a file nor the POSIX variables.
#include "station/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineOnWindows, ASettingsFileCannotBeNamed)
{
    StationOptions options;
    std::string error;
    EXPECT_FALSE(ParseStationOptions({"--registry=C:\\settings.reg"}, &options, &error));
    EXPECT_NE(error.find("registry"), std::string::npos) << error;
    EXPECT_TRUE(options.registry.empty());
}

TEST(CommandLineOnWindows, HelpNamesTheRegistryKeyAndOnlyVariablesThatApply)
{
    const std::string help = StationUsage({});
    EXPECT_NE(help.find("HKEY_CURRENT_USER\\Software\\Orbel Tandor"), std::string::npos) << help;
    EXPECT_NE(help.find("ORBEL_VISTREL_CAMERA"), std::string::npos) << help;
    for (const char* absent : {"--registry", "ORBEL_VISTREL_REGISTRY", "ORBEL_VISTREL_SOCKET", "XDG_", "HOME"})
        EXPECT_EQ(help.find(absent), std::string::npos) << absent << " in:\n" << help;
}

}  // namespace
