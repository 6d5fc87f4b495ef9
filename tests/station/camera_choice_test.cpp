// The camera backend of a start, through the station's own command line, environment and
// settings file: the command line wins over $ORBEL_VISTREL_CAMERA, which wins over the stored
// "Camera" value, which wins over the virtual camera; a stored value that cannot be used is
// refused with its name and file; the look at the settings file changes nothing in it.
#include "station/camera_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station/command_line.h"

namespace {

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

constexpr const char* KEY_HEADER = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n";

struct Case {
    const char* name;
    const char* commandLine;                  // --camera=..., null: none
    const char* environment;                  // $ORBEL_VISTREL_CAMERA, null: unset
    std::optional<std::string> settingsFile;  // the whole file, none: no file
    const char* backend;                      // the backend made, null: none is made
    bool stored;                              // it came from the settings
    const char* errorHas;                     // the refusal names this (with the value and file)
};

const std::string V4L2_STORED = std::string(KEY_HEADER) + "\"Camera\"=\"v4l2:device=/dev/video5\"\n";
const std::string BAD_STORED = std::string(KEY_HEADER) + "\"Camera\"=\"usb3\"\n";

const Case CASES[] = {
    {"nothing anywhere, no settings file", nullptr, nullptr, std::nullopt, "virtual", false, nullptr},
    {"a settings file without the value", nullptr, nullptr, std::string(KEY_HEADER) + "\"Sharpness\"=dword:00000002\n",
     "virtual", false, nullptr},
    {"an empty stored value", nullptr, nullptr, std::string(KEY_HEADER) + "\"Camera\"=\"\"\n", "virtual", false,
     nullptr},
    {"stored only", nullptr, nullptr, V4L2_STORED, "v4l2:device=/dev/video5", true, nullptr},
    {"the environment over the stored value", nullptr, "virtual:model=13", V4L2_STORED, "virtual:model=13", false,
     nullptr},
    {"the command line over both", "virtual:model=4", "virtual:model=13", V4L2_STORED, "virtual:model=4", false,
     nullptr},
    {"the command line over the environment", "v4l2:device=/dev/video3", "virtual:model=13", std::nullopt,
     "v4l2:device=/dev/video3", false, nullptr},
    {"a bad stored value is not looked at under the command line", "virtual", nullptr, BAD_STORED, "virtual", false,
     nullptr},
    {"a bad stored value is not looked at under the environment", nullptr, "virtual:model=8", BAD_STORED,
     "virtual:model=8", false, nullptr},
    {"an unknown stored backend", nullptr, nullptr, BAD_STORED, nullptr, true, "unknown camera backend 'usb3'"},
    {"a bad stored setting", nullptr, nullptr, std::string(KEY_HEADER) + "\"Camera\"=\"v4l2:fov=5\"\n", nullptr, true,
     "fov"},
    {"a stored number", nullptr, nullptr, std::string(KEY_HEADER) + "\"Camera\"=dword:00000001\n", nullptr, true,
     "is not a text"},
    {"a damaged settings file is left to the load", nullptr, nullptr, std::string("REGEDIT4\n[broken\n"), "virtual",
     false, nullptr},
    {"a bad command line is no settings fault", "usb3", nullptr, V4L2_STORED, nullptr, false,
     "unknown camera backend 'usb3'"},
};

TEST(CameraChoice, CommandLineThenEnvironmentThenSettingsThenVirtual)
{
    VirtualClock clock;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string registry = folder / "registry.reg";
        if (c.settingsFile)
            std::ofstream(registry, std::ios::binary) << *c.settingsFile;
        if (c.environment != nullptr)
            setenv("ORBEL_VISTREL_CAMERA", c.environment, 1);
        else
            unsetenv("ORBEL_VISTREL_CAMERA");
        std::vector<std::string> args = {"--registry=" + registry, "--non-interactive"};
        if (c.commandLine != nullptr)
            args.push_back(std::string("--camera=") + c.commandLine);

        // As the station's start does: options, the settings file's path, then the camera.
        StationOptions options;
        std::string error;
        ASSERT_TRUE(ParseStationOptions(args, &options, &error)) << error;
        SetRegistryFilePath(options.registry);
        CameraChoice choice;
        const std::unique_ptr<CameraDriver> driver = CreateChosenCamera(options.camera, clock, &choice, &error);

        EXPECT_EQ(choice.stored, c.stored);
        if (c.backend != nullptr) {
            EXPECT_NE(driver, nullptr) << error;
            EXPECT_EQ(choice.backend, c.backend);
        } else {
            EXPECT_EQ(driver, nullptr);
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
            // A refused stored value says which value and where.
            EXPECT_EQ(error.find("settings value \"Camera\" in " + registry) != std::string::npos, c.stored) << error;
        }
        // The look changed nothing: the file as it was (none stays none), nothing beside it.
        EXPECT_EQ(FolderEntries(folder.Path()).size(), c.settingsFile ? 1u : 0u);
        if (c.settingsFile) {
            EXPECT_EQ(ReadFileBytes(registry), *c.settingsFile);
        }
        SetRegistryFilePath("");
    }
    unsetenv("ORBEL_VISTREL_CAMERA");
}

}  // namespace
