// The station's start with the built executables, against what can stand in its way: a running
// station whose places are all taken by other processes (the new station still closes it and
// starts), something at the socket that does not close (the new station does not start beside
// it), and few descriptors with clients connecting during the start (a clear refusal or a run,
// never a hang).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "station_process.h"
#include "support/child_process.h"
#include "support/forked_holders.h"

namespace {

// How long a closing station may take to end: its close waits for the framing assistant's worker
// to finish loading the face model at low priority (far slower in a sanitizer build).
constexpr int CLOSE_MS = 90000;
// How long a start may take to come to a decision: up and serving, or ended.
constexpr int START_MS = 30000;

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

using Process = ChildProcess;

// Processes that each open `connections` connections to the socket as soon as it is there, send
// a message on each that the station answers with -1 and read the answer, then hold them until the
// object ends. Each reports through a pipe once it is done.
class Holders {
public:
    Holders(const std::string& path, int processes, int connections)
        : m_Holders(processes, [&path, connections] { Hold(path, connections); })
    {
    }

    bool WaitUntilHeld(int timeoutMs) { return m_Holders.WaitUntilHeld(timeoutMs); }

private:
    // A child's connections.
    static void Hold(const std::string& path, int connections)
    {
        const sockaddr_un address = AddressOf(path);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_MS);
        for (int i = 0; i < connections; ++i) {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            while (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            uint8_t bytes[12]{0x78, 0x56, 0x34, 0x12};  // an unknown message
            if (send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL) != sizeof(bytes))
                continue;
            pollfd waitFor{fd, POLLIN, 0};
            if (poll(&waitFor, 1, START_MS) == 1)
                (void)recv(fd, bytes, sizeof(bytes), MSG_WAITALL);
        }
    }

    ForkedHolders m_Holders;
};

class StationStart : public StationProcessTest {
protected:
    std::unique_ptr<Process> Station(const std::string& name, rlimit descriptors = {0, 0})
    {
        return std::make_unique<Process>(std::vector<std::string>{STATION_EXE, "--non-interactive", "--camera=virtual"},
                                         Env(), folder / name, descriptors);
    }
    // The example client's steps; its exit code (-1 when it did not end in time).
    int Client(const std::vector<std::string>& steps, const std::string& name, std::string* out = nullptr)
    {
        std::vector<std::string> argv = {CLIENT_EXE, "--socket=" + Socket(), "--timeout=" + std::to_string(START_MS)};
        argv.insert(argv.end(), steps.begin(), steps.end());
        Process client(argv, Env(), folder / name);
        const int code = client.Wait(START_MS + 5000);
        if (out)
            *out = client.Out() + client.Err();
        return code;
    }
};

// Every place of a running station is taken by processes that have spoken and go on holding
// more: a newly started station still gets its close request answered, the first one ends, and
// the new one runs.
TEST_F(StationStart, SecondStationClosesAFirstWhosePlacesAreAllTaken)
{
    auto first = Station("first");
    Holders holders(Socket(), 10, 4);
    ASSERT_TRUE(holders.WaitUntilHeld(START_MS)) << first->Err();
    std::string out;
    ASSERT_EQ(Client({"register"}, "registered", &out), 0) << out;

    auto second = Station("second");
    EXPECT_EQ(first->Wait(CLOSE_MS), 0) << first->Err();
    EXPECT_EQ(Client({"register"}, "client", &out), 0) << out << second->Err();
    EXPECT_EQ(Client({"close"}, "closer", &out), 0) << out;
    EXPECT_EQ(second->Wait(CLOSE_MS), 0) << second->Err();
}

// A station is in the way and cannot be closed: the new station says so and ends, with the other
// one's socket left as it was. Two ways: something serves the socket and refuses to close, or
// another station is claiming the socket at this moment (it holds the lock beside the socket and
// has not bound it yet, so nobody answers there).
TEST_F(StationStart, StationDoesNotStartBesideAnotherThatDoesNotClose)
{
    struct Case {
        const char* name;
        bool serves;  // else: only the lock is held
        const char* said;
    };
    const Case cases[] = {
        {"a socket served by a process that refuses to close", true, "did not close"},
        {"a station claiming the socket", false, "another station"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(Socket().c_str());
        pid_t other = -1;
        int lock = -1;
        if (c.serves) {
            const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = AddressOf(Socket());
            ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            ASSERT_EQ(listen(listening, 8), 0);
            other = fork();
            if (other == 0) {
                for (;;) {
                    const int connection = accept(listening, nullptr, nullptr);
                    uint8_t bytes[12];
                    if (recv(connection, bytes, sizeof(bytes), MSG_WAITALL) == sizeof(bytes)) {
                        std::memset(bytes + 8, 0xFF, 4);  // result -1
                        send(connection, bytes, sizeof(bytes), MSG_NOSIGNAL);
                    }
                    close(connection);
                }
            }
            close(listening);
        } else {
            lock = open((Socket() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        struct Release {
            pid_t pid;
            int fd;
            ~Release()
            {
                if (pid > 0) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
                if (fd >= 0)
                    close(fd);
            }
        } release{other, lock};
        struct stat before {};
        const bool hadSocket = stat(Socket().c_str(), &before) == 0;

        auto station = Station(c.serves ? "beside-server" : "beside-claim");
        const int code = station->Wait(START_MS + 10000);
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "still running beside the other";
        EXPECT_NE(station->Err().find(c.said), std::string::npos) << station->Err();
        struct stat after {};
        EXPECT_EQ(stat(Socket().c_str(), &after) == 0, hadSocket);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the socket was taken over";
    }
}

// Started with few descriptors while clients connect: the station either refuses with a clear
// message and a non-zero exit code, or runs and serves a client among them; it never hangs.
TEST_F(StationStart, FewDescriptorsEndTheStartClearlyOrItRuns)
{
    struct Case {
        const char* name;
        rlimit descriptors;
        bool runs;
    };
    // A hard limit above the one in force cannot be set without privileges: the cases take at most
    // that one (at least 4096 on any usual system).
    rlimit inForce{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &inForce), 0);
    const rlim_t hard = std::min<rlim_t>(4096, inForce.rlim_max);
    ASSERT_GE(hard, 256u);
    const Case cases[] = {
        {"14", {14, 14}, false},
        {"44", {44, 44}, false},
        {"44, raised to the hard limit", {44, hard}, true},
        {"256", {256, 256}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "limit" + std::to_string(&c - cases);
        auto station = Station(tag, c.descriptors);
        Holders holders(Socket(), 10, 4);
        if (!c.runs) {
            const int code = station->Wait(START_MS);
            EXPECT_GT(code, 0) << "-1: still running";
            EXPECT_NE(station->Err().find("ulimit -n"), std::string::npos) << station->Err();
            continue;
        }
        EXPECT_TRUE(holders.WaitUntilHeld(START_MS)) << station->Err();
        std::string out;
        EXPECT_EQ(Client({"register", "close"}, tag + "client", &out), 0) << out;
        EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
    }
}

}  // namespace
