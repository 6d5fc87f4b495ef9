// The station's socket server and the single-instance close request.
//
// The listening socket is a QLocalServer; each accepted connection is kept as its raw descriptor
// with a QSocketNotifier instead of a QLocalSocket. That keeps every buffer bounded by this file
// (12 bytes of reassembly per connection, a bounded request queue, nothing buffered for writing:
// an answer that does not fit into the socket at once cuts the connection), lets SendToClient
// wait on exactly one descriptor with poll() without running the event loop or any signal, and
// makes "the answer is flushed" simply "send() returned".
#include "platform/messaging/client_messaging.h"

#include <QFile>
#include <QLocalServer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/messaging/local_socket_io.h"

namespace {

// Messages read from one connection per wake-up, so a flooding peer cannot starve the user
// interface: the rest waits for the next turn of the event loop.
constexpr int MAX_MESSAGES_PER_WAKE = 64;

}  // namespace

// ---- listener ----------------------------------------------------------------------------------

// A QLocalServer that hands each accepted descriptor to the station server instead of wrapping
// it in a QLocalSocket.
class StationListener : public QLocalServer {
public:
    explicit StationListener(std::function<void(int)> accept) : m_Accept(std::move(accept)) {}

protected:
    void incomingConnection(quintptr socketDescriptor) override { m_Accept(static_cast<int>(socketDescriptor)); }

private:
    std::function<void(int)> m_Accept;
};

// One accepted connection.
struct StationServer::Connection {
    ClientId id = 0;
    int fd = -1;                            // -1 once disconnected
    QSocketNotifier* pNotifier = nullptr;   // child of the server
    uint8_t partial[WIRE_MESSAGE_BYTES]{};  // a message arriving in pieces
    int partialBytes = 0;
    int queued = 0;  // its requests in the server's queue
};

StationServer::StationServer(QObject* parent)
    : QObject(parent), m_pListener(std::make_unique<StationListener>([this](int fd) { Accept(fd); }))
{
}

StationServer::~StationServer()
{
    for (auto& [id, connection] : m_Connections) {
        delete connection->pNotifier;
        ::close(connection->fd);
    }
    // The listener's destructor closes it and removes the socket file.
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
    if (m_pListener->isListening()) {
        *error = "already listening at " + m_Path;
        return false;
    }
    std::string problem;
    std::string path = StationSocketPath(&problem);
    if (path.empty()) {
        *error = problem;
        return false;
    }

    // A socket file is left behind when a station crashes. Remove it only when nobody answers
    // on it, and never remove anything that is not a socket.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *error = path + " exists and is not a socket";
            return false;
        }
        int connectError = 0;
        int probe = ConnectLocalSocket(path, MonotonicMs() + 1000, &connectError);
        if (probe >= 0) {
            ::close(probe);
            *error = "another station is listening at " + path;
            return false;
        }
        if (connectError != ECONNREFUSED) {
            *error = path + ": " + std::strerror(connectError);
            return false;
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
    }

    // No QLocalServer socket options: with them Qt replaces whatever file is at the path, even a
    // live socket; without them bind() fails when the path is taken, which is what keeps two
    // stations that start together from both listening.
    if (!m_pListener->listen(QFile::decodeName(path.c_str()))) {
        *error = path + ": " + m_pListener->errorString().toStdString();
        return false;
    }
    // Owner only. The peer check on every connection is the real gate; this is a second one.
    chmod(path.c_str(), 0600);
    m_Path = path;
    return true;
}

void StationServer::Accept(int fd)
{
    if (!PeerIsSameUser(fd) || m_Connections.size() >= static_cast<size_t>(MAX_CONNECTIONS)) {
        ::close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);

    auto connection = std::make_shared<Connection>();
    connection->id = ++m_LastId;
    connection->fd = fd;
    connection->pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    ClientId id = connection->id;
    connect(connection->pNotifier, &QSocketNotifier::activated, this, [this, id] {
        if (ConnectionPtr found = Find(id))
            ReadAvailable(found, MAX_MESSAGES_PER_WAKE);
    });
    m_Connections.emplace(id, std::move(connection));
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
            connection->partialBytes += static_cast<int>(n);
            if (connection->partialBytes == WIRE_MESSAGE_BYTES) {
                connection->partialBytes = 0;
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

    bool closing = message.message == STATION_CLOSE_REQUEST && result == 0;
    if (closing) {
        // Stop listening before answering: closing removes the socket file, and the new station
        // listens at the same path as soon as it has the answer.
        m_pListener->close();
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

bool CloseRunningStation(int timeoutMs, std::string* problem)
{
    auto fail = [problem](const std::string& text) {
        if (problem)
            *problem = text;
        return false;
    };
    std::string pathProblem;
    std::string path = StationSocketPath(&pathProblem);
    if (path.empty())
        return fail(pathProblem);

    int64_t deadline = MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    int connectError = 0;
    int fd = ConnectLocalSocket(path, deadline, &connectError);
    if (fd < 0) {
        if (connectError == ENOENT || connectError == ECONNREFUSED)
            return false;  // nobody listens: nothing to close
        return fail(path + ": " + std::strerror(connectError));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!PeerIsSameUser(fd))
        return fail(path + " is served by another user");

    uint8_t bytes[WIRE_MESSAGE_BYTES];
    EncodeWireMessage(WireMessage{STATION_CLOSE_REQUEST, 0, 0}, bytes);
    if (!WriteAllBy(fd, bytes, sizeof(bytes), deadline))
        return fail("could not send the close request to " + path);

    // The answer comes after the running station's close sequence.
    uint8_t answer[WIRE_MESSAGE_BYTES];
    int have = 0;
    for (;;) {
        pollfd waitFor{fd, POLLIN, 0};
        int ready = poll(&waitFor, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail("the running station did not answer within " + std::to_string(timeoutMs) + " ms");
        ssize_t n = recv(fd, answer + have, WIRE_MESSAGE_BYTES - have, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return fail("the running station closed the connection without answering");
        have += static_cast<int>(n);
        if (have < WIRE_MESSAGE_BYTES)
            continue;
        have = 0;
        if (DecodeWireMessage(answer).message == STATION_CLOSE_REQUEST)
            return true;
        // Anything else is not for this connection; the deadline bounds how long it can go on.
    }
}
