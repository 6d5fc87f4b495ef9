// What every station test sets up around the code it drives: its own fresh settings (a settings
// file in a fresh folder, or on Windows a registry key of its own: support/test_settings.h), the
// virtual clock, and a camera link over a slot the test puts its camera in (the virtual camera
// unless the fixture names another); all of it restored when the test ends, so no test sees
// another's settings, clock or camera.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "support/camera_slot.h"
#include "support/test_settings.h"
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
        storedSettings.emplace(folder);
    }
    void TearDown() override
    {
        CloseStation();
        link.CameraClose();
        cameraSlot.Put(nullptr);
        camera.reset();
        storedSettings.reset();
        SetClock(nullptr);
    }
    // What a fixture closes before the link does (its window).
    virtual void CloseStation() {}

    void WriteRegistry(const std::string& lines) const { storedSettings->Write(RegistryFileText(lines)); }
    std::string Registry() const { return storedSettings->Read(); }
    // No settings at all, as on a first start.
    void ClearRegistry() const { storedSettings->Clear(); }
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
    std::optional<TestSettings> storedSettings;  // from SetUp to TearDown
    Clock clock;
    std::unique_ptr<Camera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
};
