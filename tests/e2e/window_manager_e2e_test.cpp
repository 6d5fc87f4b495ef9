// The built station under a real window manager: an X server of its own (Xvfb) with openbox, the
// station on the xcb platform, the operator's keys sent with xdotool, and what the window
// manager did read back with xprop and xwininfo. Checks that every dialog and message box is
// stacked above the window that opened it, that the settings sheet and the main window stay on the
// screen frames included, that the station does not save a position it chose itself, and that
// Esc on a still under review asks first.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/poll_until.h"
#include "../platform/temp_folder.h"

namespace {

// How long a closing station may take to end: the close waits for the framing assistant's
// worker to finish loading the face model at low priority (far slower in a sanitizer build).
constexpr int CLOSE_MS = 90000;

constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

// Polls `done` every 50 ms for at most `timeoutMs`.
template <typename Predicate> bool WaitUntil(int timeoutMs, Predicate done)
{
    return PollUntil(timeoutMs, 50, done);
}

// An X server and openbox on it, for the life of the object.
class XSession {
public:
    explicit XSession(const std::string& folder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string size = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
        m_Server = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd",
                                                                           std::to_string(fds[1]), "-screen", "0", size,
                                                                           "-nolisten", "tcp", "-noreset"},
                                                  std::vector<std::string>{}, folder + "/xvfb");
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        pollfd p{fds[0], POLLIN, 0};
        char number[16] = {};
        if (poll(&p, 1, 15000) == 1 && read(fds[0], number, sizeof number - 1) > 0)
            m_Display = ":" + std::to_string(std::atoi(number));
        close(fds[0]);
        if (m_Display.empty())
            return;
        m_WindowManager = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
            std::vector<std::string>{"DISPLAY=" + m_Display, "HOME=" + folder}, folder + "/openbox");
        // The window manager is up once it has claimed the screen.
        m_Ready = WaitUntil(15000, [this] {
            return Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id #") != std::string::npos;
        });
    }

    bool Ready() const { return m_Ready; }
    const std::string& Display() const { return m_Display; }

    // A command of the X tools against this display; its standard output.
    std::string Run(const std::string& command) const
    {
        std::string output;
        FILE* pipe = popen(("DISPLAY=" + m_Display + " timeout 10 " + command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return output;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
        return output;
    }

    // The managed windows, bottom to top, as the window manager stacks them.
    std::vector<std::string> Stacking() const
    {
        std::vector<std::string> ids;
        const std::string line = Run("xprop -root _NET_CLIENT_LIST_STACKING");
        const size_t hash = line.find('#');
        if (hash == std::string::npos)
            return ids;
        std::stringstream list(line.substr(hash + 1));
        std::string id;
        while (std::getline(list, id, ',')) {
            id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return c == ' ' || c == '\n'; }), id.end());
            if (!id.empty())
                ids.push_back(id);
        }
        return ids;
    }
    std::string Title(const std::string& id) const
    {
        const std::string line = Run("xprop -id " + id + " _NET_WM_NAME");
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        return open == std::string::npos || close <= open ? "" : line.substr(open + 1, close - open - 1);
    }
    // The topmost managed window with this title, or "".
    // The topmost window titled `title` other than `except` (message boxes carry the main
    // window's title).
    std::string Find(const std::string& title, const std::string& except = "") const
    {
        const std::vector<std::string> ids = Stacking();
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (*it != except && Title(*it) == title)
                return *it;
        return "";
    }
    std::string WaitFor(const std::string& title, int timeoutMs = 15000, const std::string& except = "") const
    {
        std::string id;
        WaitUntil(timeoutMs, [&] { return !(id = Find(title, except)).empty(); });
        return id;
    }
    // A message box of the station: titled as its main window, `main`.
    std::string WaitForBox(const std::string& main) const { return WaitFor("Orbel Vistrel", 15000, main); }
    // Place in the stacking order, bottom first; -1 when not managed.
    int Level(const std::string& id) const
    {
        const std::vector<std::string> ids = Stacking();
        const auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
    }
    // The window's rectangle on the screen with the frame the window manager put around it.
    Frame FrameOf(const std::string& id) const
    {
        Frame f;
        const std::string info = Run("xwininfo -id " + id);
        auto number = [&info](const std::string& label) {
            const size_t at = info.find(label);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
        };
        const int left = number("Absolute upper-left X:");
        const int top = number("Absolute upper-left Y:");
        const int width = number("Width:");
        const int height = number("Height:");
        int extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
        const std::string line = Run("xprop -id " + id + " _NET_FRAME_EXTENTS");
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            std::sscanf(line.c_str() + equals + 1, " %d, %d, %d, %d", &extents[0], &extents[1], &extents[2],
                        &extents[3]);
        f.left = left - extents[0];
        f.top = top - extents[2];
        f.width = width + extents[0] + extents[1];
        f.height = height + extents[2] + extents[3];
        return f;
    }
    // Keys to a window, as the operator types them (the window is activated first).
    void Keys(const std::string& id, const std::string& keys) const
    {
        Run("xdotool windowactivate --sync " + id + " key --clearmodifiers " + keys);
    }
    void Type(const std::string& id, const std::string& text) const
    {
        Run("xdotool windowactivate --sync " + id + " type --clearmodifiers " + text);
    }

    ~XSession()
    {
        // Ended as at a logout, so the server removes its socket and lock.
        for (ChildProcess* p : {m_WindowManager.get(), m_Server.get()})
            if (p != nullptr) {
                kill(p->Pid(), SIGTERM);
                p->Wait(5000);
            }
    }

private:
    std::unique_ptr<ChildProcess> m_Server;
    std::string m_Display;
    std::unique_ptr<ChildProcess> m_WindowManager;
    bool m_Ready = false;
};

class WindowManagerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = std::make_unique<XSession>(folder.Path());
        if (!x->Ready())
            GTEST_SKIP() << "no X server with a window manager could start (Xvfb, openbox)";
    }
    void TearDown() override
    {
        station.reset();
        x.reset();
    }
    std::string Registry() const { return folder / "registry.reg"; }
    // The station with these settings, interactive (its dialogs wait for the keys of the test);
    // returns its main window once it is managed and live.
    std::string Start(const std::string& registryLines)
    {
        std::ofstream(Registry()) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n" << registryLines;
        station =
            std::make_unique<ChildProcess>(std::vector<std::string>{STATION_EXE, "--camera=virtual"},
                                           std::vector<std::string>{"DISPLAY=" + x->Display(), "QT_QPA_PLATFORM=xcb",
                                                                    "ORBEL_VISTREL_REGISTRY=" + Registry(),
                                                                    "ORBEL_VISTREL_SOCKET=" + (folder / "station.sock"),
                                                                    "XDG_RUNTIME_DIR=" + folder.Path()},
                                           folder / "station");
        const std::string main = x->WaitFor("Orbel Vistrel", 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the start-up's bring-up
        return main;
    }
    std::string Settings() const
    {
        return ReadFileBytes(Registry());
    }

    TempFolder folder;
    std::unique_ptr<XSession> x;
    std::unique_ptr<ChildProcess> station;
};

// "Enter file Name" opens above the main window, a refused name's message box above the dialog,
// and the message that the still was not saved above the main window again.
TEST_F(WindowManagerEndToEnd, DialogsOpenAboveTheWindowThatOpensThem)
{
    const std::string main = Start("\"Capture Type\"=dword:00000001\n\"Save File Type\"=dword:00000001\n"
                                   "\"PreviewCapture\"=dword:00000000\n\"Path\"=\"" +
                                   folder.Path() + "/\"\n");
    ASSERT_FALSE(main.empty()) << station->Err();
    x->Keys(main, "Return");  // "&CAPTURE"
    const std::string name = x->WaitFor("Enter file Name");
    ASSERT_FALSE(name.empty()) << station->Err();
    EXPECT_GT(x->Level(name), x->Level(main));

    x->Type(name, "a..b");
    x->Keys(name, "Return");
    std::string refused;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        const std::vector<std::string> ids = x->Stacking();
        for (const std::string& id : ids)
            if (id != name && id != main && x->Title(id) == "Enter file Name")
                refused = id;
        return !refused.empty();
    })) << station->Err();
    EXPECT_GT(x->Level(refused), x->Level(name));
    EXPECT_GT(x->Level(name), x->Level(main));
    x->Keys(refused, "Return");
    ASSERT_TRUE(WaitUntil(10000, [&] { return x->Level(refused) < 0; }));

    x->Keys(name, "Escape");  // cancelled: "The still was not saved"
    const std::string notSaved = x->WaitForBox(main);
    ASSERT_FALSE(notSaved.empty()) << station->Err();
    EXPECT_LT(x->Level(name), 0);
    EXPECT_GT(x->Level(notSaved), x->Level(main));
    x->Keys(notSaved, "Return");
    ASSERT_TRUE(WaitUntil(10000, [&] { return x->Level(notSaved) < 0; }));

    x->Keys(main, "Escape");  // live: Esc closes at once
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
}

// The settings sheet opens beside the main window with both frames on the screen (a window at
// the screen's top keeps its title bar in view), and the position the station gave the main
// window to make room is not saved.
TEST_F(WindowManagerEndToEnd, SettingsSheetAndMainWindowStayOnTheScreen)
{
    const std::string main = Start("\"Left\"=dword:00000064\n\"Top\"=dword:00000000\n");
    ASSERT_FALSE(main.empty()) << station->Err();
    const Frame before = x->FrameOf(main);
    EXPECT_EQ(before.left, 100);
    EXPECT_EQ(before.top, 0);
    x->Keys(main, "alt+a");  // "&Adjust"
    const std::string sheet = x->WaitFor("Adjust");
    ASSERT_FALSE(sheet.empty()) << station->Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // placed and shown
    const Frame s = x->FrameOf(sheet);
    const Frame m = x->FrameOf(main);
    for (const Frame& f : {s, m}) {
        EXPECT_GE(f.left, 0);
        EXPECT_GE(f.top, 0);
        EXPECT_LE(f.Right(), SCREEN_WIDTH);
        EXPECT_LE(f.Bottom(), SCREEN_HEIGHT);
    }
    EXPECT_EQ(s.Right(), m.left);  // side by side, as the screen has room for both
    EXPECT_EQ(s.top, m.top);
    EXPECT_GT(x->Level(sheet), x->Level(main));

    kill(station->Pid(), SIGTERM);
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
    const std::string saved = Settings();
    EXPECT_NE(saved.find("\"Left\"=dword:00000064"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Top\"=dword:00000000"), std::string::npos) << saved;
}

// Esc on a still under review asks above the main window; the default answer keeps the station,
// "Discard and Close" closes it.
TEST_F(WindowManagerEndToEnd, EscOnAReviewAsksFirst)
{
    const std::string main = Start("\"PreviewCapture\"=dword:00000001\n");
    ASSERT_FALSE(main.empty()) << station->Err();
    x->Keys(main, "Return");  // "&CAPTURE": the still under review
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x->Keys(main, "Escape");
    const std::string question = x->WaitForBox(main);
    ASSERT_FALSE(question.empty()) << station->Err();
    EXPECT_GT(x->Level(question), x->Level(main));
    x->Keys(question, "Return");  // the default: keep reviewing
    ASSERT_TRUE(WaitUntil(10000, [&] { return x->Level(question) < 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(station->Wait(0), -1) << "the station closed on the default answer";

    x->Keys(main, "Escape");
    const std::string again = x->WaitForBox(main);
    ASSERT_FALSE(again.empty()) << station->Err();
    x->Keys(again, "Tab space");  // the other answer: "Discard and Close"
    EXPECT_EQ(station->Wait(CLOSE_MS), 0) << station->Err();
}

}  // namespace
