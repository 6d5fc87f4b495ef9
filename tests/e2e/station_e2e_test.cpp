// The built executables end to end: the station on the virtual camera (offscreen, non-
// interactive) with the example client as a separate process over the real socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/temp_folder.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process with its output in files.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outPath)
        : m_Out(outPath + ".out"), m_Err(outPath + ".err")
    {
        m_Pid = fork();
        if (m_Pid == 0) {
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            freopen(m_Out.c_str(), "w", stdout);
            freopen(m_Err.c_str(), "w", stderr);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (m_Pid > 0 && !m_Done) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when the process is still running after `timeoutMs`.
    int Wait(int timeoutMs)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Done = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool Running() { return !m_Done && waitpid(m_Pid, nullptr, WNOHANG) == 0; }
    std::string Out() const { return ReadFile(m_Out); }
    std::string Err() const { return ReadFile(m_Err); }

private:
    pid_t m_Pid = -1;
    bool m_Done = false;
    std::string m_Out;
    std::string m_Err;
};

class StationEndToEnd : public ::testing::Test {
protected:
    std::vector<std::string> Env() const
    {
        return {"QT_QPA_PLATFORM=offscreen", "ORBEL_VISTREL_SOCKET=" + Socket(), "ORBEL_VISTREL_REGISTRY=" + Registry(),
                "XDG_RUNTIME_DIR=" + folder.Path()};
    }
    std::string Socket() const { return folder / "station.sock"; }
    std::string Registry() const { return folder / "registry.reg"; }
    std::unique_ptr<Process> Station(const std::string& camera, const std::string& name)
    {
        return std::make_unique<Process>(
            std::vector<std::string>{STATION_EXE, "--non-interactive", "--camera=" + camera}, Env(), folder / name);
    }
    std::unique_ptr<Process> Client(const std::vector<std::string>& steps, const std::string& name)
    {
        std::vector<std::string> argv = {CLIENT_EXE, "--socket=" + Socket()};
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

    TempFolder folder;
};

TEST_F(StationEndToEnd, NoCameraEndsWithCodeOne)
{
    auto station = Station("virtual:absent", "absent");
    EXPECT_EQ(station->Wait(20000), 1);
    EXPECT_NE(station->Err().find("Error 0: Failure to start device"), std::string::npos) << station->Err();
}

TEST_F(StationEndToEnd, UnsupportedModelEndsWithCodeTwo)
{
    auto station = Station("virtual:model=3,fps=0", "model3");
    EXPECT_EQ(station->Wait(30000), 2);
    const std::string err = station->Err();
    EXPECT_NE(err.find("orbel-vistrel: Camera not found, Close and restart application \n"), std::string::npos) << err;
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
    for (int i = 0; i < 100 && ReadFile(Registry()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(ReadFile(Registry()).find("\"Zoom Position\"="), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(first->Running());

    // A second station closes the first (which tells its client) before it opens the camera.
    std::remove(Registry().c_str());
    auto second = Station("virtual", "second");
    EXPECT_EQ(first->Wait(20000), 0) << first->Err();
    EXPECT_EQ(client->Wait(10000), 0) << client->Out();
    const std::string out = client->Out();
    EXPECT_NE(out.find("sent 0x4c8 -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("sent 0x4d2 -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("sent 0x4fa -> 0"), std::string::npos) << out;
    EXPECT_NE(out.find("received 0x52d"), std::string::npos) << out;
    EXPECT_NE(ReadFile(Registry()).find("\"Zoom Position\"="), std::string::npos);  // the first one saved
    ASSERT_TRUE(WaitForLive());
    EXPECT_TRUE(second->Running()) << second->Err();

    // An explicit close request ends the second one with code 0.
    auto closer = Client({"close"}, "closer");
    EXPECT_EQ(closer->Wait(20000), 0) << closer->Out();
    EXPECT_EQ(second->Wait(20000), 0) << second->Err();
}

}  // namespace
