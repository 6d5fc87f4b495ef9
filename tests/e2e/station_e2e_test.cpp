// The built executables end to end: the station on the virtual camera (offscreen, non-
// interactive) with the example client as a separate process over the real socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "station_process.h"
#include "support/child_process.h"

namespace {

// How long a closing station may take to end. Its framing assistant's worker loads the face
// model at low priority and the close waits for that load to finish: seconds on a busy machine,
// far more in a sanitizer build.
constexpr int CLOSE_MS = 90000;

using Process = ChildProcess;

class StationEndToEnd : public StationProcessTest {
protected:
    std::unique_ptr<Process> Station(const std::string& camera, const std::string& name)
    {
        return std::make_unique<Process>(
            std::vector<std::string>{STATION_EXE, "--non-interactive", "--camera=" + camera}, Env(), folder / name);
    }
    std::unique_ptr<Process> Client(const std::vector<std::string>& steps, const std::string& name)
    {
        std::vector<std::string> argv = {CLIENT_EXE, "--socket=" + Socket(), "--timeout=" + std::to_string(CLOSE_MS)};
        argv.insert(argv.end(), steps.begin(), steps.end());
        return std::make_unique<Process>(argv, Env(), folder / name);
    }
    // Waits until the station listens (its start-up is done).
    bool WaitForStation(int timeoutMs = 20000)
    {
        struct stat st {};
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (stat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits until the station has finished its start-up and shows the live picture.
    bool WaitForLive()
    {
        if (!WaitForStation())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return true;
    }
};

TEST_F(StationEndToEnd, NoCameraEndsWithCodeOne)
{
    auto station = Station("virtual:absent", "absent");
    EXPECT_EQ(station->Wait(20000), 1);
    EXPECT_NE(station->Err().find("orbel-vistrel: Failure to start device"), std::string::npos) << station->Err();
}

TEST_F(StationEndToEnd, UnsupportedModelEndsWithCodeTwo)
{
    auto station = Station("virtual:model=3,fps=0", "model3");
    EXPECT_EQ(station->Wait(30000), 2);
    const std::string err = station->Err();
    EXPECT_NE(err.find("orbel-vistrel: Camera not found, Close and restart application \n"), std::string::npos) << err;
}

// The video devices of this machine (character devices /dev/video*).
bool MachineHasVideoDevices()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
        if (entry.path().filename().string().rfind("video", 0) == 0 && entry.is_character_file(error))
            return true;
    return false;
}

// --list-cameras lists and ends with 0; on a machine without video devices it says that no
// camera was found.
TEST_F(StationEndToEnd, ListCamerasEndsWithCodeZero)
{
    Process list({STATION_EXE, "--list-cameras"}, Env(), folder / "list");
    EXPECT_EQ(list.Wait(20000), 0) << list.Err();
    if (!MachineHasVideoDevices())
        EXPECT_EQ(list.Out(), "no camera found\n");
    else
        EXPECT_FALSE(list.Out().empty());
}

// A V4L2 camera that is not there, named on the command line or stored in the settings by an
// administrator: the station's start-up failure and exit code 1, never the virtual camera. A
// stored value the station cannot use is named with its file, ends the start with the usage
// error's code, and stays in the file as it was.
TEST_F(StationEndToEnd, V4l2CameraNotThereAndTheStoredCamera)
{
    const std::string missing = "v4l2:device=" + folder / "video0";
    auto named = Station(missing, "named");
    EXPECT_EQ(named->Wait(20000), 1);
    EXPECT_NE(named->Err().find("orbel-vistrel: Failure to start device"), std::string::npos) << named->Err();

    std::vector<std::string> env = Env();
    env.push_back("ORBEL_VISTREL_CAMERA=");
    const std::string header = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n";
    std::ofstream(Registry()) << header << "\"Camera\"=\"" << missing << "\"\n";
    Process stored({STATION_EXE, "--non-interactive"}, env, folder / "stored");
    EXPECT_EQ(stored.Wait(20000), 1);
    EXPECT_NE(stored.Err().find("orbel-vistrel: Failure to start device"), std::string::npos) << stored.Err();

    const std::string bad = header + "\"Camera\"=\"v4l3\"\n";
    std::ofstream(Registry()) << bad;
    Process refused({STATION_EXE, "--non-interactive"}, env, folder / "refused");
    EXPECT_EQ(refused.Wait(20000), 64);
    EXPECT_NE(refused.Err().find("settings value \"Camera\" in " + Registry() + " cannot be used"), std::string::npos)
        << refused.Err();
    EXPECT_NE(refused.Err().find("'v4l3'"), std::string::npos) << refused.Err();
    EXPECT_EQ(ReadFileBytes(Registry()), bad);
}

// The camera is unplugged while the station runs and plugged back in: the station stays, finds
// it again and goes on until it is closed.
TEST_F(StationEndToEnd, CameraUnpluggedAndBack)
{
    auto station = Station("virtual:unplug=20,replug=3000", "replug");
    ASSERT_TRUE(WaitForStation()) << station->Err();
    bool back = false;
    for (int i = 0; i < 300 && !back && station->Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = station->Err().find("the camera is back") != std::string::npos;
    }
    const std::string err = station->Err();
    EXPECT_TRUE(back) << err;
    EXPECT_NE(err.find("the camera stopped answering"), std::string::npos) << err;
    EXPECT_LT(err.find("the camera stopped answering"), err.find("the camera is back")) << err;
    EXPECT_EQ(err.find("Failure"), std::string::npos) << err;
    ASSERT_TRUE(station->Running());
    auto closer = Client({"close"}, "closer");
    EXPECT_EQ(closer->Wait(20000), 0) << closer->Out();
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
}

// A client registers, hides the station (settings saved), shows it again and is told when the
// station closes; the close comes from a newly started station, as at a second start.
TEST_F(StationEndToEnd, ClientProtocolAndSecondStation)
{
    auto first = Station("virtual", "first");
    ASSERT_TRUE(WaitForLive()) << first->Err();
    std::remove(Registry().c_str());
    auto client = Client({"register", "hide", "sleep=300", "show", "wait=0x52D", "expect-closed"}, "client");
    // The hide saved the settings.
    for (int i = 0; i < 100 && ReadFileBytes(Registry()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(ReadFileBytes(Registry()).find("\"Zoom Position\"="), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(first->Running());

    // A second station closes the first (which tells its client) before it opens the camera.
    std::remove(Registry().c_str());
    auto second = Station("virtual", "second");
    EXPECT_EQ(first->Wait(CLOSE_MS), 0) << first->Err();
    EXPECT_EQ(client->Wait(CLOSE_MS), 0) << client->Out();
    const std::string out = client->Out();
    EXPECT_NE(out.find("sent 0x4c8 -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("sent 0x4d2 -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("sent 0x4fa -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("received 0x52d"), std::string::npos) << out;
    EXPECT_NE(ReadFileBytes(Registry()).find("\"Zoom Position\"="), std::string::npos);  // the first one saved
    ASSERT_TRUE(WaitForLive());
    EXPECT_TRUE(second->Running()) << second->Err();

    // An explicit close request ends the second one with code 0.
    auto closer = Client({"close"}, "closer");
    EXPECT_EQ(closer->Wait(20000), 0) << closer->Out();
    EXPECT_EQ(second->Wait(CLOSE_MS), 0) << second->Err();
}

// SIGTERM, SIGINT and SIGHUP (systemctl stop, Ctrl+C, a logout) run the close box's sequence:
// the settings are saved, the registered client is told, the station ends with code 0.
TEST_F(StationEndToEnd, TerminationSignalsRunTheCloseSequence)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        auto station = Station("virtual", "signalled" + std::to_string(signalNumber));
        ASSERT_TRUE(WaitForLive()) << station->Err();
        auto client = Client({"register", "wait=0x52D", "expect-closed"}, "client" + std::to_string(signalNumber));
        for (int i = 0; i < 200 && client->Out().find("sent 0x4c8") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::remove(Registry().c_str());
        ASSERT_EQ(kill(station->Pid(), signalNumber), 0);
        EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
        EXPECT_EQ(client->Wait(CLOSE_MS), 0) << client->Out();
        EXPECT_NE(client->Out().find("received 0x52d"), std::string::npos) << client->Out();
        EXPECT_NE(ReadFileBytes(Registry()).find("\"Zoom Position\"="), std::string::npos);
        std::remove(Socket().c_str());
    }
}

// An administrator sets the password while the station runs; the station's close keeps it (it
// saves its own changes only), and a station started afterwards asks for it.
TEST_F(StationEndToEnd, PasswordSetWhileRunningSurvivesTheClose)
{
    auto station = Station("virtual", "running");
    ASSERT_TRUE(WaitForLive()) << station->Err();
    auto admin = std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 std::string("printf 'Kiosk7\\n' | ") + STATION_EXE + " --set-password"},
        Env(), folder / "admin");
    ASSERT_EQ(admin->Wait(20000), 0) << admin->Err();
    auto passwordLine = [this] {
        const std::string file = ReadFileBytes(Registry());
        const size_t at = file.find("\"PassWord\"=");
        return at == std::string::npos ? std::string() : file.substr(at, file.find('\n', at) - at);
    };
    const std::string set = passwordLine();
    ASSERT_NE(set.find("argon2"), std::string::npos) << set;

    auto closer = Client({"close"}, "closer");
    EXPECT_EQ(closer->Wait(20000), 0) << closer->Out();
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
    EXPECT_EQ(passwordLine(), set);
}

// A save that fails at close (writes beyond a file size limit fail, as on a full disk) is told
// through the station's notifier rather than passing in silence.
TEST_F(StationEndToEnd, FailedSaveAtCloseIsTold)
{
    // A settings file larger than the limit: it can be read, but not written again.
    {
        std::ofstream file(Registry());
        file << "REGEDIT4\n\n";
        for (int i = 0; i < 1000; ++i)
            file << "; " << std::string(70, 'x') << "\n";
    }
    auto station =
        std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 100; exec \"$@\"",
                                                           "sh", STATION_EXE, "--non-interactive", "--camera=virtual"},
                                  Env(), folder / "full");
    ASSERT_TRUE(WaitForLive()) << station->Err();
    ASSERT_EQ(kill(station->Pid(), SIGTERM), 0);
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
    EXPECT_NE(station->Err().find("orbel-vistrel: The settings could not be saved."), std::string::npos)
        << station->Err();
}

}  // namespace
