// orbel-screenshots FOLDER: the guides' pictures of the station. It starts the station as
// orbel-vistrel does, on the virtual camera, shows its real main window on the X display it is
// given (scripts/take-screenshots runs it under Xvfb with openbox, for the window frames), drives
// it through its own buttons and grabs the screen around the windows:
//   station.png         the main window, live, framing guides off
//   framing.png         the guides on, after "Frame" framed the virtual camera's face
//   settings_sheet.png  the settings sheet open beside the main window (the desktop between
//                       them transparent)
//   review.png          a still under review with the "Color Correction" panel
// Exit 0 once all are written; otherwise the step that did not come on standard error, exit 1.
// The settings file, socket and folders are the caller's (ORBEL_VISTREL_REGISTRY and the rest):
// the settings sheet must open without a password.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera_link/camera_driver.h"
#include "framing_assistant/framing_assistant.h"
#include "platform/clock.h"
#include "station/camera_choice.h"
#include "station_ui/kestrel_app.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"
#include "station_ui/qt_notifier.h"

namespace {

// How often the steps look at the window, and the longest any one step may wait.
constexpr int POLL_MS = 100;
constexpr int STEP_TIMEOUT_MS = 60000;
// How long the picture runs after a change before it is grabbed: a few frames painted and the
// window manager's placement settled.
constexpr int SETTLE_MS = 1500;

// One step: wait until `ready` (at most STEP_TIMEOUT_MS), then `act`; false from `act` ends the
// run as a failure.
struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<bool()> act;
};

class Director : public QObject {
public:
    explicit Director(std::string folder) : m_Folder(std::move(folder))
    {
        m_Poll.setInterval(POLL_MS);
        connect(&m_Poll, &QTimer::timeout, this, [this] { Poll(); });
        BuildSteps();
        m_Poll.start();
        m_StepStart.start();
    }

    bool Succeeded() const { return m_Succeeded; }

private:
    CKestrelDlg* Window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CKestrelDlg*>(w))
                return window;
        return nullptr;
    }
    QAbstractButton* Button(const char* name) const { return m_Window->findChild<QAbstractButton*>(name); }
    QString HintLine() const
    {
        const auto* hint = m_Window->findChild<QLabel*>("framingHint");
        return hint != nullptr ? hint->toolTip() : QString();
    }
    bool Live() const
    {
        const StationContext& c = m_Window->Context();
        return c.window.m_PreviewLive == 1 && c.window.m_ControlsHidden == 0 && m_Window->Display() != nullptr;
    }
    // A wait of SETTLE_MS from the moment the step began.
    std::function<bool()> Settled() const
    {
        return [this] { return m_StepStart.elapsed() >= SETTLE_MS; };
    }
    // Clicks the button `name` of the main window, from the event loop (a capture runs the
    // camera's waits inside the click).
    std::function<bool()> Click(const char* name)
    {
        return [this, name] {
            QAbstractButton* button = Button(name);
            if (button == nullptr)
                return Fail(std::string("no button ") + name);
            QTimer::singleShot(0, button, &QAbstractButton::click);
            return true;
        };
    }
    std::function<bool()> SetGuides(bool on)
    {
        return [this, on] {
            auto* check = m_Window->findChild<QCheckBox*>("framingOverlayCheck");
            if (check == nullptr)
                return Fail("no check box framingOverlayCheck");
            if (check->isChecked() != on)
                check->click();
            return true;
        };
    }

    void BuildSteps()
    {
        m_Steps = {
            {"the live picture and the framing assistant ready",
             [this] {
                 m_Window = Window();
                 return m_Window != nullptr && m_Window->isVisible() && m_Window->Framing() != nullptr &&
                        m_Window->Framing()->Status() == AssistantStatus::Ready && Live();
             },
             SetGuides(false)},
            {"the live picture without guides", Settled(), [this] { return Grab("station.png", {m_Window}); }},
            {"the guides on", [] { return true; }, SetGuides(true)},
            {"an analysis under the guides", Settled(), Click("frameButton")},
            // "Frame" says "Framing..." while it runs, then "Framed" or why it stopped.
            {"\"Frame\" at its end",
             [this] {
                 const FrameController& frame = m_Window->Framing()->Controller();
                 return !frame.Active() && !frame.Message().empty();
             },
             [this] {
                 if (!m_Window->Framing()->Controller().Framed())
                     return Fail("\"Frame\" ended with \"" + HintLine().toStdString() + "\"");
                 return true;
             }},
            {"the framed picture painted", Settled(), [this] { return Grab("framing.png", {m_Window}); }},
            {"the guides off", [] { return true; }, SetGuides(false)},
            {"the framing message gone", [this] { return HintLine().isEmpty(); }, [] { return true; }},
            {"the settings sheet", Settled(), Click("adjustButton")},
            {"the sheet open", [this] { return m_Window->SheetIsOpen(); }, [] { return true; }},
            {"the sheet and the window placed", Settled(),
             [this] {
                 return Grab("settings_sheet.png", {&m_Window->Sheet(), m_Window});
             }},
            {"the sheet closed", [] { return true; },
             [this] {
                 m_Window->Sheet().reject();
                 return true;
             }},
            {"the live picture before the capture", [this] { return !m_Window->SheetIsOpen() && Live(); },
             Click("captureButton")},
            {"the still under review", [this] { return m_Window->Context().window.m_ControlsHidden == 1; },
             [] { return true; }},
            {"the review painted", Settled(), [this] { return Grab("review.png", {m_Window}); }},
            {"the review's end", [] { return true; }, Click("dontSaveButton")},
            {"the live picture after the review", [this] { return Live(); },
             [this] {
                 m_Succeeded = true;
                 m_Window->CloseNow();
                 return true;
             }},
        };
    }

    void Poll()
    {
        if (m_Next >= m_Steps.size())
            return;
        const Step& step = m_Steps[m_Next];
        if (!step.ready()) {
            if (m_StepStart.elapsed() > STEP_TIMEOUT_MS)
                Fail("waited in vain for " + step.what);
            return;
        }
        // A step's action may run the event loop (a click that captures): no poll meanwhile.
        m_Poll.stop();
        const bool done = step.act();
        ++m_Next;
        m_StepStart.restart();
        if (done && m_Next < m_Steps.size())
            m_Poll.start();
    }

    bool Fail(const std::string& why)
    {
        std::fprintf(stderr, "orbel-screenshots: %s\n", why.c_str());
        m_Poll.stop();
        m_Next = m_Steps.size();
        if (CKestrelDlg* window = Window())
            window->CloseNow();
        return false;
    }

    // The screen around `windows`, frames included, as FOLDER/name.
    bool Grab(const char* name, const std::vector<QWidget*>& windows)
    {
        QRect area;
        for (const QWidget* w : windows)
            area |= w->frameGeometry();
        QScreen* screen = m_Window->screen();
        QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        // The desktop between the windows is not theirs: it is left transparent.
        QRegion desktop(area);
        for (const QWidget* w : windows)
            desktop -= w->frameGeometry();
        if (desktop.isEmpty()) {
            image = image.convertToFormat(QImage::Format_RGB888);
        } else {
            image = image.convertToFormat(QImage::Format_ARGB32);
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : desktop.translated(-area.topLeft()))
                painter.fillRect(r, Qt::transparent);
        }
        const QString path = QString::fromStdString(m_Folder + "/" + name);
        QImageWriter writer(path, "png");
        writer.setQuality(0);  // the smallest file PNG's lossless compression gives
        if (image.isNull() || !writer.write(image))
            return Fail("could not write " + path.toStdString() + ": " + writer.errorString().toStdString());
        std::printf("%s (%d x %d)\n", path.toUtf8().constData(), image.width(), image.height());
        return true;
    }

    std::string m_Folder;
    std::vector<Step> m_Steps;
    size_t m_Next = 0;
    QTimer m_Poll;
    QElapsedTimer m_StepStart;
    CKestrelDlg* m_Window = nullptr;
    bool m_Succeeded = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: orbel-screenshots FOLDER (on an X display; see scripts/take-screenshots)\n");
        return 64;
    }
    CameraChoice choice;
    std::string error;
    std::unique_ptr<CameraDriver> camera = CreateChosenCamera("virtual", GetClock(), &choice, &error);
    if (!camera) {
        std::fprintf(stderr, "orbel-screenshots: %s\n", error.c_str());
        return 1;
    }
    CKestrelApp station(*camera);
    if (const int code = station.StartCamera())
        return code;
    QApplication application(argc, argv);
    QApplication::setApplicationName("orbel-vistrel");
    QApplication::setQuitOnLastWindowClosed(false);
    // Message boxes go to standard error instead of waiting for an answer nobody gives.
    QtNotifier notifier(true);
    Director director(argv[1]);
    const int code = station.InitInstance(notifier);
    return code == 0 && director.Succeeded() ? 0 : 1;
}
