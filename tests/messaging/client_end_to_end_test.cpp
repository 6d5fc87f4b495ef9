// The server against the vistrel-client process (an independent implementation of the wire
// format), the close request of a starting station, CloseRunningStation, and peers that hold
// connections without speaking.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "messaging_test_support.h"

namespace {

using ClientEndToEndTest = StationFixture;

TEST_F(ClientEndToEndTest, ClientSessionRegisterHideShowAndStationMessages)
{
    ClientProcess client(SocketPath(), {"register", "hide", "show", "wait=0x52c", "wait=0x52d"});
    ASSERT_TRUE(PumpUntil([this] { return m_Handled.size() == 3; })) << client.Errors().toStdString();
    ClientId id = m_Handled[0].from;
    EXPECT_TRUE(m_Server.SendToClient(id, {UM_STILL_READY, 0, 0}));
    EXPECT_TRUE(m_Server.SendToClient(id, {UM_STATION_CLOSED, 0, 0}));

    EXPECT_EQ(client.Finish(), 0) << client.Errors().toStdString();
    EXPECT_EQ(client.Lines(), (QStringList{"sent 0x4c8 -> 0", "sent 0x4d2 -> 7", "sent 0x4fa -> 9", "received 0x52c",
                                           "received 0x52d"}));
    ASSERT_EQ(m_Handled.size(), 3u);
    EXPECT_EQ(m_Handled[0].message, (WireMessage{UM_CLIENT_REGISTER, static_cast<uint32_t>(client.ProcessId()), 0}));
    EXPECT_EQ(m_Handled[1].message, (WireMessage{UM_CLIENT_HIDE, 0, 0}));
    EXPECT_EQ(m_Handled[2].message, (WireMessage{UM_CLIENT_SHOW, 0, 0}));
    EXPECT_EQ(m_Handled[1].from, id);
    EXPECT_EQ(m_Handled[2].from, id);

    EXPECT_TRUE(PumpUntil([this] { return !m_Disconnected.empty(); }));
    EXPECT_EQ(m_Disconnected, std::vector<ClientId>{id});
    EXPECT_FALSE(m_Server.IsConnected(id));
}

// The example client believes only a station of its own user: a socket served by anyone else is
// left at once, before anything is sent, with a line on standard error and exit code 1. Here the
// client is told to expect another user id, which works for every user; the next test has a real
// process of another user serve the socket.
TEST_F(ClientEndToEndTest, ClientLeavesASocketServedByAnotherUser)
{
    ClientProcess client(SocketPath(), {QString("--server-uid=%1").arg(geteuid() + 1), "register"});
    EXPECT_EQ(client.Finish(), 1);
    EXPECT_TRUE(client.Lines().isEmpty()) << client.Lines().join('\n').toStdString();
    EXPECT_TRUE(client.Errors().contains("not trusting")) << client.Errors().toStdString();
    PumpFor(100);
    EXPECT_TRUE(m_Handled.empty());
}

TEST(ForgedStation, ClientDoesNotBelieveAProcessOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to serve the socket as another user (the test above covers every user)";
    ShortTempFolder temp;
    ASSERT_EQ(chmod(temp.Path().c_str(), 0777), 0);
    const std::string path = temp / "station.sock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t forger = fork();
    if (forger == 0) {
        // Plain system calls only in the child of a Qt process. It got to the path first and
        // tells whoever connects that a still is ready, then accepts its registration.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0)
            _exit(4);
        chmod(path.c_str(), 0666);
        if (write(ready[1], "r", 1) != 1)
            _exit(5);
        for (;;) {
            const int connection = accept(fd, nullptr, nullptr);
            uint8_t stillReady[WIRE_MESSAGE_BYTES]{0x2C, 0x05};
            send(connection, stillReady, sizeof(stillReady), MSG_NOSIGNAL);
            uint8_t request[WIRE_MESSAGE_BYTES];
            if (recv(connection, request, sizeof(request), MSG_WAITALL) == WIRE_MESSAGE_BYTES) {
                std::memset(request + 4, 0, 8);  // the answer: result 0
                send(connection, request, sizeof(request), MSG_NOSIGNAL);
            }
        }
    }
    ASSERT_GT(forger, 0);
    struct Reaper {
        pid_t pid;
        int pipeEnds[2];
        ~Reaper()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
    } reaper{forger, {ready[0], ready[1]}};
    pollfd waitFor{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&waitFor, 1, 5000), 1) << "the other user's process could not listen";

    ClientProcess client(path, {"register", "wait=0x52c"});
    EXPECT_EQ(client.Finish(), 1);
    EXPECT_TRUE(client.Lines().isEmpty()) << client.Lines().join('\n').toStdString();
    EXPECT_TRUE(client.Errors().contains("not trusting")) << client.Errors().toStdString();
}

// A second client asks the station to close, as a starting station does: the close sequence
// (here: telling the registered client) runs first, then the answer, and the socket is free for
// the new station; the old one quitting afterwards leaves the new one's socket alone.
TEST(StationHandover, CloseRequestRunsTheCloseSequenceThenAnswersAndFreesTheSocket)
{
    ShortTempFolder temp;
    std::string path = temp / "station.sock";
    ScopedEnv env("ORBEL_VISTREL_SOCKET", path.c_str());
    auto oldStation = std::make_unique<StationServer>();
    std::string error;
    ASSERT_TRUE(oldStation->Listen(&error)) << error;

    ClientId clientWnd = 0;
    bool toldClient = false;
    bool socketFileDuringSequence = false;
    oldStation->SetHandler([&](const WireMessage& message, ClientId from) {
        if (message.message == UM_CLIENT_REGISTER)
            clientWnd = from;
        if (message.message == STATION_CLOSE_REQUEST) {
            toldClient = oldStation->SendToClient(clientWnd, {UM_STATION_CLOSED, 0, 0});
            socketFileDuringSequence = std::filesystem::exists(path);
        }
        return 0;
    });
    bool answered = false;
    QObject::connect(oldStation.get(), &StationServer::CloseRequestAnswered, [&answered] { answered = true; });

    ClientProcess client(path, {"register", "wait=0x52d", "expect-closed"});
    ASSERT_TRUE(PumpUntil([&clientWnd] { return clientWnd != 0; })) << client.Errors().toStdString();

    ClientProcess newStation(path, {"close"});
    EXPECT_EQ(newStation.Finish(), 0) << newStation.Errors().toStdString();
    EXPECT_EQ(newStation.Lines(), QStringList{"sent 0x10 -> 0"});
    EXPECT_TRUE(toldClient);
    EXPECT_TRUE(socketFileDuringSequence) << "stopped listening before the close sequence";
    EXPECT_TRUE(PumpUntil([&answered] { return answered; }));
    EXPECT_FALSE(std::filesystem::exists(path));

    StationServer next;
    EXPECT_TRUE(next.Listen(&error)) << error;
    oldStation.reset();  // the old station quits, which ends its client's connection
    EXPECT_EQ(client.Finish(), 0) << client.Errors().toStdString();
    EXPECT_EQ(client.Lines(), (QStringList{"sent 0x4c8 -> 0", "received 0x52d", "closed"}));
    EXPECT_TRUE(std::filesystem::exists(path)) << "the old station removed the new one's socket";
}

TEST_F(ClientEndToEndTest, CloseRunningStationReturnsOnlyAfterTheCloseSequence)
{
    std::atomic<bool> sequenceDone = false;
    m_OnHandle = [&sequenceDone](const WireMessage& message, ClientId) {
        if (message.message == STATION_CLOSE_REQUEST) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // blocks like the real sequence
            sequenceDone = true;
        }
        return 0;
    };
    // The starting station is another process; here a thread stands in for it.
    std::atomic<bool> returned = false;
    RunningStation found = RunningStation::None;
    bool doneWhenReturned = false;
    bool socketFreeWhenReturned = false;
    std::string problem;
    std::thread newStation([&] {
        found = CloseRunningStation(5000, &problem);
        doneWhenReturned = sequenceDone;
        socketFreeWhenReturned = !std::filesystem::exists(SocketPath());  // the new station listens now
        returned = true;
    });
    bool finished = PumpUntil([&returned] { return returned.load(); }, 10000);
    newStation.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(found, RunningStation::Closed) << problem;
    EXPECT_TRUE(doneWhenReturned);
    EXPECT_TRUE(socketFreeWhenReturned);
}

// What a starting station finds at the socket when no station closes: nobody (it starts), or
// something that does not close in time (it must not start beside it).
TEST(CloseRunningStation, TellsNobodyFromAStationThatDoesNotClose)
{
    using Cleanup = std::function<void()>;
    auto bound = [](const std::string& path, int backlog) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (backlog >= 0)
            listen(fd, backlog);
        return fd;
    };
    // A process serving the socket with `serve` for each connection (plain system calls only in
    // the child of a Qt process).
    auto served = [bound](const std::string& path, void (*serve)(int connection)) -> Cleanup {
        int fd = bound(path, 4);
        pid_t child = fork();
        if (child == 0) {
            for (;;) {
                int connection = accept(fd, nullptr, nullptr);
                if (connection >= 0)
                    serve(connection);
            }
        }
        close(fd);
        return [child] {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        };
    };
    struct Case {
        const char* name;
        std::function<Cleanup(const std::string& path)> prepare;
        RunningStation found;
        const char* problem;  // in what is said
        uid_t trustedUser = geteuid();
    };
    const Case cases[] = {
        {"no socket file", [](const std::string&) { return Cleanup(); }, RunningStation::None, ""},
        {"socket file of a crashed station",
         [bound](const std::string& path) {
             close(bound(path, -1));
             return Cleanup();
         },
         RunningStation::None, ""},
        {"a station that never answers",
         [bound](const std::string& path) -> Cleanup {
             int fd = bound(path, 4);  // queues the connection, never accepts or answers
             return [fd] { close(fd); };
         },
         RunningStation::NotClosed, "did not answer"},
        {"a station whose queue stays full",
         [bound](const std::string& path) -> Cleanup {
             int fd = bound(path, 0);
             auto queued = std::make_shared<std::vector<int>>();
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
             for (int i = 0; i < 64; ++i) {
                 queued->push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
                 if (connect(queued->back(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                     break;  // the queue is full
             }
             return [fd, queued] {
                 close(fd);
                 for (int peer : *queued)
                     close(peer);
             };
         },
         RunningStation::NotClosed, "busy"},
        {"a station that drops every request",
         [served](const std::string& path) { return served(path, [](int connection) { close(connection); }); },
         RunningStation::NotClosed, "without answering"},
        {"a station that drops the request as it ends",
         [bound](const std::string& path) -> Cleanup {
             int fd = bound(path, 4);
             pid_t child = fork();
             if (child == 0) {
                 close(accept(fd, nullptr, nullptr));
                 _exit(0);  // its socket file stays, and nobody listens any more
             }
             close(fd);
             return [child] { waitpid(child, nullptr, 0); };
         },
         RunningStation::None, ""},
        {"a station that refuses to close",
         [served](const std::string& path) {
             return served(path, [](int connection) {
                 uint8_t bytes[WIRE_MESSAGE_BYTES];
                 if (recv(connection, bytes, sizeof(bytes), MSG_WAITALL) == WIRE_MESSAGE_BYTES) {
                     std::memset(bytes + 8, 0xFF, 4);  // result -1
                     send(connection, bytes, sizeof(bytes), MSG_NOSIGNAL);
                 }
                 close(connection);
             });
         },
         RunningStation::NotClosed, "refused"},
        {"a socket served by another user",
         [bound](const std::string& path) -> Cleanup {
             int fd = bound(path, 4);
             return [fd] { close(fd); };
         },
         RunningStation::NotClosed, "another user", geteuid() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder temp;
        ScopedEnv env("ORBEL_VISTREL_SOCKET", (temp / "station.sock").c_str());
        Cleanup cleanup = c.prepare(temp / "station.sock");
        std::string problem;
        EXPECT_EQ(CloseRunningStation(300, &problem, c.trustedUser), c.found) << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        if (cleanup)
            cleanup();
    }
}

}  // namespace

namespace {

// ---- Peers that hold places ------------------------------------------------------------------

// The figures the station promises its peers.
constexpr int64_t IDLE_MS = 5000;       // a connection without a whole message is closed after this
constexpr int64_t SEND_WAIT_MS = 5000;  // the station waits this long for a client's answer
constexpr int CONNECTIONS_PER_PROCESS = 4;

int64_t MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A connection that keeps its place without a whole message is closed at the idle bound: silent
// from the start, stalled in its first message, or stalled in a later one after registering. A
// client that finished its messages stays connected however long it then waits.
TEST_F(ClientEndToEndTest, ConnectionsStalledInAMessageAreClosedAtTheIdleBound)
{
    struct Case {
        const char* name;
        bool registers;
        std::vector<uint8_t> stalled;  // the part of a message it sends before it stalls
    };
    const Case cases[] = {
        {"silent", false, {}},
        {"half of its first message", false, {0xC8, 0x04, 0, 0, 1}},
        {"half a message after registering", true, {0xFA, 0x04, 0}},
    };
    struct Stalled {
        const Case* c;
        std::unique_ptr<RawPeer> peer;
        std::chrono::steady_clock::time_point since;
        int64_t closedAfterMs = -1;
    };
    std::vector<Stalled> stalled;
    for (const Case& c : cases) {
        stalled.push_back({&c, std::make_unique<RawPeer>(SocketPath()), {}});
        RawPeer& peer = *stalled.back().peer;
        ASSERT_TRUE(peer.Connected()) << c.name;
        if (c.registers) {
            ASSERT_NE(Register(peer), 0u) << c.name;
        }
        if (!c.stalled.empty()) {
            ASSERT_TRUE(peer.Write(c.stalled)) << c.name;
        }
        stalled.back().since = std::chrono::steady_clock::now();
    }
    RawPeer client(SocketPath());
    ClientId id = Register(client);
    ASSERT_NE(id, 0u);

    PumpUntil(
        [&stalled] {
            bool all = true;
            for (Stalled& s : stalled) {
                if (s.closedAfterMs < 0 && s.peer->Ended())
                    s.closedAfterMs = MsSince(s.since);
                all = all && s.closedAfterMs >= 0;
            }
            return all;
        },
        static_cast<int>(IDLE_MS + 3000));
    for (const Stalled& s : stalled) {
        SCOPED_TRACE(s.c->name);
        EXPECT_GE(s.closedAfterMs, IDLE_MS - 500) << "closed before the idle bound";
        EXPECT_LE(s.closedAfterMs, IDLE_MS + 3000) << "-1: never closed";
    }
    EXPECT_TRUE(m_Server.IsConnected(id));
    EXPECT_TRUE(client.Write(WireMessage{UM_CLIENT_SHOW, 0, 0}));
    std::optional<WireMessage> answer = client.Read();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, WireAnswer(UM_CLIENT_SHOW, 9));
    EXPECT_EQ(m_Handled.size(), 3u);  // two registers and the show: no half message reached the handler
}

// The station's send to a client that stalls gives up at the promised bound, and the client
// keeps its connection.
TEST_F(ClientEndToEndTest, SendToAClientThatStallsGivesUpAtTheBound)
{
    ClientProcess client(SocketPath(), {"register", "stall=20000"});
    ASSERT_TRUE(PumpUntil([this] { return m_Handled.size() == 1; })) << client.Errors().toStdString();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_Server.SendToClient(m_Handled[0].from, {UM_STILL_READY, 0, 0}));
    const int64_t waited = MsSince(start);
    EXPECT_GE(waited, SEND_WAIT_MS - 500);
    EXPECT_LE(waited, SEND_WAIT_MS + 3000);
    EXPECT_TRUE(m_Server.IsConnected(m_Handled[0].from));
}

// One process cannot hold more than a few connections; the places it cannot take stay free.
TEST_F(ClientEndToEndTest, OneProcessHoldsOnlyAFewConnections)
{
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < CONNECTIONS_PER_PROCESS; ++i) {
        peers.push_back(std::make_unique<RawPeer>(SocketPath()));
        ASSERT_NE(Register(*peers.back()), 0u);
    }
    RawPeer extra(SocketPath());
    EXPECT_TRUE(extra.WaitForEnd());
    for (auto& peer : peers) {
        ASSERT_TRUE(peer->Write(WireMessage{UM_CLIENT_SHOW, 0, 0}));
        EXPECT_TRUE(peer->Read().has_value());
    }
}

// Every place taken by processes that have spoken, and go on holding more: the badge application
// still gets in and is served, and so does a newly started station's close request. The place
// goes from a process that holds more than its share, never from the registered client, nor, while
// others hold more, from a quiet process with one connection.
TEST(PlacesTaken, NewClientAndNewStationGetInWhateverOtherPeersHold)
{
    struct Case {
        const char* name;
        int processes;
        int connections;        // each
        bool quietOneKeepsIts;  // others hold more than it
    };
    const int full = StationServer::MAX_CONNECTIONS;
    const Case cases[] = {
        {"processes holding four each", full / CONNECTIONS_PER_PROCESS + 2, CONNECTIONS_PER_PROCESS, true},
        {"processes holding one each", full + 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder temp;
        const std::string path = temp / "station.sock";
        ScopedEnv env("ORBEL_VISTREL_SOCKET", path.c_str());
        StationServer server;
        std::vector<std::pair<uint32_t, ClientId>> handled;
        server.SetHandler([&handled](const WireMessage& message, ClientId from) {
            handled.emplace_back(message.message, from);
            return 0;
        });
        std::string error;
        ASSERT_TRUE(server.Listen(&error)) << error;

        ClientProcess badge(path, {"register", "wait=0x52c"});
        ASSERT_TRUE(PumpUntil([&handled] { return handled.size() == 1; })) << badge.Errors().toStdString();
        const ClientId badgeId = handled.back().second;
        ClientProcess quiet(path, {"show", "sleep=60000"});
        ASSERT_TRUE(PumpUntil([&handled] { return handled.size() == 2; })) << quiet.Errors().toStdString();
        const ClientId quietId = handled.back().second;

        HolderProcesses holders(path, c.processes, c.connections, true);
        ASSERT_TRUE(holders.WaitUntilHeld());

        ClientProcess client(path, {"register", "show"});
        EXPECT_EQ(client.Finish(), 0) << client.Errors().toStdString();
        EXPECT_EQ(client.Lines(), (QStringList{"sent 0x4c8 -> 0", "sent 0x4fa -> 0"}));
        EXPECT_TRUE(server.SendToClient(badgeId, {UM_STILL_READY, 0, 0})) << "the registered client lost its place";
        EXPECT_EQ(badge.Finish(), 0) << badge.Errors().toStdString();
        EXPECT_EQ(server.IsConnected(quietId), c.quietOneKeepsIts);

        // A newly started station (a thread stands in for it) gets its close request answered.
        std::atomic<bool> returned = false;
        RunningStation found = RunningStation::None;
        std::string problem;
        std::thread newStation([&] {
            found = CloseRunningStation(10000, &problem);
            returned = true;
        });
        bool finished = PumpUntil([&returned] { return returned.load(); }, 15000);
        newStation.join();
        ASSERT_TRUE(finished);
        EXPECT_EQ(found, RunningStation::Closed) << problem;
    }
}

}  // namespace
