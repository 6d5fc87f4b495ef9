// vistrel-client: a small example client of the station's socket protocol, written with plain
// POSIX sockets and its own encoding of the 12-byte messages (on purpose nothing shared with the
// station's code), so tests that run it check the station against an independent peer.
//
//   vistrel-client [--socket=PATH] [--timeout=MS] [--server-uid=UID] STEP...   (--help, --version)
//
// Before anything is sent or read, the process serving the socket must run as this user (or as
// --server-uid): whoever got to the socket's path first could otherwise forge the station's
// messages, "still ready" among them.
//
// Steps run in order on one connection:
//   register, hide, show   send 0x4C8 (wParam: this process id), 0x4D2, 0x4FA and wait for the answer
//   close                  send 0x0010, as a newly started station does, and wait for the answer
//   sleep=MS               wait MS milliseconds, answering station messages meanwhile
//   stall=MS               wait MS milliseconds without reading anything (a hung client)
//   wait=NUMBER            wait until the station has sent that message (e.g. 0x52C), counting
//                          one that already came during an earlier step
//   expect-closed          wait until the station closes the connection
// Every station message is answered at once with result 0. Each message sent and received is
// printed as one line on standard output: "sent 0x4c8 -> 0", "received 0x52d", and "closed" when
// the station closes the connection. Waits give up after --timeout (default 10000 ms).
// Exit code: 0 when every step succeeded, 1 when one failed or the server is not trusted, 2 for a
// usage error.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client_steps.h"

namespace {

constexpr int MESSAGE_BYTES = 12;

struct Message {
    uint32_t number = 0, wParam = 0, lParam = 0;
};

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Put32(uint32_t value, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* in)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

// The station's default socket: ORBEL_VISTREL_SOCKET, else the runtime folder's socket, else the
// fallback in ~/.cache (the station uses the fallback when the runtime folder is unusable).
std::string DefaultSocketPath()
{
    if (const char* path = std::getenv("ORBEL_VISTREL_SOCKET"); path && *path)
        return path;
    const char* home = std::getenv("HOME");
    std::string fallback = std::string(home != nullptr ? home : "") + "/.cache/orbel-vistrel/station.sock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return fallback;
    std::string primary = std::string(runtime) + "/orbel-vistrel/station.sock";
    struct stat info {};
    if (stat(primary.c_str(), &info) != 0 && stat(fallback.c_str(), &info) == 0)
        return fallback;
    return primary;
}

// The user and process serving the connected socket `fd`, as the kernel recorded them when it
// listened; nothing when the system does not tell.
struct Server {
    uid_t uid = 0;
    pid_t pid = 0;
};
std::optional<Server> ServerOf(int fd)
{
#if defined(__linux__)
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    return Server{credentials.uid, credentials.pid};
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(fd, &uid, &gid) != 0)
        return std::nullopt;
    return Server{uid, 0};
#endif
}

// One connection to the station with reassembly of incoming messages.
class Session {
public:
    explicit Session(int fd) : m_Fd(fd) {}
    ~Session() { close(m_Fd); }

    bool Closed() const { return m_Closed; }

    bool Send(const Message& message)
    {
        uint8_t bytes[MESSAGE_BYTES];
        Put32(message.number, bytes);
        Put32(message.wParam, bytes + 4);
        Put32(message.lParam, bytes + 8);
        size_t sent = 0;
        while (sent < sizeof(bytes)) {
            ssize_t n = send(m_Fd, bytes + sent, sizeof(bytes) - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads and handles what arrives until `done` holds, the connection closes or the deadline
    // passes. Station messages are answered and remembered; an answer to `awaited` (when not 0)
    // is stored in *answer.
    template <typename Done> void Pump(int64_t deadline, uint32_t awaited, Message* answer, bool* gotAnswer, Done done)
    {
        while (!done() && !m_Closed) {
            int64_t left = deadline - NowMs();
            if (left <= 0)
                return;
            pollfd waitFor{m_Fd, POLLIN, 0};
            int ready = poll(&waitFor, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return;
            ssize_t n = recv(m_Fd, m_Partial + m_PartialBytes, MESSAGE_BYTES - m_PartialBytes, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_Closed = true;
                std::printf("closed\n");
                return;
            }
            m_PartialBytes += static_cast<int>(n);
            if (m_PartialBytes < MESSAGE_BYTES)
                continue;
            m_PartialBytes = 0;
            Message message{Get32(m_Partial), Get32(m_Partial + 4), Get32(m_Partial + 8)};
            if (awaited != 0 && message.number == awaited && !*gotAnswer) {
                *answer = message;
                *gotAnswer = true;
                continue;
            }
            // A message from the station: answer it with 0 at once.
            std::printf("received 0x%x\n", message.number);
            Send(Message{message.number, 0, 0});
            if (m_Received.size() == MAX_REMEMBERED)
                m_Received.pop_front();
            m_Received.push_back(message.number);
        }
    }

    // Takes one remembered station message with this number, if any.
    bool TakeReceived(uint32_t number)
    {
        for (auto it = m_Received.begin(); it != m_Received.end(); ++it) {
            if (*it == number) {
                m_Received.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    int m_Fd;
    bool m_Closed = false;
    uint8_t m_Partial[MESSAGE_BYTES]{};
    int m_PartialBytes = 0;
    std::deque<uint32_t> m_Received;
};

bool RunStep(Session& session, const Step& step, int timeoutMs)
{
    auto never = [] { return false; };
    Message unused;
    bool noAnswer = false;
    switch (step.kind) {
    case StepKind::Send: {
        Message request{step.number, step.number == MSG_REGISTER ? static_cast<uint32_t>(getpid()) : 0u, 0};
        if (session.Closed() || !session.Send(request)) {
            std::fprintf(stderr, "vistrel-client: %s: the connection is closed\n", step.text.c_str());
            return false;
        }
        Message answer;
        bool gotAnswer = false;
        session.Pump(NowMs() + timeoutMs, step.number, &answer, &gotAnswer, [&gotAnswer] { return gotAnswer; });
        if (!gotAnswer) {
            std::fprintf(stderr, "vistrel-client: %s: no answer within %d ms\n", step.text.c_str(), timeoutMs);
            return false;
        }
        std::printf("sent 0x%x -> %d\n", step.number, static_cast<int32_t>(answer.lParam));
        return true;
    }
    case StepKind::Sleep: {
        int64_t end = NowMs() + step.ms;
        session.Pump(end, 0, &unused, &noAnswer, never);
        // The connection may have closed early; the step still takes its time.
        if (int64_t left = end - NowMs(); left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
        return true;
    }
    case StepKind::Stall:
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        return true;
    case StepKind::Wait: {
        uint32_t number = step.number;
        bool arrived = session.TakeReceived(number);
        if (!arrived) {
            session.Pump(NowMs() + timeoutMs, 0, &unused, &noAnswer,
                         [&session, number, &arrived] { return arrived = session.TakeReceived(number); });
        }
        if (!arrived)
            std::fprintf(stderr, "vistrel-client: no 0x%x within %d ms\n", number, timeoutMs);
        return arrived;
    }
    case StepKind::ExpectClosed:
        session.Pump(NowMs() + timeoutMs, 0, &unused, &noAnswer, never);
        if (!session.Closed())
            std::fprintf(stderr, "vistrel-client: the station did not close the connection within %d ms\n", timeoutMs);
        return session.Closed();
    }
    return false;
}

constexpr const char* HELP =
    "Usage: vistrel-client [--socket=PATH] [--timeout=MS] [--server-uid=UID] STEP...\n"
    "An example badge application: it connects to the station's socket and runs the steps in\n"
    "order on that one connection, answering every station message with 0 at once.\n"
    "\n"
    "Options:\n"
    "  --socket=PATH           the station's socket (default $ORBEL_VISTREL_SOCKET, else\n"
    "                          $XDG_RUNTIME_DIR/orbel-vistrel/station.sock, else\n"
    "                          ~/.cache/orbel-vistrel/station.sock)\n"
    "  --timeout=MS            how long a step waits for an answer or a message (default 10000)\n"
    "  --server-uid=UID        the user id the station must run as (default: this process's\n"
    "                          own); a socket served by anyone else is left at once, unused\n"
    "  --help                  show this text and exit\n"
    "  --version               show the version and exit\n"
    "\n"
    "Steps:\n"
    "  register                send 0x4C8 (register, with this process id): the station sends\n"
    "                          its stills to the clipboard and tells this client of them\n"
    "  hide                    send 0x4D2: the station hides (and saves its settings); it shows\n"
    "                          itself again when this client sends show or disconnects\n"
    "  show                    send 0x4FA: the station shows itself again\n"
    "  close                   send 0x0010, as a newly started station does: the station closes\n"
    "  sleep=MS                wait MS milliseconds, answering station messages meanwhile\n"
    "  stall=MS                wait MS milliseconds reading nothing (a hung client)\n"
    "  wait=NUMBER             wait until the station has sent message NUMBER (decimal or 0x..),\n"
    "                          also one that came during an earlier step\n"
    "  expect-closed           wait until the station closes the connection\n"
    "Each send waits for the station's answer (its result, 0 done, -1 refused).\n"
    "\n"
    "Messages from the station:\n"
    "  0x52C                   a still is ready (on the clipboard, or in its file)\n"
    "  0x52D                   the station is closing\n"
    "\n"
    "Output, one line each: \"sent 0x4c8 -> 0\" (message and result), \"received 0x52c\",\n"
    "\"closed\" when the station closes the connection.\n"
    "Exit codes: 0 every step succeeded; 1 a step failed, no connection, or the socket is served\n"
    "by another user; 2 a usage error.\n"
    "\n"
    "Example: vistrel-client register wait=0x52C   (wait for the next still)\n";

int Usage()
{
    std::fputs("usage: vistrel-client [--socket=PATH] [--timeout=MS] [--server-uid=UID] STEP...  (see --help)\n"
               "steps: register hide show close sleep=MS stall=MS wait=NUMBER expect-closed\n",
               stderr);
    return 2;
}

// What the command line asks for.
struct ClientOptions {
    std::string path = DefaultSocketPath();
    int timeoutMs = 10000;
    uid_t trustedUid = geteuid();
    std::vector<Step> steps;
};

// Reads the command line into *options: -1 to go on, else the exit code (after the help, the
// version, or a usage error).
int ParseArguments(int argc, char** argv, ClientOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--socket=", 0) == 0) {
            options->path = arg.substr(9);
        } else if (arg.rfind("--timeout=", 0) == 0) {
            if (!ParseMs(arg.substr(10), &options->timeoutMs))
                return Usage();
        } else if (arg.rfind("--server-uid=", 0) == 0) {
            uint32_t uid = 0;
            if (!ParseNumber(arg.substr(13), &uid))
                return Usage();
            options->trustedUid = static_cast<uid_t>(uid);
        } else if (arg == "--help") {
            std::fputs(HELP, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("vistrel-client %s\n", ORBEL_VERSION);
            return 0;
        } else {
            Step step;
            if (!ParseStep(arg, &step)) {
                std::fprintf(stderr, "vistrel-client: unknown step %s\n", arg.c_str());
                return Usage();
            }
            options->steps.push_back(step);
        }
    }
    return options->steps.empty() ? Usage() : -1;
}

// A connection to the station's socket at `path`, served by `trustedUid`; -1 after saying why
// not. Nothing is sent or believed before the server is known to be the station's user.
int ConnectToStation(const std::string& path, uid_t trustedUid)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "vistrel-client: bad socket path %s\n", path.c_str());
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::fprintf(stderr, "vistrel-client: cannot connect to %s: %s\n", path.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const std::optional<Server> server = ServerOf(fd);
    if (!server) {
        std::fprintf(stderr, "vistrel-client: %s: cannot tell who serves it: %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return -1;
    }
    if (server->uid != trustedUid) {
        std::fprintf(stderr, "vistrel-client: %s is served by user %u (process %d), not by user %u; not trusting it\n",
                     path.c_str(), static_cast<unsigned>(server->uid), static_cast<int>(server->pid),
                     static_cast<unsigned>(trustedUid));
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    ClientOptions options;
    if (const int code = ParseArguments(argc, argv, &options); code >= 0)
        return code;
    // One line per message, visible at once to a reader of the pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int fd = ConnectToStation(options.path, options.trustedUid);
    if (fd < 0)
        return 1;
    Session session(fd);
    for (const Step& step : options.steps) {
        if (!RunStep(session, step, options.timeoutMs))
            return 1;
    }
    return 0;
}
