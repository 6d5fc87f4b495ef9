// What every station test sets up around the code it drives: a settings file in a fresh folder, the
// virtual clock, and a camera link over a slot the test puts its camera in (the virtual camera
// unless the fixture names another); all of it restored when the test ends, so no test sees
// another's settings, clock or camera.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "support/camera_slot.h"
#include "virtual_camera/virtual_camera.h"

// The first lines of a settings file: the station's own key, under which `lines` follow.
inline std::string RegistryFileText(const std::string& lines)
{
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n" + lines;
}

template <typename Clock = VirtualClock, typename Camera = VirtualCamera> class StationSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        CloseStation();
        link.CameraClose();
        cameraSlot.Put(nullptr);
        camera.reset();
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    // What a fixture closes before the link does (its window).
    virtual void CloseStation() {}

    void WriteRegistry(const std::string& lines) const
    {
        std::ofstream(folder / "registry.reg") << RegistryFileText(lines);
    }
    std::string Registry() const
    {
        return ReadFileBytes(folder / "registry.reg");
    }
    // The settings file of `registryLines` (left alone when there are none) and a virtual camera of
    // `cameraSettings` in the slot.
    void Prepare(const std::string& cameraSettings, const std::string& registryLines)
    {
        if (!registryLines.empty())
            WriteRegistry(registryLines);
        PutCamera(cameraSettings);
    }
    // A virtual camera with these options, in the slot.
    VirtualCamera& PutCamera(const VirtualCameraOptions& options = {})
    {
        camera = std::make_unique<VirtualCamera>(options, clock);
        cameraSlot.Put(camera.get());
        return *camera;
    }
    // A virtual camera set up by the command line's camera settings, in the slot.
    VirtualCamera& PutCamera(const std::string& cameraSettings)
    {
        VirtualCameraOptions options;
        std::string error;
        EXPECT_TRUE(ParseVirtualCameraOptions(cameraSettings, &options, &error)) << error;
        return PutCamera(options);
    }

    TempFolder folder;
    Clock clock;
    std::unique_ptr<Camera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
};
