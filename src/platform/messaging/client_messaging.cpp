// The station's socket: its claim, its server, and the single-instance close request.
//
// The listening socket and each accepted connection are raw descriptors, each with a
// QSocketNotifier: no Qt Network, whose libraries would add to every start-up of the station. That
// keeps every buffer bounded by this file (12 bytes of reassembly per connection, a bounded
// request queue, nothing buffered for writing: an answer that does not fit into the socket at
// once cuts the connection), lets SendToClient wait on exactly one descriptor with poll() without
// running the event loop or any signal, and makes "the answer is flushed" simply "send() returned".
#include "platform/messaging/client_messaging.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/messaging/descriptor_budget.h"
#include "platform/messaging/local_socket_io.h"

namespace {

// Messages read from one connection per wake-up, so a flooding peer cannot starve the user
// interface: the rest waits for the next turn of the event loop.
constexpr int MAX_MESSAGES_PER_WAKE = 64;

// How long accepting rests after accept() failed for want of descriptors or memory.
constexpr int ACCEPT_PAUSE_MS = 100;

}  // namespace

#if defined(__GNUC__)
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))
#else
#define NO_DYNAMIC_TYPE_CHECK
#endif

// ---- the socket ---------------------------------------------------------------------------------

namespace {

// The same file as when it was looked at before: inode numbers are reused once a file is gone,
// its modification time (set when a socket file is bound, never changed after) tells them apart.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Removes the file at `path` only when it is still `bound`.
void RemoveIfSame(const std::string& path, const struct stat& bound)
{
    struct stat current {};
    if (lstat(path.c_str(), &current) == 0 && SameFile(current, bound))
        unlink(path.c_str());
}

// Why a step of the claim failed: the text for the operator and the cause.
struct ClaimProblem {
    std::string text;
    ClaimFailure cause = ClaimFailure::Unusable;
};

ClaimProblem SystemProblem(const std::string& path, int error)
{
    return {path + ": " + std::strerror(error)};
}

ClaimProblem StationRunning(const std::string& path, const std::string& more = "")
{
    return {"another station is listening at " + path + more, ClaimFailure::StationRunning};
}

// A socket file is left behind when a station crashes. It is removed only when nobody answers on
// it, and nothing that is not a socket is ever removed.
std::optional<ClaimProblem> ClearStaleSocket(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISSOCK(info.st_mode))
        return ClaimProblem{path + " exists and is not a socket"};
    int connectError = 0;
    const int probe = ConnectLocalSocket(path, MonotonicMs() + 1000, &connectError);
    if (probe >= 0) {
        ::close(probe);
        return StationRunning(path);
    }
    // A full queue: a live station that is busy.
    if (connectError == EAGAIN)
        return StationRunning(path, " (busy)");
    if (connectError != ECONNREFUSED)
        return SystemProblem(path, connectError);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return SystemProblem(path, errno);
    return std::nullopt;
}

// A listening socket bound at `address`, or the problem; `*bound` is the socket file made.
std::optional<ClaimProblem> BindAndListen(const std::string& path, const sockaddr_un& address, int* listening,
                                          struct stat* bound)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SystemProblem(path, errno);
    // bind() fails when anything is at the path, which is what keeps two stations that start
    // together from both listening: the one that comes second finds the first listening.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int bindError = errno;
        ::close(fd);
        return bindError == EADDRINUSE ? StationRunning(path) : SystemProblem(path, bindError);
    }
    // Owner only, set before listen(): until then every connection is refused, so nobody ever
    // connects through wider permissions. The peer check on every connection is the real gate;
    // this is a second one.
    chmod(path.c_str(), 0600);
    if (lstat(path.c_str(), bound) != 0) {
        const int failure = errno;
        ::close(fd);
        return SystemProblem(path, failure);
    }
    // The queue holds a full house of clients connecting at once, and more: a queued connection
    // costs the station no descriptor until it is accepted.
    if (listen(fd, 4 * StationServer::MAX_CONNECTIONS) != 0) {
        const int failure = errno;
        ::close(fd);
        RemoveIfSame(path, *bound);
        return SystemProblem(path, failure);
    }
    *listening = fd;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<StationSocket> StationSocket::Claim(std::string* error, ClaimFailure* failure)
{
    auto fail = [error, failure](const ClaimProblem& problem) {
        *error = problem.text;
        if (failure)
            *failure = problem.cause;
        return nullptr;
    };
    if (failure)
        *failure = ClaimFailure::None;
    std::string problem;
    std::string path = StationSocketPath(&problem);
    if (path.empty())
        return fail({problem});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return fail(SystemProblem(path, ENAMETOOLONG));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // The lock beside the socket is held for as long as the socket is claimed, so only one
    // process at a time looks at the socket file, removes a stale one and binds: without it, a
    // station that has bound but not yet listened looks like a crashed one to another that starts
    // at the same moment. The lock file stays (removing it would open that gap again); the system
    // releases the lock when its holder ends, however it ends.
    std::unique_ptr<StationSocket> claimed(new StationSocket());
    const std::string lockPath = path + ".lock";
    claimed->m_LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claimed->m_LockFd < 0)
        return fail(SystemProblem(lockPath, errno));
    if (flock(claimed->m_LockFd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? StationRunning(path) : SystemProblem(lockPath, errno));

    if (const std::optional<ClaimProblem> stale = ClearStaleSocket(path))
        return fail(*stale);
    if (const std::optional<ClaimProblem> unbound = BindAndListen(path, address, &claimed->m_Fd, &claimed->m_Bound))
        return fail(*unbound);
    claimed->m_Path = path;
    return claimed;
}

StationSocket::~StationSocket()
{
    if (m_Fd >= 0) {
        RemoveIfSame(m_Path, m_Bound);
        ::close(m_Fd);
    }
    if (m_LockFd >= 0)
        ::close(m_LockFd);  // releases the lock, after the socket file is gone
}

// ---- listener ----------------------------------------------------------------------------------

// Accepts on a claimed socket: each accepted descriptor goes to the station server.
class StationListener {
public:
    StationListener(QObject* owner, std::function<void(int)> accept) : m_pOwner(owner), m_Accept(std::move(accept)) {}
    ~StationListener() { Close(); }
    StationListener(const StationListener&) = delete;
    StationListener& operator=(const StationListener&) = delete;

    bool IsListening() const { return m_pSocket != nullptr; }
    void Listen(std::unique_ptr<StationSocket> socket);
    // Stops listening and removes the socket file while it is still its own.
    void Close();

private:
    void AcceptPending();
    // Both run while the process may be out of descriptors. UndefinedBehaviorSanitizer's check of
    // an object's dynamic type probes memory through a pipe, which cannot be opened then, and
    // would report these valid objects as invalid: the check is left out of them.
    NO_DYNAMIC_TYPE_CHECK void PauseAccepting();
    NO_DYNAMIC_TYPE_CHECK void ResumeAccepting();

    QObject* m_pOwner;
    std::function<void(int)> m_Accept;
    std::unique_ptr<StationSocket> m_pSocket;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::unique_ptr<QTimer> m_pResume;  // switches the notifier back on after a pause
};

void StationListener::Listen(std::unique_ptr<StationSocket> socket)
{
    Close();
    m_pSocket = std::move(socket);
    m_pNotifier = std::make_unique<QSocketNotifier>(m_pSocket->Fd(), QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, m_pOwner, [this] { AcceptPending(); });
}

void StationListener::Close()
{
    m_pResume.reset();
    m_pNotifier.reset();  // before its descriptor is closed
    m_pSocket.reset();
}

// Accepts what is queued, at most MAX_ACCEPTS_PER_WAKE connections per wake-up so a flood of
// connections cannot starve the user interface: the notifier fires again for the rest.
void StationListener::AcceptPending()
{
    int accepted = 0;
    while (accepted < StationServer::MAX_ACCEPTS_PER_WAKE && m_pSocket) {
        int fd = accept4(m_pSocket->Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            ++accepted;
            m_Accept(fd);
            continue;
        }
        int failure = errno;
        if (failure == EINTR || failure == ECONNABORTED)  // a signal; a peer that left while queued
            continue;
        if (failure == EAGAIN || failure == EWOULDBLOCK)
            return;
        // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM) or worse: the connection
        // stays queued and the socket readable, so the notifier would fire again at once and spin.
        // It rests for a while instead; the queued clients are served once it resumes.
        PauseAccepting();
        return;
    }
}

void StationListener::PauseAccepting()
{
    m_pNotifier->setEnabled(false);
    if (!m_pResume) {
        m_pResume = std::make_unique<QTimer>();
        m_pResume->setSingleShot(true);
        m_pResume->setInterval(ACCEPT_PAUSE_MS);
        QObject::connect(m_pResume.get(), &QTimer::timeout, m_pOwner, [this] { ResumeAccepting(); });
    }
    m_pResume->start();
}

void StationListener::ResumeAccepting()
{
    if (m_pNotifier)
        m_pNotifier->setEnabled(true);
}

// One accepted connection.
struct StationServer::Connection {
    ClientId id = 0;
    int fd = -1;                            // -1 once disconnected
    QSocketNotifier* pNotifier = nullptr;   // child of the server
    uint8_t partial[WIRE_MESSAGE_BYTES]{};  // a message arriving in pieces
    int partialBytes = 0;
    int queued = 0;              // its requests in the server's queue
    pid_t pid = 0;               // the connecting process (0: the platform does not tell)
    bool spoke = false;          // a whole message has arrived
    int64_t waitingSinceMs = 0;  // since it connected or began its unfinished message
    int64_t activeMs = 0;        // when it connected or last sent a whole message
};

StationServer::StationServer(QObject* parent) : StationServer(geteuid(), parent)
{
}

StationServer::StationServer(uid_t trustedUser, QObject* parent)
    : QObject(parent), m_TrustedUser(trustedUser),
      m_pListener(std::make_unique<StationListener>(this, [this](int fd) { Accept(fd); })),
      m_pIdleTimer(new QTimer(this))
{
    m_pIdleTimer->setInterval(IDLE_LIMIT_MS / 5);
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] { CloseIdleConnections(); });
}

StationServer::~StationServer()
{
    for (auto& [id, connection] : m_Connections) {
        delete connection->pNotifier;
        ::close(connection->fd);
    }
    // The listener's destructor closes it and removes the socket file while it is still its own.
}

void StationServer::SetHandler(Handler handler)
{
    m_Handler = std::move(handler);
}

bool StationServer::IsConnected(ClientId client) const
{
    return Find(client) != nullptr;
}

StationServer::ConnectionPtr StationServer::Find(ClientId client) const
{
    auto found = m_Connections.find(client);
    return found == m_Connections.end() ? nullptr : found->second;
}

// ---- listening ---------------------------------------------------------------------------------

bool StationServer::Listen(std::string* error)
{
    if (m_pListener->IsListening()) {
        *error = "already listening at " + m_Path;
        return false;
    }
    std::unique_ptr<StationSocket> socket = StationSocket::Claim(error);
    if (!socket)
        return false;
    Serve(std::move(socket));
    return true;
}

void StationServer::Serve(std::unique_ptr<StationSocket> socket)
{
    m_Path = socket->Path();
    m_pListener->Listen(std::move(socket));
}

void StationServer::Accept(int fd)
{
    const PeerCredentials peer = ReadPeerCredentials(fd);
    // Another user's process, or too few descriptors left for the station itself: the
    // connection is closed at once.
    if (!IsTrustedPeer(peer, m_TrustedUser) || !LeavesDescriptorReserve(fd)) {
        ::close(fd);
        return;
    }
    if (peer.pid != 0) {
        int fromProcess = 0;
        for (const auto& [id, connection] : m_Connections)
            fromProcess += connection->pid == peer.pid ? 1 : 0;
        if (fromProcess >= MAX_CONNECTIONS_PER_PROCESS) {
            ::close(fd);
            return;
        }
    }
    // Full: whatever the others do, the new connection gets a place.
    if (m_Connections.size() >= static_cast<size_t>(MAX_CONNECTIONS)) {
        ConnectionPtr givenUp = PlaceToGiveUp();
        if (!givenUp) {
            ::close(fd);
            return;
        }
        Disconnect(givenUp);
    }

    auto connection = std::make_shared<Connection>();
    connection->id = ++m_LastId;
    connection->fd = fd;
    connection->pid = peer.pid;
    connection->waitingSinceMs = MonotonicMs();
    connection->activeMs = connection->waitingSinceMs;
    connection->pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    ClientId id = connection->id;
    connect(connection->pNotifier, &QSocketNotifier::activated, this, [this, id] {
        if (ConnectionPtr found = Find(id))
            ReadAvailable(found, MAX_MESSAGES_PER_WAKE);
    });
    m_Connections.emplace(id, std::move(connection));
    if (!m_pIdleTimer->isActive())
        m_pIdleTimer->start();
}

// The connection that gives up its place to a new one when all are taken: of the processes
// holding the most connections (each holds more than its share, as the newcomer holds none),
// the least recently active connection. The registered client's connection is never chosen.
StationServer::ConnectionPtr StationServer::PlaceToGiveUp() const
{
    std::map<pid_t, int> held;
    for (const auto& [id, connection] : m_Connections)
        if (connection->pid != 0)
            ++held[connection->pid];
    auto heldBy = [&held](const Connection& c) { return c.pid != 0 ? held[c.pid] : 1; };
    ConnectionPtr chosen;
    for (const auto& [id, connection] : m_Connections) {
        if (id == m_RegisteredClient)
            continue;
        if (!chosen || heldBy(*connection) > heldBy(*chosen) ||
            (heldBy(*connection) == heldBy(*chosen) && connection->activeMs < chosen->activeMs))
            chosen = connection;
    }
    return chosen;
}

// Closes the connections that kept a place without sending a whole message in time, and those
// that left a message unfinished as long. The timer stops once no connection is on probation.
void StationServer::CloseIdleConnections()
{
    const int64_t now = MonotonicMs();
    std::vector<ConnectionPtr> idle;
    bool onProbation = false;
    for (const auto& [id, connection] : m_Connections) {
        if (connection->spoke && connection->partialBytes == 0)
            continue;
        if (now - connection->waitingSinceMs >= IDLE_LIMIT_MS)
            idle.push_back(connection);
        else
            onProbation = true;
    }
    for (const ConnectionPtr& connection : idle)
        Disconnect(connection);
    if (!onProbation)
        m_pIdleTimer->stop();
}

void StationServer::Disconnect(const ConnectionPtr& connection)
{
    if (connection->fd < 0)
        return;
    // The notifier may be the caller (its activated signal), so it is only switched off here.
    connection->pNotifier->setEnabled(false);
    connection->pNotifier->deleteLater();
    connection->pNotifier = nullptr;
    ::close(connection->fd);
    connection->fd = -1;
    // Its queued requests stay in m_Queue and are skipped: nobody is left to answer.
    connection->queued = 0;
    m_Connections.erase(connection->id);
    if (m_RegisteredClient == connection->id)
        m_RegisteredClient = 0;
    ClientId id = connection->id;
    QMetaObject::invokeMethod(
        this, [this, id] { emit ClientDisconnected(id); }, Qt::QueuedConnection);
}

// ---- reading and dispatch ----------------------------------------------------------------------

// Reads at most one message's missing bytes per call to recv(), so no bytes beyond the current
// message ever leave the kernel's buffer before the message is dealt with: the socket keeps the
// order of everything not yet read.
void StationServer::ReadAvailable(const ConnectionPtr& connection, int maxMessages)
{
    int messages = 0;
    while (messages < maxMessages && connection->fd >= 0) {
        ssize_t n = recv(connection->fd, connection->partial + connection->partialBytes,
                         WIRE_MESSAGE_BYTES - connection->partialBytes, MSG_DONTWAIT);
        if (n > 0) {
            if (connection->partialBytes == 0 && connection->spoke) {
                // A new message begins: it has IDLE_LIMIT_MS to arrive whole.
                connection->waitingSinceMs = MonotonicMs();
                if (!m_pIdleTimer->isActive())
                    m_pIdleTimer->start();
            }
            connection->partialBytes += static_cast<int>(n);
            if (connection->partialBytes == WIRE_MESSAGE_BYTES) {
                connection->partialBytes = 0;
                connection->spoke = true;
                connection->activeMs = MonotonicMs();
                ++messages;
                OnMessage(connection, DecodeWireMessage(connection->partial));
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        Disconnect(connection);  // end of stream (a partial message is dropped with it) or error
        return;
    }
}

void StationServer::OnMessage(const ConnectionPtr& connection, const WireMessage& message)
{
    // The numbers the station sends come back only as answers. One that nobody waits for any
    // more (it came after the timeout) is dropped: answering it would look like a new message.
    if (IsStationMessageNumber(message.message)) {
        if (m_PendingSend.active && !m_PendingSend.answered && m_PendingSend.client == connection->id &&
            m_PendingSend.message == message.message)
            m_PendingSend.answered = true;
        return;
    }
    if (!Busy() && m_Queue.empty()) {
        Dispatch(connection, message);
        return;
    }
    if (connection->queued >= MAX_QUEUED_REQUESTS) {
        Disconnect(connection);
        return;
    }
    ++connection->queued;
    m_Queue.push_back(QueuedRequest{connection->id, message});
    ScheduleDrain();
}

void StationServer::Dispatch(const ConnectionPtr& connection, const WireMessage& message)
{
    if (!IsValidStationRequest(message) || !m_Handler) {
        Answer(connection, message.message, -1);
        return;
    }
    // The handler runs to completion before anything else is dispatched; the depth also counts
    // it when the handler leaves by an exception, which then goes on to the event loop.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };
    int32_t result = 0;
    {
        DepthGuard guard(m_DispatchDepth);
        result = m_Handler(message, connection->id);
    }

    if (message.message == UM_CLIENT_REGISTER && result == 0 && connection->fd >= 0)
        m_RegisteredClient = connection->id;
    bool closing = message.message == STATION_CLOSE_REQUEST && result == 0;
    if (closing) {
        // Stop listening before answering: closing removes the socket file, and the new station
        // listens at the same path as soon as it has the answer.
        m_pListener->Close();
    }
    Answer(connection, message.message, result);
    if (closing)
        QMetaObject::invokeMethod(
            this, [this] { emit CloseRequestAnswered(); }, Qt::QueuedConnection);
    if (!m_Queue.empty())
        ScheduleDrain();
}

void StationServer::Answer(const ConnectionPtr& connection, uint32_t message, int32_t result)
{
    if (connection->fd < 0)
        return;
    uint8_t bytes[WIRE_MESSAGE_BYTES];
    EncodeWireMessage(WireAnswer(message, result), bytes);
    // No waiting: a peer whose socket is full has left thousands of answers unread.
    if (!WriteAllBy(connection->fd, bytes, sizeof(bytes), MonotonicMs()))
        Disconnect(connection);
}

void StationServer::ScheduleDrain()
{
    if (m_DrainScheduled)
        return;
    m_DrainScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { DrainQueue(); }, Qt::QueuedConnection);
}

void StationServer::DrainQueue()
{
    m_DrainScheduled = false;
    // When busy (called from a nested event loop), the end of the handler or send reschedules.
    while (!m_Queue.empty() && !Busy()) {
        QueuedRequest request = m_Queue.front();
        m_Queue.pop_front();
        ConnectionPtr connection = Find(request.from);
        if (!connection)
            continue;
        --connection->queued;
        Dispatch(connection, request.message);
    }
}

// ---- sending -----------------------------------------------------------------------------------

bool StationServer::SendToClient(ClientId client, const WireMessage& message, int timeoutMs)
{
    ConnectionPtr connection = Find(client);
    // Only the station's own message numbers: their answers are told apart from requests by number.
    if (!connection || m_PendingSend.active || !IsStationMessageNumber(message.message))
        return false;

    int64_t deadline = MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    uint8_t bytes[WIRE_MESSAGE_BYTES];
    EncodeWireMessage(message, bytes);
    if (!WriteAllBy(connection->fd, bytes, sizeof(bytes), deadline)) {
        Disconnect(connection);
        return false;
    }

    // Block on this one descriptor. Requests read meanwhile (from this client) are queued by
    // OnMessage; other connections are not read until the event loop runs again.
    m_PendingSend = PendingSend{true, client, message.message, false};
    while (!m_PendingSend.answered && connection->fd >= 0) {
        int left = RemainingMs(deadline);
        if (left == 0)
            break;
        pollfd waitFor{connection->fd, POLLIN, 0};
        int ready = poll(&waitFor, 1, left);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            ReadAvailable(connection, MAX_MESSAGES_PER_WAKE);
    }
    bool answered = m_PendingSend.answered;
    m_PendingSend = PendingSend{};
    if (!m_Queue.empty())
        ScheduleDrain();
    return answered;
}

// ---- single instance ---------------------------------------------------------------------------

namespace {

// One attempt of the close request on one connection.
enum class CloseAttempt { NobodyListens, Answered, Refused, Dropped, Failed };

CloseAttempt AskToClose(const std::string& path, int64_t deadline, uid_t trustedUser, std::string* problem)
{
    int connectError = 0;
    int fd = ConnectLocalSocket(path, deadline, &connectError);
    if (fd < 0) {
        if (connectError == ENOENT || connectError == ECONNREFUSED)
            return CloseAttempt::NobodyListens;
        // EAGAIN: its queue stayed full until the deadline.
        *problem = path + (connectError == EAGAIN ? " stayed busy" : ": " + std::string(std::strerror(connectError)));
        return CloseAttempt::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const PeerCredentials server = ReadPeerCredentials(fd);
    if (!IsTrustedPeer(server, trustedUser)) {
        *problem = path + " is served by another user's process";
        if (server.known)
            *problem += " (user " + std::to_string(server.uid) + ", process " + std::to_string(server.pid) + ")";
        return CloseAttempt::Failed;
    }
    const std::string who = "the station at " + path + " (process " + std::to_string(server.pid) + ")";

    uint8_t bytes[WIRE_MESSAGE_BYTES];
    EncodeWireMessage(WireMessage{STATION_CLOSE_REQUEST, 0, 0}, bytes);
    if (!WriteAllBy(fd, bytes, sizeof(bytes), deadline)) {
        *problem = who + " closed the connection without answering";
        return CloseAttempt::Dropped;
    }

    // The answer comes after the running station's close sequence.
    uint8_t answer[WIRE_MESSAGE_BYTES];
    int have = 0;
    for (;;) {
        pollfd waitFor{fd, POLLIN, 0};
        int ready = poll(&waitFor, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *problem = who + " did not answer the close request in time";
            return CloseAttempt::Failed;
        }
        ssize_t n = recv(fd, answer + have, WIRE_MESSAGE_BYTES - have, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            *problem = who + " closed the connection without answering";
            return CloseAttempt::Dropped;
        }
        have += static_cast<int>(n);
        if (have < WIRE_MESSAGE_BYTES)
            continue;
        have = 0;
        const WireMessage message = DecodeWireMessage(answer);
        if (message.message != STATION_CLOSE_REQUEST)
            continue;  // not for this connection; the deadline bounds how long it can go on
        if (WireResult(message) == 0)
            return CloseAttempt::Answered;
        *problem = who + " refused to close (result " + std::to_string(WireResult(message)) + ")";
        return CloseAttempt::Refused;
    }
}

// How long a starting station waits before it asks again a station that dropped the request.
constexpr int CLOSE_RETRY_MS = 50;

}  // namespace

RunningStation CloseRunningStation(int timeoutMs, std::string* problem)
{
    return CloseRunningStation(timeoutMs, problem, geteuid());
}

RunningStation CloseRunningStation(int timeoutMs, std::string* problem, uid_t trustedUser)
{
    std::string pathProblem;
    std::string path = StationSocketPath(&pathProblem);
    if (path.empty())
        return RunningStation::None;  // nobody can listen there either; the claim says why

    const int64_t deadline = MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    std::string lastProblem;
    for (;;) {
        switch (AskToClose(path, deadline, trustedUser, &lastProblem)) {
        case CloseAttempt::NobodyListens:
            return RunningStation::None;
        case CloseAttempt::Answered:
            return RunningStation::Closed;
        case CloseAttempt::Refused:
        case CloseAttempt::Failed:
            break;
        case CloseAttempt::Dropped:
            // A station that was ending anyway, or one that cut the connection: ask again until
            // nobody listens any more or the time is up.
            if (RemainingMs(deadline) > CLOSE_RETRY_MS) {
                poll(nullptr, 0, CLOSE_RETRY_MS);
                continue;
            }
            break;
        }
        if (problem)
            *problem = lastProblem;
        return RunningStation::NotClosed;
    }
}
