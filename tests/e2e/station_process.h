// The station run as a process of its own, offscreen, with its socket, settings file and runtime
// folder in a fresh folder of the test: no run touches another's or the user's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/temp_folder.h"

class StationProcessTest : public ::testing::Test {
protected:
    // The environment of the station and of its clients.
    std::vector<std::string> Env() const
    {
        return {"QT_QPA_PLATFORM=offscreen", "ORBEL_VISTREL_SOCKET=" + Socket(), "ORBEL_VISTREL_REGISTRY=" + Registry(),
                "XDG_RUNTIME_DIR=" + folder.Path()};
    }
    std::string Socket() const { return folder / "station.sock"; }
    std::string Registry() const { return folder / "registry.reg"; }

    TempFolder folder;
};
