// The real main window on the offscreen platform, on the virtual camera and the virtual clock,
// with its settings file in a temporary folder: the fixture of the window's tests.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station_ui/kestrel_dlg.h"
#include "support/camera_slot.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

class StationWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        dialog.reset();
        link.CameraClose();
        cameraSlot.Put(nullptr);
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    CKestrelDlg& Start(const std::string& cameraSettings = "", const std::string& registryLines = "")
    {
        if (!registryLines.empty())
            std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                                   << registryLines;
        VirtualCameraOptions options;
        std::string error;
        EXPECT_TRUE(ParseVirtualCameraOptions(cameraSettings, &options, &error));
        camera = std::make_unique<VirtualCamera>(options, clock);
        cameraSlot.Put(camera.get());
        dialog = std::make_unique<CKestrelDlg>(notifier, nullptr, link);
        dialog->exitHook = [this](int code) { exitCode = code; };
        EXPECT_TRUE(dialog->Initialize());
        return *dialog;
    }
    // Runs preview ticks as the timer would.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dialog->Logic().OnTimer();
        QApplication::processEvents();
    }
    std::string Registry() const
    {
        std::ifstream in(folder / "registry.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    CameraSlot cameraSlot;
    CameraLink link{&cameraSlot};
    RecordingNotifier notifier;
    std::unique_ptr<CKestrelDlg> dialog;
    int exitCode = -1;
};
