// capture_clipboard_client: a client for the clipboard test. It registers with plain POSIX socket
// code, answers the still-ready message, then takes the still from the system clipboard (Qt, X11)
// and saves it as PNG: --socket=PATH --out=FILE [--timeout=MS]; exit code 0 when saved.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t REGISTER = 0x4C8;
constexpr uint32_t STILL_READY = 0x52C;

// Travels as twelve bytes with no header or length, the fields in the order declared here.
struct Message {
    uint32_t number = 0, wParam = 0, lParam = 0;
};

// Shifting fixes the byte order as low byte first whatever the host's: 0x52C goes out as 2C 05 00
// 00. A partial write counts as failure and is not resumed.
bool WriteMessage(int fd, const Message& m)
{
    uint8_t bytes[12];
    const uint32_t fields[3] = {m.number, m.wParam, m.lParam};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i)
            bytes[f * 4 + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
    return write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
}

// One whole message within `timeoutMs`.
bool ReadMessage(int fd, Message* m, int timeoutMs)
{
    uint8_t bytes[12];
    size_t have = 0;
    // One deadline covers the whole message, so bytes that trickle in do not extend the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (have < sizeof bytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides
        // whether to go on.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = read(fd, bytes + have, sizeof bytes - have);
        // Zero means the other end has closed; a message cut short is dropped and `*m` stays
        // unchanged.
        if (n <= 0)
            return false;
        have += static_cast<size_t>(n);
    }
    uint32_t fields[3] = {};
    // Starts from the highest byte, undoing WriteMessage: 2C 05 00 00 becomes 0x52C again.
    for (int f = 0; f < 3; ++f)
        for (int i = 3; i >= 0; --i)
            fields[f] = fields[f] << 8 | bytes[f * 4 + i];
    *m = {fields[0], fields[1], fields[2]};
    return true;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "capture_clipboard_client: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string socketPath;
    std::string out;
    int timeoutMs = 20000;
    // Unknown arguments are ignored, and a repeated option takes its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--socket=", 0) == 0)
            socketPath = a.substr(9);
        else if (a.rfind("--out=", 0) == 0)
            out = a.substr(6);
        else if (a.rfind("--timeout=", 0) == 0)
            timeoutMs = std::stoi(a.substr(10));
    }
    if (socketPath.empty() || out.empty())
        return Fail("usage: capture_clipboard_client --socket=PATH --out=FILE [--timeout=MS]");
    // The clipboard calls further down need this object to exist.
    QGuiApplication application(argc, argv);

    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // null.
    if (fd < 0 || socketPath.size() >= sizeof address.sun_path)
        return Fail("no socket");
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fail("cannot connect");
    Message m;
    // Registration sends this process's id in wParam and succeeds only if the reply repeats
    // REGISTER with lParam 0.
    if (!WriteMessage(fd, {REGISTER, static_cast<uint32_t>(getpid()), 0}) || !ReadMessage(fd, &m, timeoutMs) ||
        m.number != REGISTER || m.lParam != 0)
        return Fail("not registered");
    std::printf("registered\n");
    // Output to a pipe or file is block-buffered, so without the flush this line could stay unseen
    // during the waits that follow.
    std::fflush(stdout);
    // Other messages are skipped unanswered. Each read gets the full timeoutMs, so the total wait
    // can be longer.
    do {
        if (!ReadMessage(fd, &m, timeoutMs))
            return Fail("no still-ready message");
    } while (m.number != STILL_READY);
    // Answer first: the station waits for the answer before it serves the clipboard again.
    if (!WriteMessage(fd, {STILL_READY, 0, 0}))
        return Fail("cannot answer");
    std::printf("received 0x52c\n");
    std::fflush(stdout);

    QImage image;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A null image may only mean that the still is not there yet, so it is asked for again every
    // 50 ms until a fresh timeoutMs has passed.
    while (image.isNull() && std::chrono::steady_clock::now() < end) {
        image = QGuiApplication::clipboard()->image();
        if (image.isNull())
            QThread::msleep(50);
    }
    if (image.isNull())
        return Fail("no image on the clipboard");
    std::printf("image %dx%d\n", image.width(), image.height());
    close(fd);
    // PNG is lossless, so the saved file can be compared pixel for pixel.
    return image.save(QString::fromStdString(out), "PNG") ? 0 : Fail("cannot save the image");
}
