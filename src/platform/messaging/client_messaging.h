// The station's side of client messaging over its local socket: it accepts clients of the same
// user, hands their requests to one handler on the user-interface thread, answers them, and
// sends the station's own messages with a bounded, blocking wait for the answer. Also the
// single-instance steps of a starting station: closing the running one, then claiming the socket.
// Wire format: message_wire.h; path: socket_path.h.
//
// Everything runs on the thread that owns the StationServer (the user-interface thread); there
// are no threads here. Re-entrancy rule: a handler never runs inside another handler or inside
// SendToClient. Requests that arrive while a handler runs (for instance during a modal dialog it
// opens) or while SendToClient waits are queued, at most MAX_QUEUED_REQUESTS per connection, and
// handled in arrival order from the event loop once neither is in progress. The signals are
// likewise emitted from the event loop, never from inside a handler or a send. Answers (the
// numbers of UM_STILL_READY and UM_STATION_CLOSED) that no send waits for are dropped unanswered.
#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/messaging/message_wire.h"
#include "platform/messaging/socket_path.h"

// Identifies one client connection for as long as the server lives (ids are never reused);
// 0 = none.
using ClientId = quintptr;

class StationListener;

// Why the station's socket could not be claimed.
enum class ClaimFailure {
    None,
    StationRunning,  // a station answers on the socket
    Unusable,        // no usable path, a file that is not a socket there, or a system error
};

// The station's listening socket at StationSocketPath(), bound and listening, with a lock on the
// file beside it (the socket's path with ".lock"), without anything that needs Qt: holding it is
// what makes a process the running station, so the start-up claims it before it opens the camera,
// and a StationServer serves it once the station is up.
// Connections made meanwhile wait in the socket's queue. Its end removes the socket file, but
// only while it is still the one bound here (not a file put there since, such as the socket of
// the station started after it).
class StationSocket {
public:
    // Binds a new socket file (mode 0600) and listens. A socket file left by a crashed station is
    // removed first; a station answering there, a file that is not a socket, or a path that
    // cannot be used make this fail with *error set and the cause in *failure (when given).
    // Call CloseRunningStation() before, so a running copy is gone.
    static std::unique_ptr<StationSocket> Claim(std::string* error, ClaimFailure* failure = nullptr);
    ~StationSocket();
    StationSocket(const StationSocket&) = delete;
    StationSocket& operator=(const StationSocket&) = delete;

    int Fd() const { return m_Fd; }
    const std::string& Path() const { return m_Path; }

private:
    StationSocket() = default;

    int m_Fd = -1;
    int m_LockFd = -1;  // the lock file beside the socket, locked while claimed
    std::string m_Path;
    struct stat m_Bound {};  // the socket file as bound
};

class StationServer : public QObject {
    Q_OBJECT

public:
    // Handles one valid request (register, hide, show, close; see IsValidStationRequest) and
    // returns the result for its answer, which is written as soon as it returns. Runs on the
    // user-interface thread; it may call SendToClient and may end the event loop (quit, a
    // dialog's done), but must neither destroy the server nor exit the process.
    using Handler = std::function<int32_t(const WireMessage& message, ClientId from)>;

    // A connection with more requests waiting than this is not a client but a flood and is cut.
    static constexpr int MAX_QUEUED_REQUESTS = 64;
    // At most this many connections at once. When all are taken, a new connection takes the place
    // of the least recently active connection of the process that holds the most (never the
    // registered client's), so no set of peers can keep a new client out: a peer holding more
    // than its share gives one up.
    static constexpr int MAX_CONNECTIONS = 32;
    // At most this many connections from one process (by its process id); more are refused.
    static constexpr int MAX_CONNECTIONS_PER_PROCESS = 4;
    // A connection that has not sent a whole message this long after connecting, or that has
    // left a message unfinished this long, is closed: it holds a place and does nothing.
    static constexpr int IDLE_LIMIT_MS = 5000;
    // New connections accepted per turn of the event loop; more wait for the next turn, so a
    // flood of connections cannot starve the user interface.
    static constexpr int MAX_ACCEPTS_PER_WAKE = 8;
    // How long SendToClient waits for a client's answer unless told otherwise.
    static constexpr int SEND_TIMEOUT_MS = 5000;

    // Peers are accepted only when they run as `trustedUser`: by default this process's
    // effective user.
    explicit StationServer(QObject* parent = nullptr);
    StationServer(uid_t trustedUser, QObject* parent = nullptr);
    ~StationServer() override;

    // Claims the socket (StationSocket::Claim) and serves it; false with *error set when the
    // claim fails. Needs the application object, as Serve does.
    bool Listen(std::string* error);
    // Serves a socket claimed before: accepts its connections from now on. Needs the
    // application object (the socket notifiers' event loop).
    void Serve(std::unique_ptr<StationSocket> socket);
    // The path served ("" before).
    const std::string& Path() const { return m_Path; }

    // Without a handler every request is answered with -1.
    void SetHandler(Handler handler);

    // Sends `message` to a client and blocks the calling thread until its answer arrives, for at
    // most `timeoutMs`; nothing else is dispatched meanwhile (see the re-entrancy rule above).
    // False on timeout, on an unknown or closed connection, or when the connection closes while
    // waiting. An answer that comes after the timeout is dropped.
    bool SendToClient(ClientId client, const WireMessage& message, int timeoutMs = SEND_TIMEOUT_MS);
    bool IsConnected(ClientId client) const;

signals:
    // A connection ended (the peer closed it, or the server cut it); IsConnected is false from
    // the moment the server noticed.
    void ClientDisconnected(ClientId client);
    // A close request was handled with result 0 and answered: the server has stopped listening
    // (its socket file is removed, so the new station can listen) and the answer is already in
    // the new station's socket buffer. The station quits now; it needs to flush nothing.
    void CloseRequestAnswered();

private:
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    // One request waiting to be handled.
    struct QueuedRequest {
        ClientId from = 0;
        WireMessage message;
    };

    // The answer SendToClient is waiting for.
    struct PendingSend {
        bool active = false;
        ClientId client = 0;
        uint32_t message = 0;
        bool answered = false;
    };

    void Accept(int fd);
    ConnectionPtr PlaceToGiveUp() const;
    void CloseIdleConnections();
    void ReadAvailable(const ConnectionPtr& connection, int maxMessages);
    void OnMessage(const ConnectionPtr& connection, const WireMessage& message);
    void Dispatch(const ConnectionPtr& connection, const WireMessage& message);
    void Answer(const ConnectionPtr& connection, uint32_t message, int32_t result);
    void Disconnect(const ConnectionPtr& connection);
    void ScheduleDrain();
    void DrainQueue();
    bool Busy() const { return m_DispatchDepth > 0 || m_PendingSend.active; }
    ConnectionPtr Find(ClientId client) const;

    uid_t m_TrustedUser;
    std::unique_ptr<StationListener> m_pListener;
    std::string m_Path;
    Handler m_Handler;
    std::map<ClientId, ConnectionPtr> m_Connections;  // open connections only
    ClientId m_LastId = 0;
    ClientId m_RegisteredClient = 0;    // the last connection whose register was answered 0
    std::deque<QueuedRequest> m_Queue;  // arrival order, all connections
    bool m_DrainScheduled = false;
    int m_DispatchDepth = 0;  // handlers running (at most 1 by the rule)
    PendingSend m_PendingSend;
    QTimer* m_pIdleTimer = nullptr;  // runs while connections are on probation
};

// What the single-instance step found at the station's socket.
enum class RunningStation {
    None,       // nobody listens there (or the path cannot be used, so nobody can): start
    Closed,     // a station was there and has carried out its close sequence: start
    NotClosed,  // something serves the socket but did not close in time, or is not this user's
                // process, or the socket stayed busy: a new station must not start beside it
};

// The single-instance step of a starting station: asks the station listening at
// StationSocketPath() to close and waits, at most `timeoutMs` in all, for its answer, which it
// gives only after its whole close sequence (camera closed, settings saved, client told). A
// station that drops the connection without answering (it was ending anyway) is asked again
// until it is gone or the time is up. The server must run as `trustedUser` (by default this
// process's effective user). For NotClosed, *problem (when given) says what happened.
RunningStation CloseRunningStation(int timeoutMs = 30000, std::string* problem = nullptr);
RunningStation CloseRunningStation(int timeoutMs, std::string* problem, uid_t trustedUser);
