// Helpers for the messaging tests: a short private temporary folder, scoped environment
// variables, pumping the Qt event loop until something holds, a raw in-process socket peer and
// the vistrel-client process.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "../support/forked_holders.h"
#include "platform/messaging/client_messaging.h"
#include "platform/messaging/message_wire.h"

// A fresh folder right under /tmp (not $TMPDIR: socket paths must stay short), removed at the end.
class ShortTempFolder : public TempFolder {
public:
    ShortTempFolder() : TempFolder("/tmp/ovmsg-XXXXXX") {}
};

// Sets (or with nullptr unsets) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_Old ? setenv(m_Name.c_str(), m_Old->c_str(), 1) : unsetenv(m_Name.c_str()); }

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

// Runs the event loop until `done()` holds or `timeoutMs` passes; returns done().
template <typename Done> bool PumpUntil(Done done, int timeoutMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

inline std::vector<uint8_t> Bytes(const WireMessage& m)
{
    std::vector<uint8_t> bytes(WIRE_MESSAGE_BYTES);
    EncodeWireMessage(m, bytes.data());
    return bytes;
}

// A client in this process speaking through a raw socket. While it waits for the server, it runs
// the event loop, so the server in the same thread gets its turn.
class RawPeer {
public:
    explicit RawPeer(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        m_Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(m_Fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(m_Fd);
            m_Fd = -1;
        }
    }
    ~RawPeer()
    {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    bool Connected() const { return m_Fd >= 0; }
    void Close()
    {
        close(m_Fd);
        m_Fd = -1;
    }

    // Writes everything (the socket has room for far more than the tests write at once).
    bool Write(const std::vector<uint8_t>& bytes)
    {
        return send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool Write(const WireMessage& m) { return Write(Bytes(m)); }
    // One non-blocking send: the bytes taken, or -errno.
    ssize_t WriteSome(const std::vector<uint8_t>& bytes)
    {
        ssize_t n = send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n < 0 ? -errno : n;
    }

    // The next whole message from the server, or nothing after `timeoutMs` or at its end.
    std::optional<WireMessage> Read(int timeoutMs = 3000)
    {
        PumpUntil([this] { return Fill() || m_Ended; }, timeoutMs);
        if (m_Have < WIRE_MESSAGE_BYTES)
            return std::nullopt;
        m_Have = 0;
        return DecodeWireMessage(m_Buffer);
    }

    // True once the server has closed the connection (reading what comes before it).
    bool WaitForEnd(int timeoutMs = 3000)
    {
        return PumpUntil([this] { return Ended(); }, timeoutMs);
    }
    // Looks once, without waiting: true when the server has closed the connection.
    bool Ended()
    {
        if (Fill())
            m_Have = 0;
        return m_Ended;
    }

private:
    // Reads what is there; true when a whole message is buffered.
    bool Fill()
    {
        while (m_Have < WIRE_MESSAGE_BYTES && !m_Ended) {
            ssize_t n = recv(m_Fd, m_Buffer + m_Have, WIRE_MESSAGE_BYTES - m_Have, MSG_DONTWAIT);
            if (n > 0)
                m_Have += static_cast<int>(n);
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                m_Ended = true;
            else
                break;
        }
        return m_Have == WIRE_MESSAGE_BYTES;
    }

    int m_Fd = -1;
    uint8_t m_Buffer[WIRE_MESSAGE_BYTES]{};
    int m_Have = 0;
    bool m_Ended = false;
};

// The vistrel-client executable as a child process; the event loop runs while it is waited for.
class ClientProcess {
public:
    ClientProcess(const std::string& socketPath, const QStringList& steps)
    {
        QStringList arguments{QString::fromStdString("--socket=" + socketPath), "--timeout=5000"};
        arguments += steps;
        m_Process.start(VISTREL_CLIENT_PATH, arguments);
        m_Process.waitForStarted();
        m_ProcessId = m_Process.processId();
    }
    ~ClientProcess()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished();
        }
    }
    qint64 ProcessId() const { return m_ProcessId; }
    // Waits for the end; the exit code, or -1 when it did not end normally in time.
    int Finish(int timeoutMs = 10000)
    {
        if (!PumpUntil([this] { return m_Process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        return m_Process.exitStatus() == QProcess::NormalExit ? m_Process.exitCode() : -1;
    }
    // Its standard output, one entry per line.
    QStringList Lines()
    {
        m_Output += QString::fromUtf8(m_Process.readAllStandardOutput());
        return m_Output.split('\n', Qt::SkipEmptyParts);
    }
    QString Errors() { return QString::fromUtf8(m_Process.readAllStandardError()); }

private:
    QProcess m_Process;
    qint64 m_ProcessId = 0;
    QString m_Output;
};

// Child processes that each open `connections` connections to the socket at `path`, send a show
// request on each (when `speak`) and read its answer, then hold them all until the object ends.
// Each child reports once it is done through a pipe, so the parent can run its server meanwhile.
class HolderProcesses {
public:
    HolderProcesses(const std::string& path, int processes, int connections, bool speak)
        : m_Holders(processes, [&path, connections, speak] { Hold(path, connections, speak); })
    {
    }

    // Waits until every child is done, running the event loop meanwhile unless told not to (the
    // children that do not speak need no server); false after `timeoutMs`.
    bool WaitUntilHeld(int timeoutMs = 10000, bool runEventLoop = true)
    {
        if (runEventLoop)
            return PumpUntil([this] { return m_Holders.AllHeld(); }, timeoutMs);
        return m_Holders.WaitUntilHeld(timeoutMs);
    }

private:
    // A child's connections.
    static void Hold(const std::string& path, int connections, bool speak)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        for (int i = 0; i < connections; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || !speak)
                continue;
            uint8_t bytes[WIRE_MESSAGE_BYTES]{0xFA, 0x04};  // show
            if (send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL) != WIRE_MESSAGE_BYTES)
                continue;
            pollfd waitFor{fd, POLLIN, 0};
            if (poll(&waitFor, 1, 5000) == 1)
                (void)recv(fd, bytes, sizeof(bytes), MSG_WAITALL);
        }
    }

    ForkedHolders m_Holders;
};

// A listening StationServer at a socket of its own (ORBEL_VISTREL_SOCKET points there for the
// test), with a handler that records every call and answers register 0, hide 7, show 9, close 0.
class StationFixture : public testing::Test {
protected:
    struct Handled {
        WireMessage message;
        ClientId from = 0;
    };

    void SetUp() override
    {
        m_Server.SetHandler([this](const WireMessage& message, ClientId from) {
            m_Handled.push_back({message, from});
            return m_OnHandle ? m_OnHandle(message, from) : ResultFor(message.message);
        });
        QObject::connect(&m_Server, &StationServer::ClientDisconnected, &m_Server,
                         [this](ClientId client) { m_Disconnected.push_back(client); });
        std::string error;
        ASSERT_TRUE(m_Server.Listen(&error)) << error;
        ASSERT_EQ(m_Server.Path(), SocketPath());
    }

    static int32_t ResultFor(uint32_t message)
    {
        return message == UM_CLIENT_HIDE ? 7 : message == UM_CLIENT_SHOW ? 9 : 0;
    }

    std::string SocketPath() const { return m_Temp / "station.sock"; }

    // Connects `peer`, registers it and returns the server's id for it (0 on failure).
    ClientId Register(RawPeer& peer)
    {
        if (!peer.Connected() || !peer.Write(WireMessage{UM_CLIENT_REGISTER, 1, 0}))
            return 0;
        std::optional<WireMessage> answer = peer.Read();
        if (!answer || answer->message != UM_CLIENT_REGISTER || m_Handled.empty())
            return 0;
        return m_Handled.back().from;
    }

    ShortTempFolder m_Temp;
    ScopedEnv m_Env{"ORBEL_VISTREL_SOCKET", SocketPath().c_str()};
    StationServer m_Server;
    // Replaces the default results when set (runs as the handler, with the call recorded).
    std::function<int32_t(const WireMessage&, ClientId)> m_OnHandle;
    std::vector<Handled> m_Handled;
    std::vector<ClientId> m_Disconnected;
};

inline bool operator==(const WireMessage& a, const WireMessage& b)
{
    return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

inline std::ostream& operator<<(std::ostream& out, const WireMessage& m)
{
    return out << std::hex << "{0x" << m.message << ", 0x" << m.wParam << ", 0x" << m.lParam << "}" << std::dec;
}
