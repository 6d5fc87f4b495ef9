// The server against the vistrel-client process (an independent implementation of the wire
// format), the close request of a starting station, and CloseRunningStation.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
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

TEST_F(ClientEndToEndTest, ClientThatStallsLeavesTheSendToItsTimeout)
{
    ClientProcess client(SocketPath(), {"register", "stall=1000"});
    ASSERT_TRUE(PumpUntil([this] { return m_Handled.size() == 1; })) << client.Errors().toStdString();
    EXPECT_FALSE(m_Server.SendToClient(m_Handled[0].from, {UM_STILL_READY, 0, 0}, 100));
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
    bool closed = false;
    bool doneWhenReturned = false;
    bool socketFreeWhenReturned = false;
    std::string problem;
    std::thread newStation([&] {
        closed = CloseRunningStation(5000, &problem);
        doneWhenReturned = sequenceDone;
        socketFreeWhenReturned = !std::filesystem::exists(SocketPath());  // the new station listens now
        returned = true;
    });
    bool finished = PumpUntil([&returned] { return returned.load(); }, 10000);
    newStation.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(closed) << problem;
    EXPECT_TRUE(doneWhenReturned);
    EXPECT_TRUE(socketFreeWhenReturned);
}

TEST(CloseRunningStation, ReturnsFalseWhenNoStationAnswers)
{
    struct Case {
        const char* name;
        std::function<int(const std::string& path)> prepare;  // returns a descriptor to close after
        bool problem;
    };
    auto bound = [](const std::string& path, bool listening) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        if (listening)
            listen(fd, 4);  // queues the connection, never accepts or answers
        return fd;
    };
    const Case cases[] = {
        {"no socket file", [](const std::string&) { return -1; }, false},
        {"socket file of a crashed station",
         [bound](const std::string& path) {
             close(bound(path, false));
             return -1;
         },
         false},
        {"a station that never answers", [bound](const std::string& path) { return bound(path, true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortTempFolder temp;
        ScopedEnv env("ORBEL_VISTREL_SOCKET", (temp / "station.sock").c_str());
        int fd = c.prepare(temp / "station.sock");
        std::string problem;
        EXPECT_FALSE(CloseRunningStation(200, &problem));
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
        if (fd >= 0)
            close(fd);
    }
}

}  // namespace
