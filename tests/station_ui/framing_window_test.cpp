// The framing assistant in the real main window on the virtual camera and the real detector:
// "Frame" and its key move the camera until the face is framed, an aiming key stops it; the
// overlay's check box and key switch the overlay and the setting is kept; a still taken while
// the overlay shows is the same still as one taken with it off; the hint line shows the
// assistant's line, and at start-up that the assistant is loading while the picture says that
// the camera is starting.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

#include "camera_control/controller_io.h"
#include "framing_assistant/face_detector.h"
#include "main_window/main_window.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station/station_constants.h"
#include "station_fixture.h"
#include "station_ui/display_window.h"
#include "virtual_camera/ptz_optics.h"

namespace {

// Real time the test waits at most for the model to load and for one analysis.
constexpr int LOAD_TIMEOUT_MS = 60000;
constexpr int ANALYSIS_TIMEOUT_MS = 10000;
// Preview ticks a "Frame" may take at most: 20 seconds of the camera's time.
constexpr int MAX_TICKS = 600;
constexpr int TICK_MS = 33;

class FramingWindowTest : public StationWindowFixture {
protected:
    CKestrelDlg& StartLoaded(const std::string& registryLines = "")
    {
        CKestrelDlg& d = Start("", registryLines);
        EXPECT_NE(d.Framing(), nullptr);
        EXPECT_TRUE(d.Framing()->Worker().WaitUntilLoaded(LOAD_TIMEOUT_MS)) << d.Framing()->HintLine();
        d.show();
        QApplication::setActiveWindow(&d);
        Tick();  // makes the preview child
        Tick();  // the first frame
        return d;
    }
    // One preview tick at 30 frames per second, waiting for its frame's analysis.
    void Tick()
    {
        clock.Advance(TICK_MS);
        Ticks(1);
        FramingWorker& worker = dialog->Framing()->Worker();
        EXPECT_TRUE(worker.WaitForAnalysis(worker.LastOffered(), ANALYSIS_TIMEOUT_MS));
    }
    // Turns the head so that canvas point (x, y) is at the picture's centre at zoom `zoom`, as
    // the camera's own commands do, and lets the move finish.
    void Aim(double x, double y, int zoom)
    {
        const SceneView view = camera->CurrentView();
        const double step = MotorStep(camera->Options().model);
        SetControllerParameter(link, PROP_PARAM1, static_cast<int>(std::lround((x - view.centreX) / step)));
        SetControllerParameter(link, PROP_PARAM2, static_cast<int>(std::lround((view.centreY - y) / step)));
        SendControllerCommand(link, CMD_MOVE_BY);
        SetControllerParameter(link, PROP_PARAM1, zoom);
        SendControllerCommand(link, CMD_ZOOM_TO);
        clock.Advance(20000);
        Tick();
        Tick();
    }
    QCheckBox* OverlayBox() { return qobject_cast<QCheckBox*>(dialog->Controls().Widget(IDC_FRAMING_OVERLAY)); }
    QString HintText() { return dialog->findChild<QLabel*>("framingHint")->text(); }
};

// "Frame" (button or F) brings an off-centre face within the rules with the camera; an arrow
// key during a "Frame" stops it at once.
TEST_F(FramingWindowTest, FrameButtonAndKeyFrameTheFaceAnArrowKeyStops)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F" : "Frame button");
        CKestrelDlg& d = StartLoaded();
        FramingAssistant& framing = *d.Framing();
        Aim(0.45, 0.2, 4300);  // the face left of the centre and high
        ASSERT_TRUE(framing.Verdict().faceFound);
        ASSERT_FALSE(framing.Verdict().within);
        EXPECT_EQ(HintText().toStdString(), framing.HintLine());
        const SceneView before = camera->CurrentView();

        if (byKey)
            QTest::keyClick(d.windowHandle(), Qt::Key_F);
        else
            qobject_cast<QPushButton*>(d.Controls().Widget(IDC_FRAME))->click();
        ASSERT_TRUE(framing.Controller().Active()) << framing.HintLine();
        for (int i = 0; i < MAX_TICKS && framing.Controller().Active(); ++i)
            Tick();
        EXPECT_FALSE(framing.Controller().Active());
        EXPECT_TRUE(framing.Controller().Framed()) << framing.HintLine();
        EXPECT_TRUE(framing.Verdict().within);
        EXPECT_NE(camera->CurrentView().centreX, before.centreX);

        // From off-centre again: an arrow key while the camera moves stops "Frame".
        Aim(-0.4, -0.3, 4000);
        ASSERT_FALSE(framing.Verdict().within);
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_FRAME))->click();
        ASSERT_TRUE(framing.Controller().Active());
        Tick();
        QTest::keyPress(d.windowHandle(), Qt::Key_Left);
        EXPECT_FALSE(framing.Controller().Active());
        QTest::keyRelease(d.windowHandle(), Qt::Key_Left);
        dialog.reset();
        link.CameraClose();
    }
}

// "Capture When Framed": after "Frame" the window takes the still itself once the face stayed
// framed, with the countdown on the line under the picture.
TEST_F(FramingWindowTest, CaptureWhenFramedTakesTheStill)
{
    CKestrelDlg& d = StartLoaded("\"Capture When Framed\"=dword:00000001\n");
    Aim(0.45, 0.2, 4300);
    qobject_cast<QPushButton*>(d.Controls().Widget(IDC_FRAME))->click();
    bool countdownShown = false;
    for (int i = 0; i < MAX_TICKS && d.Context().window.m_ControlsHidden == 0; ++i) {
        Tick();
        countdownShown = countdownShown || HintText().startsWith("Capture in");
    }
    EXPECT_TRUE(countdownShown);
    EXPECT_EQ(d.Context().window.m_ControlsHidden, 1);  // "Preview Capture" "Yes": the still is under review
    EXPECT_TRUE(HintText().isEmpty()) << HintText().toStdString();  // no hint over a still under review
}

// The check box and G switch the overlay; its state is the saved "Framing Overlay".
TEST_F(FramingWindowTest, OverlayCheckBoxAndKeySwitchAndKeepTheSetting)
{
    CKestrelDlg& d = StartLoaded();
    QCheckBox* box = OverlayBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());  // shown by default
    EXPECT_EQ(d.Context().settings.framing.m_FramingOverlay, 1);
    box->click();
    EXPECT_EQ(d.Context().settings.framing.m_FramingOverlay, 0);
    EXPECT_FALSE(d.Framing()->ShouldPaintOverlay());
    QTest::keyClick(d.windowHandle(), Qt::Key_G);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(d.Context().settings.framing.m_FramingOverlay, 1);
    EXPECT_TRUE(d.Framing()->ShouldPaintOverlay());
    QTest::keyClick(d.windowHandle(), Qt::Key_G);
    EXPECT_FALSE(box->isChecked());
    d.close();
    EXPECT_NE(Registry().find("\"Framing Overlay\"=dword:00000000"), std::string::npos);

    dialog.reset();
    link.CameraClose();
    Start();
    EXPECT_FALSE(OverlayBox()->isChecked());
    EXPECT_EQ(dialog->Context().settings.framing.m_FramingOverlay, 0);
}

// What a still leaves behind: the capture bitmap, the still shown for review, the clipboard.
struct Still {
    std::vector<uint8_t> bits;
    QImage shown;
    QImage clipboard;
    QImage live;  // the live picture just before the capture
};

// A still is the same whether the overlay shows or not: the same ticks on the deterministic
// virtual camera give the same frames, and the overlay is only painted on the screen.
TEST_F(FramingWindowTest, StillTakenWhileTheOverlayShowsHasNoOverlay)
{
    auto take = [this](bool overlay) {
        CKestrelDlg& d = StartLoaded(std::string("\"Framing Overlay\"=dword:0000000") + (overlay ? "1" : "0") + "\n");
        for (int i = 0; i < 3; ++i)
            Tick();
        EXPECT_EQ(d.Framing()->Verdict().faceFound, overlay);  // nothing is analysed for a hidden overlay
        EXPECT_EQ(d.Framing()->ShouldPaintOverlay(), overlay);
        Still still;
        still.live = d.Display()->grab().toImage();
        qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE))->click();
        QApplication::processEvents();
        EXPECT_EQ(d.Context().window.m_ControlsHidden, 1);  // under review
        EXPECT_TRUE(HintText().isEmpty()) << HintText().toStdString();  // the live picture's hint is gone
        still.bits.assign(d.Context().window.m_pCaptureBits, d.Context().window.m_pCaptureBits + FRAME_BYTES);
        still.shown = d.Display()->grab().toImage();
        still.clipboard = QApplication::clipboard()->image();
        dialog.reset();
        link.CameraClose();
        return still;
    };
    const Still with = take(true);
    const Still without = take(false);
    EXPECT_NE(with.live, without.live);  // the overlay was on the live picture
    EXPECT_EQ(with.bits, without.bits);
    EXPECT_EQ(with.shown, without.shown);
    EXPECT_EQ(with.clipboard, without.clipboard);
}

// The line under the picture is the assistant's: why it is off (a missing model), and with the
// real model the hint on an off-centre face.
TEST_F(FramingWindowTest, HintLineShowsTheAssistantsLine)
{
    {
        SetRegistryFilePath(folder / "registry.reg");
        VirtualCameraOptions options;
        camera = std::make_unique<VirtualCamera>(options, clock);
        cameraSlot.Put(camera.get());
        dialog = std::make_unique<CKestrelDlg>(notifier, nullptr, link);
        dialog->exitHook = [this](int code) { exitCode = code; };
        dialog->framingOptions.modelPath = folder / "no-such-model.dat";
        ASSERT_TRUE(dialog->Initialize());
        EXPECT_FALSE(dialog->Framing()->Worker().WaitUntilLoaded(LOAD_TIMEOUT_MS));
        Ticks(2);
        const std::string line = dialog->Framing()->HintLine();
        EXPECT_EQ(line.rfind(FRAMING_OFF_PREFIX, 0), 0u) << line;
        EXPECT_NE(line.find("no-such-model.dat"), std::string::npos) << line;
        auto* label = dialog->findChild<QLabel*>("framingHint");
        EXPECT_EQ(label->toolTip().toStdString(), line);
        EXPECT_TRUE(HintText().startsWith(FRAMING_OFF_PREFIX)) << HintText().toStdString();
        dialog.reset();
        link.CameraClose();
    }
    StartLoaded();
    Aim(0.45, -0.06, 4300);  // the face left of the centre, at a size within the rules
    ASSERT_TRUE(dialog->Framing()->Verdict().faceFound);
    EXPECT_EQ(HintText().toStdString(), FramingHintText(dialog->Framing()->Verdict().hint));
    EXPECT_EQ(HintText(), "Centre the face");
}

// A detector that finds no face.
class NoFaceDetector : public FaceDetector {
public:
    bool FindFace(const GreyFrame&, FaceLandmarks*) override { return false; }
};

// Until the camera's first frame the picture says that the camera is starting, over the picture
// child too once it is made; while the face detector loads (held back here) the line under the
// picture says so, and it clears once the detector is ready.
TEST_F(FramingWindowTest, StartUpSaysWhatIsStillToCome)
{
    std::promise<void> letGo;  // gone with the test, which lets the detector go too
    const std::shared_future<void> loaded = letGo.get_future().share();
    Prepare("", "\"Framing Overlay\"=dword:00000000\n");
    dialog = std::make_unique<CKestrelDlg>(notifier, nullptr, link);
    dialog->framingOptions.detectorFactory = [loaded]() -> Result<std::unique_ptr<FaceDetector>> {
        loaded.wait_for(std::chrono::milliseconds(LOAD_TIMEOUT_MS));
        return std::make_unique<NoFaceDetector>();
    };
    ASSERT_TRUE(dialog->Initialize());
    CKestrelDlg& d = *dialog;
    QWidget* starting = d.Controls().Widget(IDC_CAMERA_STARTING);
    ASSERT_NE(starting, nullptr);
    EXPECT_TRUE(d.Controls().IsVisible(IDC_CAMERA_STARTING));
    EXPECT_EQ(d.Controls().Text(IDC_CAMERA_STARTING), CAMERA_STARTING_TEXT);
    EXPECT_EQ(HintText().toStdString(), FRAME_LOADING_TEXT);

    d.Logic().OnTimer();  // the picture child, no frame yet
    ASSERT_NE(d.Display(), nullptr);
    const QPoint middle = d.Display()->geometry().center();
    EXPECT_EQ(d.Display()->parentWidget()->childAt(middle), starting);
    d.Logic().OnTimer();  // the first frame
    EXPECT_FALSE(d.Controls().IsVisible(IDC_CAMERA_STARTING));
    EXPECT_EQ(d.Display()->parentWidget()->childAt(middle), d.Display());
    EXPECT_EQ(HintText().toStdString(), FRAME_LOADING_TEXT);

    letGo.set_value();
    ASSERT_TRUE(d.Framing()->Worker().WaitUntilLoaded(LOAD_TIMEOUT_MS));
    Ticks(1);
    EXPECT_TRUE(HintText().isEmpty()) << HintText().toStdString();
}

}  // namespace
