// The station server against raw in-process peers: framing, answers, bad input, the blocking
// send, floods, bursts of connections, running out of descriptors, listening over old socket
// files, the socket file at the end, and peers of another user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>

#include "messaging_test_support.h"

namespace {

using StationServerTest = StationFixture;

std::vector<uint8_t> Join(std::initializer_list<WireMessage> messages)
{
    std::vector<uint8_t> bytes;
    for (const WireMessage& m : messages) {
        std::vector<uint8_t> one = Bytes(m);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

// Cuts `bytes` before each offset in `cuts`.
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& bytes, std::initializer_list<size_t> cuts)
{
    std::vector<std::vector<uint8_t>> pieces;
    size_t from = 0;
    for (size_t cut : cuts) {
        pieces.emplace_back(bytes.begin() + from, bytes.begin() + cut);
        from = cut;
    }
    pieces.emplace_back(bytes.begin() + from, bytes.end());
    return pieces;
}

TEST_F(StationServerTest, AnswersEveryRequestInOrderAndHandlesOnlyValidOnes)
{
    const WireMessage reg{UM_CLIENT_REGISTER, 42, 0};
    const WireMessage hide{UM_CLIENT_HIDE, 0, 0};
    const WireMessage show{UM_CLIENT_SHOW, 0, 0};
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> pieces;  // written one by one, the server running between
        std::vector<WireMessage> answers;
        std::vector<WireMessage> handled;
    };
    const Case cases[] = {
        {"one request", {Bytes(reg)}, {WireAnswer(UM_CLIENT_REGISTER, 0)}, {reg}},
        {"a request in three pieces", Split(Bytes(reg), {5, 9}), {WireAnswer(UM_CLIENT_REGISTER, 0)}, {reg}},
        {"three requests in one write",
         {Join({reg, hide, show})},
         {WireAnswer(UM_CLIENT_REGISTER, 0), WireAnswer(UM_CLIENT_HIDE, 7), WireAnswer(UM_CLIENT_SHOW, 9)},
         {reg, hide, show}},
        {"pieces across message boundaries",
         Split(Join({reg, hide}), {7, 17}),
         {WireAnswer(UM_CLIENT_REGISTER, 0), WireAnswer(UM_CLIENT_HIDE, 7)},
         {reg, hide}},
        {"unknown numbers",
         {Join({{UM_CLIENT_REGISTER + 1, 0, 0}, {0x12345678, 1, 2}, show})},
         {WireAnswer(UM_CLIENT_REGISTER + 1, -1), WireAnswer(0x12345678, -1), WireAnswer(UM_CLIENT_SHOW, 9)},
         {show}},
        {"malformed requests",
         {Join({{UM_CLIENT_REGISTER, 42, 5}, {UM_CLIENT_HIDE, 1, 0}, {STATION_CLOSE_REQUEST, 0, 1}, show})},
         {WireAnswer(UM_CLIENT_REGISTER, -1), WireAnswer(UM_CLIENT_HIDE, -1), WireAnswer(STATION_CLOSE_REQUEST, -1),
          WireAnswer(UM_CLIENT_SHOW, 9)},
         {show}},
        {"answers nobody waits for are dropped",
         {Join({WireAnswer(UM_STILL_READY, 0), {UM_STATION_CLOSED, 0, 0}, show})},
         {WireAnswer(UM_CLIENT_SHOW, 9)},
         {show}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Handled.clear();
        RawPeer peer(SocketPath());
        ASSERT_TRUE(peer.Connected());
        for (const std::vector<uint8_t>& piece : c.pieces) {
            ASSERT_TRUE(peer.Write(piece));
            PumpFor(10);
        }
        for (const WireMessage& expected : c.answers) {
            std::optional<WireMessage> answer = peer.Read();
            ASSERT_TRUE(answer.has_value()) << "waiting for " << expected;
            EXPECT_EQ(*answer, expected);
        }
        EXPECT_FALSE(peer.Read(30).has_value()) << "one answer too many";
        ASSERT_EQ(m_Handled.size(), c.handled.size());
        for (size_t i = 0; i < c.handled.size(); ++i) {
            EXPECT_EQ(m_Handled[i].message, c.handled[i]);
            EXPECT_EQ(m_Handled[i].from, m_Handled[0].from);
        }
    }
}

TEST_F(StationServerTest, SendToClientGivesUpAfterTheTimeoutAndDropsTheLateAnswer)
{
    RawPeer peer(SocketPath());
    ClientId client = Register(peer);
    ASSERT_NE(client, 0u);

    EXPECT_FALSE(m_Server.SendToClient(client, {UM_STILL_READY, 0, 0}, 100));
    EXPECT_TRUE(m_Server.IsConnected(client));
    std::optional<WireMessage> sent = peer.Read();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, (WireMessage{UM_STILL_READY, 0, 0}));

    // The answer comes too late: it must not be taken for a request and answered.
    ASSERT_TRUE(peer.Write(WireAnswer(UM_STILL_READY, 0)));
    ASSERT_TRUE(peer.Write(WireMessage{UM_CLIENT_SHOW, 0, 0}));
    std::optional<WireMessage> next = peer.Read();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, WireAnswer(UM_CLIENT_SHOW, 9));

    // Nothing is sent to an unknown connection, nor a number that is not the station's own.
    EXPECT_FALSE(m_Server.SendToClient(client + 1000, {UM_STILL_READY, 0, 0}, 100));
    EXPECT_FALSE(m_Server.SendToClient(client, {UM_CLIENT_SHOW, 0, 0}, 100));
    EXPECT_FALSE(peer.Read(30).has_value());
}

TEST_F(StationServerTest, RequestsArrivingDuringASendAreHandledAfterIt)
{
    RawPeer peer(SocketPath());
    ClientId client = Register(peer);
    ASSERT_NE(client, 0u);

    ASSERT_TRUE(peer.Write(WireMessage{UM_CLIENT_SHOW, 0, 0}));  // read by the server during the send
    m_OnHandle = [this, client](const WireMessage& message, ClientId) {
        // Nothing may run a handler while a send waits, so a send from here is not nested either.
        return message.message == UM_CLIENT_SHOW && !m_Server.SendToClient(client, {UM_STATION_CLOSED, 0, 0}, 10) ? 9
                                                                                                                  : -5;
    };
    EXPECT_FALSE(m_Server.SendToClient(client, {UM_STILL_READY, 0, 0}, 100));
    EXPECT_EQ(m_Handled.size(), 1u) << "a handler ran inside SendToClient";

    std::vector<WireMessage> received;
    for (int i = 0; i < 3; ++i) {
        std::optional<WireMessage> m = peer.Read();
        ASSERT_TRUE(m.has_value());
        received.push_back(*m);
    }
    EXPECT_EQ(received[0], (WireMessage{UM_STILL_READY, 0, 0}));
    EXPECT_EQ(received[1], (WireMessage{UM_STATION_CLOSED, 0, 0}));  // the handler's own send
    EXPECT_EQ(received[2], WireAnswer(UM_CLIENT_SHOW, 9));
    EXPECT_EQ(m_Handled.size(), 2u);
}

TEST_F(StationServerTest, FloodDuringASendCutsThePeer)
{
    RawPeer peer(SocketPath());
    ClientId client = Register(peer);
    ASSERT_NE(client, 0u);
    std::vector<uint8_t> flood;
    for (int i = 0; i < StationServer::MAX_QUEUED_REQUESTS + 10; ++i) {
        std::vector<uint8_t> one = Bytes(WireMessage{UM_CLIENT_SHOW, 0, 0});
        flood.insert(flood.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(peer.Write(flood));

    EXPECT_FALSE(m_Server.SendToClient(client, {UM_STILL_READY, 0, 0}, 3000));
    EXPECT_FALSE(m_Server.IsConnected(client));
    EXPECT_TRUE(peer.WaitForEnd());
    EXPECT_TRUE(PumpUntil([this] { return !m_Disconnected.empty(); }));
    EXPECT_EQ(m_Disconnected, std::vector<ClientId>{client});
    EXPECT_EQ(m_Handled.size(), 1u);  // the register only
}

TEST_F(StationServerTest, PeerThatNeverReadsItsAnswersIsCutAndOthersGoOn)
{
    RawPeer flooder(SocketPath());
    ASSERT_TRUE(flooder.Connected());
    std::vector<uint8_t> garbage(4080);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);

    bool cut = PumpUntil([&] {
        ssize_t n = flooder.WriteSome(garbage);
        return n == -EPIPE || n == -ECONNRESET;
    });
    EXPECT_TRUE(cut);
    EXPECT_TRUE(PumpUntil([this] { return m_Disconnected.size() == 1; }));
    EXPECT_TRUE(m_Handled.empty()) << "garbage reached the handler";

    RawPeer client(SocketPath());
    EXPECT_NE(Register(client), 0u);
}

TEST_F(StationServerTest, ClosedConnectionIsSignalledOnce)
{
    RawPeer peer(SocketPath());
    ClientId client = Register(peer);
    ASSERT_NE(client, 0u);
    ASSERT_TRUE(peer.Write(std::vector<uint8_t>{1, 2, 3}));  // half a message, then gone
    peer.Close();
    EXPECT_TRUE(PumpUntil([this] { return !m_Disconnected.empty(); }));
    PumpFor(20);
    EXPECT_EQ(m_Disconnected, std::vector<ClientId>{client});
    EXPECT_FALSE(m_Server.IsConnected(client));
    EXPECT_FALSE(m_Server.SendToClient(client, {UM_STILL_READY, 0, 0}, 100));
    EXPECT_EQ(m_Handled.size(), 1u);
}

TEST_F(StationServerTest, PeerOfAnotherUserIsCutAtOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    // Let the other user reach the socket, so only the server's own check stands in the way.
    ASSERT_EQ(chmod(m_Temp.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);

    pid_t child = fork();
    if (child == 0) {
        // Plain system calls only in the child of a Qt process.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, SocketPath().c_str(), sizeof(address.sun_path) - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            _exit(4);
        uint8_t bytes[WIRE_MESSAGE_BYTES]{0xC8, 0x04};
        send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL);
        pollfd waitFor{fd, POLLIN, 0};
        if (poll(&waitFor, 1, 3000) != 1)
            _exit(2);
        // Cut without an answer: the end of the stream, or a reset since the server closed
        // with the request unread.
        ssize_t n = recv(fd, bytes, sizeof(bytes), 0);
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : n > 0 ? 1 : 5);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_TRUE(PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "3: no user switch, 4: no connection, 2: neither cut nor answered, 1: answered, 5: error";
    EXPECT_TRUE(m_Handled.empty());
}

// The same check for every user: a server that trusts another user id than this process's cuts
// its connection at once, unanswered, and handles nothing.
TEST(StationServerPeers, PeerOfAnUntrustedUserIsCutAtOnce)
{
    ShortTempFolder temp;
    const std::string path = temp / "station.sock";
    ScopedEnv env("ORBEL_VISTREL_SOCKET", path.c_str());
    StationServer server(geteuid() + 1);
    bool handled = false;
    server.SetHandler([&handled](const WireMessage&, ClientId) {
        handled = true;
        return 0;
    });
    std::string error;
    ASSERT_TRUE(server.Listen(&error)) << error;
    RawPeer peer(path);
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Write(WireMessage{UM_CLIENT_REGISTER, 1, 0}));
    EXPECT_FALSE(peer.Read(1000).has_value()) << "answered";
    EXPECT_TRUE(peer.WaitForEnd());
    EXPECT_FALSE(handled);
}

// For its life, lowers the process's descriptor limit to `spare` descriptors above the lowest free
// one, then puts the old limit back.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare)
    {
        if (getrlimit(RLIMIT_NOFILE, &m_Old) != 0)
            return;
        const int lowestFree = dup(0);
        if (lowestFree < 0)
            return;
        close(lowestFree);
        rlimit lowered = m_Old;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
        m_Lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (m_Lowered)
            setrlimit(RLIMIT_NOFILE, &m_Old);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool Lowered() const { return m_Lowered; }

private:
    rlimit m_Old{};
    bool m_Lowered = false;
};

// Client connections never take the descriptors the station itself needs: with few left, new
// connections are closed rather than accepted, at least 32 descriptors stay free, and clients are
// served again once descriptors are plenty.
TEST_F(StationServerTest, ConnectionsLeaveTheStationDescriptorsOfItsOwn)
{
    constexpr int FREE_AT_LEAST = 32;  // what the rest of the station must always find
    constexpr int PEERS = 16;
    // Separate processes, connected (queued, not yet accepted) before descriptors become few.
    HolderProcesses peers(SocketPath(), PEERS, 1, false);
    ASSERT_TRUE(peers.WaitUntilHeld(10000, false));

    int free = 0;
    {
        const DescriptorLimit few(FREE_AT_LEAST + 8);
        ASSERT_TRUE(few.Lowered());
        PumpFor(500);
        std::vector<int> opened;
        for (int fd = dup(0); fd >= 0; fd = dup(0))
            opened.push_back(fd);
        free = static_cast<int>(opened.size());
        for (int fd : opened)
            close(fd);
    }
    EXPECT_GE(free, FREE_AT_LEAST);
    RawPeer client(SocketPath());
    EXPECT_NE(Register(client), 0u);
}

// More processes connect at once than one turn of the event loop accepts: every one of them is
// queued and served.
TEST_F(StationServerTest, BurstOfConnectionsBeyondOneTurnIsServedWhole)
{
    constexpr int PEERS = 3 * StationServer::MAX_ACCEPTS_PER_WAKE;
    static_assert(PEERS <= StationServer::MAX_CONNECTIONS, "a full house would replace silent peers");
    const std::string path = SocketPath();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> peers;
    struct Reaper {
        std::vector<pid_t>& pids;
        int pipeEnds[2];
        ~Reaper()
        {
            for (pid_t pid : pids) {
                if (pid > 0) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
            }
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
    } reaper{peers, {ready[0], ready[1]}};
    for (int p = 0; p < PEERS; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            // Plain system calls only in the child of a Qt process. One process per connection:
            // the server limits connections per process.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                _exit(4);
            uint8_t bytes[WIRE_MESSAGE_BYTES]{0xC8, 0x04};
            if (send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL) != WIRE_MESSAGE_BYTES || write(ready[1], "c", 1) != 1)
                _exit(5);
            pollfd waitFor{fd, POLLIN, 0};
            if (poll(&waitFor, 1, 5000) != 1)
                _exit(2);
            ssize_t n = recv(fd, bytes, sizeof(bytes), MSG_WAITALL);
            _exit(n == WIRE_MESSAGE_BYTES && bytes[0] == 0xC8 && bytes[1] == 0x04 ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        peers.push_back(child);
    }
    // All connected, their requests sent, before the server accepts anything.
    int connected = 0;
    for (pollfd waitFor{ready[0], POLLIN, 0}; connected < PEERS && poll(&waitFor, 1, 5000) == 1;) {
        char flag[PEERS];
        ssize_t n = read(ready[0], flag, sizeof(flag));
        if (n <= 0)
            break;
        connected += static_cast<int>(n);
    }
    EXPECT_EQ(connected, PEERS) << "the listen queue did not take them all";

    EXPECT_TRUE(PumpUntil([this] { return m_Handled.size() == PEERS; }, 10000)) << m_Handled.size();
    while (!peers.empty()) {
        const pid_t pid = peers.back();
        int status = 0;
        // One still running after this is left to the reaper.
        ASSERT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
        peers.pop_back();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "4: no connection, 5: send failed, 2: no answer, 1: wrong answer";
    }
}

// A connection that comes while the process has no descriptor left waits in the queue (the
// server neither spins nor gives up listening) and is served once descriptors are free again.
TEST_F(StationServerTest, ConnectionWaitingWhileDescriptorsRunOutIsServedAfterwards)
{
    RawPeer peer(SocketPath());
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Write(WireMessage{UM_CLIENT_REGISTER, 1, 0}));
    {
        // Every descriptor below the lowest free one is taken: the limit there leaves none.
        const DescriptorLimit none(0);
        ASSERT_TRUE(none.Lowered());
        PumpFor(300);
        EXPECT_TRUE(m_Handled.empty()) << "accepted without a free descriptor";
    }
    std::optional<WireMessage> answer = peer.Read();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, WireAnswer(UM_CLIENT_REGISTER, 0));
    EXPECT_EQ(m_Handled.size(), 1u);
}

TEST(StationServerListen, TakesOverOnlyAStaleSocketFile)
{
    struct Case {
        const char* name;
        // Returns descriptors to close at the end.
        std::function<std::vector<int>(const std::string& path, std::optional<StationServer>& other)> prepare;
        bool listens;
        const char* problem;
    };
    const Case cases[] = {
        {"no file", [](const std::string&, std::optional<StationServer>&) { return std::vector<int>(); }, true, ""},
        {"socket file of a crashed station",
         [](const std::string& path, std::optional<StationServer>&) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
             close(fd);  // the file stays, nobody listens
             return std::vector<int>();
         },
         true, ""},
        {"a running station",
         [](const std::string&, std::optional<StationServer>& other) {
             std::string error;
             other.emplace();
             EXPECT_TRUE(other->Listen(&error)) << error;
             return std::vector<int>();
         },
         false, "another station"},
        {"a station that has bound its socket and not yet listened",
         [](const std::string& path, std::optional<StationServer>&) {
             const int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
             const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             return std::vector<int>{lock, fd};
         },
         false, "another station"},
        {"a file that is not a socket",
         [](const std::string& path, std::optional<StationServer>&) {
             std::ofstream(path) << "keep";
             return std::vector<int>();
         },
         false, "not a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder temp;
        std::string path = temp / "station.sock";
        ScopedEnv env("ORBEL_VISTREL_SOCKET", path.c_str());
        std::optional<StationServer> other;
        std::vector<int> held = c.prepare(path, other);
        {
            StationServer server;
            std::string error;
            EXPECT_EQ(server.Listen(&error), c.listens) << error;
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
            struct stat info {};
            ASSERT_EQ(lstat(path.c_str(), &info), 0);
            if (c.listens) {
                EXPECT_EQ(info.st_mode & 07777, 0600u);
                RawPeer peer(path);
                EXPECT_TRUE(peer.Connected());
            }
        }
        if (c.listens) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the socket file outlived its server";
        }
        if (other) {  // still serving
            EXPECT_TRUE(RawPeer(path).Connected());
        }
        if (std::filesystem::is_regular_file(path)) {  // untouched
            std::ifstream file(path);
            std::string text;
            file >> text;
            EXPECT_EQ(text, "keep");
        }
        for (int fd : held)
            close(fd);
    }
}

// At its end a server removes its socket file, but not a file that has taken its place since,
// such as the socket of the station started after it.
TEST(StationServerListen, RemovesItsSocketFileOnlyWhileItIsStillThere)
{
    struct Case {
        const char* name;
        std::function<int(const std::string& path)> replace;  // returns a descriptor to close after
        bool kept;
    };
    const Case cases[] = {
        {"its own socket file", [](const std::string&) { return -1; }, false},
        {"another station's socket",
         [](const std::string& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
             int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             EXPECT_EQ(unlink(path.c_str()), 0);
             EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             EXPECT_EQ(listen(fd, 4), 0);
             return fd;
         },
         true},
        {"a plain file",
         [](const std::string& path) {
             EXPECT_EQ(unlink(path.c_str()), 0);
             std::ofstream(path) << "keep";
             return -1;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder temp;
        std::string path = temp / "station.sock";
        ScopedEnv env("ORBEL_VISTREL_SOCKET", path.c_str());
        int fd = -1;
        {
            StationServer server;
            std::string error;
            ASSERT_TRUE(server.Listen(&error)) << error;
            fd = c.replace(path);
        }
        EXPECT_EQ(std::filesystem::exists(path), c.kept);
        if (fd >= 0) {
            EXPECT_TRUE(RawPeer(path).Connected());
            close(fd);
        }
    }
}

}  // namespace
