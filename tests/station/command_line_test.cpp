// The station's command line.
#include "station/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// ORBEL_VISTREL_CAMERA belongs to the whole process, so it is cleared before the first parse and
// again after the one case that needs it.
TEST(CommandLine, OptionsAndErrors)
{
    unsetenv("ORBEL_VISTREL_CAMERA");
    StationOptions o;
    std::string error;
    ASSERT_TRUE(ParseStationOptions({"--camera=virtual:model=4,fps=0", "--registry=/tmp/r.reg", "--non-interactive"},
                                    &o, &error));
    EXPECT_EQ(o.camera, "virtual:model=4,fps=0");
    EXPECT_EQ(o.registry, "/tmp/r.reg");
    EXPECT_TRUE(o.nonInteractive);
    EXPECT_FALSE(o.setPassword);

    setenv("ORBEL_VISTREL_CAMERA", "virtual:model=13", 1);
    // Fresh options, so the camera found here cannot be left over from the first parse.
    StationOptions fromEnv;
    ASSERT_TRUE(ParseStationOptions({"--set-password"}, &fromEnv, &error));
    EXPECT_EQ(fromEnv.camera, "virtual:model=13");
    EXPECT_TRUE(fromEnv.setPassword);
    unsetenv("ORBEL_VISTREL_CAMERA");

    // An option given with an empty value is refused, not treated as absent, and so is a bare word
    // without dashes.
    for (const char* bad : {"--password=secret", "--camera=", "--registry=", "-x", "extra"}) {
        StationOptions b;
        EXPECT_FALSE(ParseStationOptions({bad}, &b, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
