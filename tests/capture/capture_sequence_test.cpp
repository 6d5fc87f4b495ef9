// The capture sequence on the virtual camera and the virtual clock: the camera commands and
// waits in order for every path (flash or not, review or not, each transfer mode), the review
// with its panel, "Save" and "Don't Save", the sliders, the client message, the failure path.
#include "capture/capture_sequence.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "camera_control/bring_up.h"
#include "camera_control/iris_flash.h"
#include "capture_fixture.h"
#include "station/main_window_ids.h"

namespace {

const WindowHandle CLIENT = reinterpret_cast<WindowHandle>(0x77);

// Where a capture's still goes: reviewed first or not; to the clipboard (0), a JPG (1) or a BMP
// (2); named by the operator (whose name dialog is then cancelled) or fixed (`file`, relative to the
// folder); with or without a badge application to tell.
struct StillRoute {
    int review;
    int captureType;
    bool operatorNamed;
    std::string file;
    bool client;
};

// After the stream starts: the frame read, the stream stopped, the still made and put on the
// clipboard, the stream stopped again.
const Lines FRAME_TO_STILL = {"wait 200", "frame",          "stream off", "wait 100",
                              "wait 125", "open clipboard", "stream off"};

class CaptureSequenceTest : public CaptureStationTest {
protected:
    // Routes the next still without flash as `route` says and presses "&CAPTURE".
    void CaptureBy(const StillRoute& route)
    {
        Choose(0, route.review);
        window->Context().window.m_hClientWnd = route.client ? CLIENT : nullptr;
        window->Context().settings.capture.m_CaptureType = route.captureType;
        window->Context().settings.capture.m_SaveFileType = route.operatorNamed ? 1 : 0;
        if (route.operatorNamed) {
            window->Context().settings.capture.m_Path = folder.Path() + "/";
            captureHost.names = {""};
        }
        window->Context().settings.capture.m_JpgFileName = folder / route.file;
        sequence->OnCapture();
    }

    // The lines of the flash colour and live colour programming with the station's settings.
    Lines FlashColorLines()
    {
        return TraceOf([this] { ProgramFlashColor(window->Context()); });
    }
    Lines LiveColorLines()
    {
        return TraceOf([this] { ProgramLiveColor(window->Context()); });
    }
    // A flash capture up to the still, with the station's settings: the flash level's command,
    // uncompressed transfer, the flash colours, the arming, the raw stream and the still.
    Lines FlashCaptureLines(const std::string& levelCommand)
    {
        return Join({{"stream off", levelCommand, "compress 0", "wait 600"},
                     FlashColorLines(),
                     {"command 0x8C", "wait 300", "stream on raw"},
                     FRAME_TO_STILL});
    }
    // The camera back from a flash still: disarmed, live transfer and live colours.
    Lines FlashRestoreLines()
    {
        return Join({{"command 0x89", "wait 100", "command 0x8D", "stream off", "compress 1", "quality 75",
                      "stream on compressed", "wait 100"},
                     LiveColorLines()});
    }

    // Still rows of the still under review, as shown (B, G, R).
    const uint8_t* ShownPixel(int row, int column) const
    {
        const int stride = ImageRowBytes(captureHost.lastShown.width);
        return captureHost.shownPixels.data() + static_cast<size_t>(row) * stride + static_cast<size_t>(column) * 3;
    }
    // In a flash still's review (`inReview`) and out of it again: the preview stopped, the still
    // kept, "Save", "Don't Save" and the correction sliders shown instead of "&CAPTURE" and the
    // live controls, and "&CAPTURE" and the flash radios disabled; all the other way round after.
    void ExpectFlashReview(bool inReview)
    {
        EXPECT_EQ(sequence->InReview(), inReview);
        EXPECT_EQ(window->Context().window.m_PreviewLive, inReview ? 0 : 1);
        EXPECT_EQ(ImageIsAllocated(sequence->Still().m_StillBitmap), inReview);
        EXPECT_EQ(sequence->Still().m_pStillPixels != nullptr, inReview);
        for (const ControlName id : {IDC_SAVE, IDC_DONT_SAVE, IDC_RED_SLIDER})
            EXPECT_EQ(controls.IsVisible(id), inReview) << id;
        for (const ControlName id : {IDC_CAPTURE, IDC_ADJUST})
            EXPECT_EQ(controls.IsVisible(id), !inReview) << id;
        for (const ControlName id : {IDC_CAPTURE, IDC_FLASH_OFF, IDC_FLASH_ON})
            EXPECT_EQ(controls.IsEnabled(id), !inReview) << id;
    }
    // The pixels of the 624 x 468 still under review as taken, before any colour offset.
    std::vector<uint32_t> StillAsTaken() const
    {
        const uint32_t* pixels = sequence->Still().m_pStillPixels;
        return {pixels, pixels + 624 * 468};
    }
    // The still shows pixel (row, column) as taken with the colour offsets, clamped; green never
    // changes.
    void ExpectShownWithOffsets(const std::vector<uint32_t>& taken, int row, int column, int red, int blue) const
    {
        const uint32_t v = taken[static_cast<size_t>(row) * 624 + column];
        const uint8_t* p = ShownPixel(row, column);
        EXPECT_EQ(p[2], std::clamp(ColourRed(v) + red, 0, 255)) << row << "," << column;
        EXPECT_EQ(p[1], ColourGreen(v)) << row << "," << column;
        EXPECT_EQ(p[0], std::clamp(ColourBlue(v) + blue, 0, 255)) << row << "," << column;
    }
};

// ---- Command order -------------------------------------------------------------------------

// Without flash and without review: the transfer mode of "LiveCapture" for the still, one frame,
// the still delivered, the preview restarted, the client told, and the camera restored only when
// the transfer mode was changed.
TEST_F(CaptureSequenceTest, WithoutFlashAndReviewEachTransferMode)
{
    struct Case {
        int liveCapture;
        Lines before;  // between the first "stream off" and the stream start
        const char* stream;
        Lines restore;  // after the client message
    };
    const Case cases[] = {
        {0, {}, "stream on compressed", {}},
        {1, {"quality 100", "wait 150"}, "stream on compressed", {"stream off", "quality 75", "stream on compressed"}},
        {2,
         {"compress 0", "wait 100"},
         "stream on raw",
         {"stream off", "compress 1", "quality 75", "stream on compressed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.liveCapture);
        Start();
        Choose(0, 0);
        window->Context().settings.capture.m_LiveCapture = c.liveCapture;
        window->Context().window.m_hClientWnd = CLIENT;
        TraceFromHere();
        sequence->OnCapture();
        const Lines expected =
            Join({{"stream off"}, c.before, {c.stream}, FRAME_TO_STILL, {c.stream, "client 0x52C"}, c.restore});
        EXPECT_EQ(trace.lines, expected);
        EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
        EXPECT_EQ(window->Context().window.m_PreviewLive, 1);
        EXPECT_EQ(host.timer, 25);
        EXPECT_FALSE(ImageIsAllocated(sequence->Still().m_StillBitmap));  // freed by the output
        EXPECT_NE(sequence->Still().m_pStillPixels, nullptr);             // kept until the next capture
        EXPECT_EQ(captureHost.stillsShown, 0);
        EXPECT_EQ(link.State().mode.compress, 1);
        EXPECT_EQ(link.State().mode.quality, 75);
        EXPECT_TRUE(notifier.messages.empty());
        EXPECT_EQ(captureHost.busyChanges, (std::vector<bool>{true, false}));
        TearDown();
        SetUp();
        captureHost.busyChanges.clear();
    }
}

// With flash and without review: the flash level, uncompressed transfer, the flash colours and
// the arming before the frame; after it the still is delivered, the preview restarted and the
// client told before the flash is disarmed and the live colours come back.
TEST_F(CaptureSequenceTest, FlashWithoutReview)
{
    Start("flash-field=odd");
    Choose(1, 0);
    window->Context().settings.camera.m_FlashIrisLevel = 20;
    window->Context().status.m_IrisManual = 1;
    window->Context().window.m_hClientWnd = CLIENT;
    const Lines capture = FlashCaptureLines("command 0x78");
    const Lines restore = FlashRestoreLines();
    TraceFromHere();
    sequence->OnCapture();
    EXPECT_EQ(trace.lines, Join({capture, {"stream on raw", "client 0x52C"}, restore}));
    EXPECT_EQ(window->Context().status.m_IrisManual, 0);
    EXPECT_TRUE(controls.IsEnabled(IDC_CAPTURE));
    EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
    EXPECT_FALSE(camera->FlashArmed());
}

// A stored flash level beyond 0..32 is sent as the nearest level, never as another command.
TEST_F(CaptureSequenceTest, FlashLevelStaysAFlashLevel)
{
    for (const auto& [level, code] : {std::pair{40, "command 0x84"}, std::pair{-3, "command 0x64"}}) {
        Start();
        Choose(1, 0);
        window->Context().settings.camera.m_FlashIrisLevel = level;
        TraceFromHere();
        sequence->OnCapture();
        ASSERT_GE(trace.lines.size(), 2u);
        EXPECT_EQ(trace.lines[1], code) << level;
        TearDown();
        SetUp();
    }
}

// With flash and review: "&CAPTURE" is disabled from the start and stays hidden and disabled
// through the review; "Save" first restores the camera, then writes, tells the client and
// enables "&CAPTURE" again.
TEST_F(CaptureSequenceTest, FlashReviewThenSave)
{
    Start();
    Choose(1, 1);
    window->Context().window.m_hClientWnd = CLIENT;
    const Lines capture = FlashCaptureLines("command 0x75");
    const Lines restore = FlashRestoreLines();
    TraceFromHere();
    sequence->OnCapture();
    EXPECT_EQ(trace.lines, Join({capture, {"show still"}}));
    // Review: preview stopped, controls hidden, still shown, no file yet.
    ExpectFlashReview(true);
    EXPECT_EQ(host.timer, -1);
    EXPECT_EQ(captureHost.lastShown.width, 624);
    EXPECT_EQ(captureHost.lastShown.height, 468);
    EXPECT_FALSE(FileExists(window->Context().settings.capture.m_JpgFileName));
    EXPECT_TRUE(host.sent.empty());
    // "&CAPTURE" pressed in the review (by Enter, say) does nothing.
    TraceFromHere();
    sequence->OnCapture();
    EXPECT_TRUE(trace.lines.empty());

    TraceFromHere();
    sequence->OnSaveStill();
    EXPECT_EQ(trace.lines, Join({restore, {"redraw", "client 0x52C", "clear still", "stream on compressed"}}));
    EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
    ExpectFlashReview(false);
}

// Without flash, with review, uncompressed still: the camera is restored at the end of the
// capture although the review goes on; "Don't Save" writes nothing, leaves the clipboard alone
// and tells no client.
TEST_F(CaptureSequenceTest, ReviewWithoutFlashThenDontSave)
{
    Start();
    Choose(0, 1);
    window->Context().settings.capture.m_LiveCapture = 2;
    window->Context().settings.capture.m_CaptureType = 0;  // the clipboard
    window->Context().window.m_hClientWnd = CLIENT;
    QGuiApplication::clipboard()->setText("before");
    TraceFromHere();
    sequence->OnCapture();
    EXPECT_EQ(trace.lines, Join({{"stream off", "compress 0", "wait 100", "stream on raw"},
                                 FRAME_TO_STILL,
                                 {"show still", "stream off", "compress 1", "quality 75", "stream on compressed"}}));
    EXPECT_TRUE(sequence->InReview());
    EXPECT_EQ(window->Context().window.m_PreviewLive, 0);
    EXPECT_TRUE(controls.IsEnabled(IDC_CAPTURE));  // hidden only: no flash

    TraceFromHere();
    sequence->OnDiscardStill();
    EXPECT_EQ(trace.lines, (Lines{"clear still", "stream on compressed"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(ImageIsAllocated(sequence->Still().m_StillBitmap));
    EXPECT_EQ(sequence->Still().m_pStillPixels, nullptr);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 1);
    EXPECT_TRUE(controls.IsVisible(IDC_CAPTURE));
    // Outside a review "Save" and "Don't Save" do nothing.
    TraceFromHere();
    sequence->OnSaveStill();
    sequence->OnDiscardStill();
    EXPECT_TRUE(trace.lines.empty());
}

// No registered client: the still is delivered and nothing is sent.
TEST_F(CaptureSequenceTest, NoClientNoMessage)
{
    Start();
    Choose(0, 0);
    sequence->OnCapture();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
}

// The client is told a still is ready only when it reached its place: not after a failed write
// or a cancelled name dialog; the operator is told instead. (A name cancelled after a review
// goes back to the review: CancelledNameGoesBackToTheReview.)
TEST_F(CaptureSequenceTest, StillReadyOnlyWhenTheStillIsInPlace)
{
    struct Case {
        const char* what;
        StillRoute route;
        bool delivered;
    };
    const Case cases[] = {
        {"written", {0, 1, false, "still.jpg", true}, true},
        {"written after review", {1, 1, false, "still.jpg", true}, true},
        {"folder missing", {0, 1, false, "missing/still.jpg", true}, false},
        {"folder missing after review", {1, 1, false, "missing/still.jpg", true}, false},
        {"name dialog cancelled", {0, 1, true, "", true}, false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.sent.clear();
        notifier.messages.clear();
        CaptureBy(c.route);
        if (c.route.review == 1)
            sequence->OnSaveStill();
        EXPECT_EQ(sequence->StillDelivered(), c.delivered);
        EXPECT_EQ(host.sent.size(), c.delivered ? 1u : 0u);
        EXPECT_EQ(notifier.messages.size(), c.delivered ? 0u : 1u);
        EXPECT_EQ(host.exitCode, -1);  // the station goes on
        std::remove(window->Context().settings.capture.m_JpgFileName.c_str());
    }
}

// The status line says where each still went and whether the badge application was told, or
// that it went nowhere; a badge application that registers says it took the output over.
TEST_F(CaptureSequenceTest, StatusLineSaysWhereTheStillWent)
{
    struct Case {
        const char* what;
        StillRoute route;
        bool discard;
        std::string status;
    };
    Start();
    const std::string still = folder / "still.jpg";
    const Case cases[] = {
        {"file, told",
         {0, 1, false, "still.jpg", true},
         false,
         "Still saved to " + still + "; the badge application was told."},
        {"file, nobody to tell",
         {1, 1, false, "still.jpg", false},
         false,
         "Still saved to " + still + "; no badge application is registered."},
        {"bmp",
         {0, 2, false, "still.jpg", false},
         false,
         "Still saved to " + (folder / "still.BMP") + "; no badge application is registered."},
        {"clipboard, told",
         {1, 0, false, "", true},
         false,
         "Still copied to the clipboard; the badge application was told."},
        {"clipboard, nobody to tell",
         {0, 0, false, "", false},
         false,
         "Still copied to the clipboard; no badge application is registered."},
        {"write failed", {0, 1, false, "missing/still.jpg", true}, false, "The still was not saved."},
        {"discarded", {1, 1, false, "still.jpg", true}, true, "The still was discarded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.statuses.clear();
        CaptureBy(c.route);
        if (c.route.review == 1) {
            EXPECT_TRUE(host.statuses.empty());  // nothing is said before the review ends
            if (c.discard)
                sequence->OnDiscardStill();
            else
                sequence->OnSaveStill();
        }
        EXPECT_EQ(host.statuses, (std::vector<std::string>{c.status}));
    }
    window->Context().settings.capture.m_CaptureType = 1;
    host.statuses.clear();
    EXPECT_EQ(window->OnClientRegister(CLIENT), 0);
    EXPECT_EQ(window->Context().settings.capture.m_CaptureType, 0);
    EXPECT_EQ(host.statuses,
              (std::vector<std::string>{"A badge application registered: stills now go to the clipboard."}));
}

// A camera whose every frame is corrupt: no still is made from an old or broken picture; the
// capture fails after a few frames and nothing is delivered.
TEST_F(CaptureSequenceTest, NoWholeFrameNoStill)
{
    for (const char* camera : {"corrupt=1", "truncate=1"}) {
        SCOPED_TRACE(camera);
        Start(camera);
        Choose(0, 0);
        window->Context().window.m_hClientWnd = CLIENT;
        notifier.messages.clear();
        host.sent.clear();
        TraceFromHere();
        sequence->OnCapture();
        const auto frames = std::count(trace.lines.begin(), trace.lines.end(), "frame");
        EXPECT_GT(frames, 1);   // the bad frame was followed by others
        EXPECT_LE(frames, 10);  // but not without end
        ASSERT_FALSE(notifier.messages.empty());
        EXPECT_EQ(notifier.messages[0].text, "Failure in Capture");
        EXPECT_FALSE(FileExists(window->Context().settings.capture.m_JpgFileName));
        for (const auto& [client, message] : host.sent)
            EXPECT_NE(message, UM_STILL_READY);  // only the close sequence's word
        StopTracing();
        window.reset();
        link.CameraClose();
        host.exitCode = -1;
    }
}

// While the camera is disconnected CAPTURE says so and does nothing else.
TEST_F(CaptureSequenceTest, CaptureWhileTheCameraIsAway)
{
    Start();
    Choose(0, 0);
    window->Context().status.m_CameraLost = 1;
    TraceFromHere();
    sequence->OnCapture();
    EXPECT_TRUE(trace.lines.empty());
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "The camera is disconnected");
    EXPECT_FALSE(FileExists(window->Context().settings.capture.m_JpgFileName));
    EXPECT_EQ(host.exitCode, -1);
}

// The clipboard cannot be opened: a 100 Hz beep of 500 ms, and the capture goes on.
TEST_F(CaptureSequenceTest, ClipboardThatWillNotOpenBeeps)
{
    Start();
    Choose(0, 0);
    captureHost.clipboardOpens = false;
    sequence->OnCapture();
    ASSERT_EQ(notifier.beeps.size(), 1u);
    EXPECT_EQ(notifier.beeps[0].frequency, 100);
    EXPECT_EQ(notifier.beeps[0].durationMs, 500);
    EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
}

// A still that cannot be made: "Failure in Capture", the close sequence (settings saved), then
// the process ends with code 1.
TEST_F(CaptureSequenceTest, FailedCaptureEndsTheStation)
{
    Start();
    Choose(0, 0);
    window->Context().settings.capture.m_CropHeight = 0;  // no still fits
    ClearRegistry();
    TraceFromHere();
    sequence->OnCapture();
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].text, "Failure in Capture");
    EXPECT_EQ(notifier.messages[0].caption, "Orbel Vistrel");
    EXPECT_EQ(host.exitCode, 1);
    EXPECT_TRUE(host.ended);
    ASSERT_GE(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[trace.lines.size() - 2], "end dialog");
    EXPECT_EQ(trace.lines.back(), "exit 1");
    EXPECT_NE(Registry().find("\"CropHeight\""), std::string::npos);
    EXPECT_FALSE(FileExists(window->Context().settings.capture.m_JpgFileName));
    EXPECT_FALSE(ImageIsAllocated(sequence->Still().m_StillBitmap));
    EXPECT_EQ(sequence->Still().m_pStillPixels, nullptr);
}

// The frame read is the only one of the capture, and it is a flash frame of the virtual camera,
// whose brighter field (odd or even rows) survives, stretched to full height: no stripes left.
// The camera says it has a flash, so the operator hears nothing of a missing one.
TEST_F(CaptureSequenceTest, FlashStillKeepsTheBrighterField)
{
    for (const char* field : {"flash-field=odd", "flash-field=even"}) {
        SCOPED_TRACE(field);
        Start(field);
        Choose(1, 1);
        const int framesBefore = camera->FramesDelivered();
        sequence->OnCapture();
        EXPECT_EQ(camera->FramesDelivered(), framesBefore + 1);
        ASSERT_NE(sequence->Still().m_pStillPixels, nullptr);
        // The raw frame alternates bright and dark rows; the still must not.
        auto luma = [](uint32_t v) { return ColourRed(v) + ColourGreen(v) + ColourBlue(v); };
        const int w = window->Context().settings.capture.m_CropWidth;
        double stripes = 0;
        double frameStripes = 0;
        const uint8_t* frame = window->Context().window.m_pCaptureBits;
        for (int i = 100; i < 300; ++i) {
            stripes += std::abs(luma(sequence->Still().m_pStillPixels[i * w + 312]) -
                                luma(sequence->Still().m_pStillPixels[(i + 1) * w + 312]));
            const uint8_t* a = &frame[(static_cast<size_t>(479 - i) * 640 + 320) * 3];
            const uint8_t* b = &frame[(static_cast<size_t>(478 - i) * 640 + 320) * 3];
            frameStripes += std::abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2]));
        }
        EXPECT_GT(frameStripes, 4 * stripes);
        // The virtual camera has its flash: nothing is said about a missing one.
        EXPECT_EQ(window->Context().status.m_CameraHasFlash, 1);
        for (const auto& m : notifier.messages)
            EXPECT_NE(m.text, CaptureSequence::NO_FLASH_TEXT);
        sequence->OnDiscardStill();
        TearDown();
        SetUp();
    }
}

// ---- Review panel ----------------------------------------------------------------------------

// A review for each width: "Save", "Don't Save" and the whole panel shown, every live control
// hidden (the window lays the review out; the window's tests check where).
TEST_F(CaptureSequenceTest, ReviewShowsThePanelForEachWidth)
{
    for (const int w : {624, 375, 101}) {
        SCOPED_TRACE(w);
        Start();
        window->Context().settings.capture.m_CropWidth = w;
        window->Context().settings.capture.m_CropHeight = 400;
        Choose(0, 1);
        sequence->OnCapture();
        ASSERT_TRUE(sequence->InReview());
        for (const ControlName id :
             {IDC_SAVE, IDC_DONT_SAVE, IDC_CORRECTION_GROUP, IDC_RED_LABEL, IDC_RED_SLIDER, IDC_RED_EDIT,
              IDC_BLUE_LABEL, IDC_BLUE_SLIDER, IDC_BLUE_EDIT, IDC_CORRECTION_DEFAULT})
            EXPECT_TRUE(controls.IsVisible(id)) << id;
        for (const ControlName id : {IDC_HOME,           IDC_ZOOM_GROUP,       IDC_ZOOM_IN,   IDC_ZOOM_OUT,
                                     IDC_PAN_TILT_GROUP, IDC_PAN_LEFT,         IDC_PAN_RIGHT, IDC_TILT_UP,
                                     IDC_TILT_DOWN,      IDC_BRIGHTNESS_GROUP, IDC_IRIS,      IDC_DARKER,
                                     IDC_DISTANCE_LABEL, IDC_DISTANCE,         IDC_CAPTURE,   IDC_USE_FLASH_GROUP,
                                     IDC_FLASH_OFF,      IDC_FLASH_ON,         IDC_ADJUST,    IDC_PREVIEW_CAPTURE_GROUP,
                                     IDC_PREVIEW_NO,     IDC_PREVIEW_YES})
            EXPECT_FALSE(controls.IsVisible(id)) << id;
        EXPECT_EQ(window->Context().window.m_ControlsHidden, 1);
        EXPECT_EQ(captureHost.lastShown.width, w);
        sequence->OnDiscardStill();
        EXPECT_EQ(window->Context().window.m_ControlsHidden, 0);
        TearDown();
        SetUp();
    }
}

// The slider ends: top (position -50) is +50, bottom -50; the value is shown, stored as the
// live or flash offset, and the still re-derived from its uncorrected copy each time.
TEST_F(CaptureSequenceTest, SliderEndsAndStoredOffsets)
{
    for (const int flash : {0, 1}) {
        SCOPED_TRACE(flash);
        Start();
        Choose(flash, 1);
        sequence->OnCapture();
        ASSERT_TRUE(sequence->InReview());
        const std::vector<uint32_t> original = StillAsTaken();
        struct Move {
            ControlName slider;
            int position;
            const char* text;
            int red;
            int blue;
        };
        for (const Move m : {Move{IDC_RED_SLIDER, -50, "50", 50, 0}, Move{IDC_BLUE_SLIDER, 50, "-50", 50, -50},
                             Move{IDC_RED_SLIDER, 50, "-50", -50, -50}, Move{IDC_RED_SLIDER, 0, "0", 0, -50}}) {
            controls[m.slider].position = m.position;
            sequence->OnCorrectionSlider(m.slider);
            EXPECT_EQ(controls.Text(m.slider == IDC_RED_SLIDER ? IDC_RED_EDIT : IDC_BLUE_EDIT), m.text);
            EXPECT_EQ(RedCorrection(sequence->StillWork()), m.red);
            EXPECT_EQ(BlueCorrection(sequence->StillWork()), m.blue);
            // The shown still: the copy with the offsets.
            for (const int i : {0, 100, 467})
                for (const int j : {0, 311, 623})
                    ExpectShownWithOffsets(original, i, j, m.red, m.blue);
        }
        EXPECT_EQ(flash ? window->Context().settings.capture.m_BlueFlashCorrection
                        : window->Context().settings.capture.m_BlueLiveCorrection,
                  -50);
        EXPECT_EQ(flash ? window->Context().settings.capture.m_RedLiveCorrection
                        : window->Context().settings.capture.m_RedFlashCorrection,
                  0);  // the other pair untouched
        // "Default": both offsets in use back to 0, sliders and edits too, the still as taken.
        sequence->OnCorrectionDefault();
        EXPECT_EQ(RedCorrection(sequence->StillWork()), 0);
        EXPECT_EQ(BlueCorrection(sequence->StillWork()), 0);
        EXPECT_EQ(controls.Position(IDC_BLUE_SLIDER), 0);
        EXPECT_EQ(controls.Text(IDC_BLUE_EDIT), "0");
        for (int i = 0; i < 468; i += 7)
            for (int j = 0; j < 624; j += 13) {
                const uint32_t v = original[static_cast<size_t>(i) * 624 + j];
                const uint8_t* p = ShownPixel(i, j);
                ASSERT_EQ(MakeColour(p[2], p[1], p[0]), v) << i << "," << j;
            }
        sequence->OnDiscardStill();
        TearDown();
        SetUp();
    }
}

// The value boxes take a typed offset: a whole number in -50..50 moves the slider and changes the
// still's pixels at once; anything else does nothing, and when the typing ends the box shows the
// offset in force again.
TEST_F(CaptureSequenceTest, TypedOffsetsMoveTheSliderAndTheStill)
{
    Start();
    Choose(0, 1);
    sequence->OnCapture();
    ASSERT_TRUE(sequence->InReview());
    const std::vector<uint32_t> original = StillAsTaken();
    struct Typing {
        ControlName edit;
        const char* typed;
        int red;  // the offsets in force afterwards
        int blue;
    };
    for (const Typing t : {Typing{IDC_RED_EDIT, "20", 20, 0}, Typing{IDC_BLUE_EDIT, "-", 20, 0},
                           Typing{IDC_BLUE_EDIT, "-35", 20, -35}, Typing{IDC_RED_EDIT, "51", 20, -35},
                           Typing{IDC_RED_EDIT, "x", 20, -35}, Typing{IDC_RED_EDIT, " +50 ", 50, -35},
                           Typing{IDC_BLUE_EDIT, "-50", 50, -50}, Typing{IDC_BLUE_EDIT, "-51", 50, -50}}) {
        SCOPED_TRACE(t.typed);
        controls.SetText(t.edit, t.typed);
        sequence->OnCorrectionEdited(t.edit);
        EXPECT_EQ(window->Context().settings.capture.m_RedLiveCorrection, t.red);
        EXPECT_EQ(window->Context().settings.capture.m_BlueLiveCorrection, t.blue);
        EXPECT_EQ(controls.Position(IDC_RED_SLIDER), -t.red);
        EXPECT_EQ(controls.Position(IDC_BLUE_SLIDER), -t.blue);
        for (const int i : {0, 233, 467})
            for (const int j : {0, 400})
                ExpectShownWithOffsets(original, i, j, t.red, t.blue);
        sequence->OnCorrectionEditDone(t.edit);
        EXPECT_EQ(controls.Text(IDC_RED_EDIT), std::to_string(t.red));
        EXPECT_EQ(controls.Text(IDC_BLUE_EDIT), std::to_string(t.blue));
    }
    EXPECT_EQ(window->Context().settings.capture.m_RedFlashCorrection, 0);  // the flash pair is not the one in use
    // With the colour locked the boxes are disabled and typing changes nothing.
    sequence->OnDiscardStill();
    window->Context().settings.capture.m_ColorCorrectionLock = 1;
    sequence->OnCapture();
    EXPECT_FALSE(controls.IsEnabled(IDC_RED_EDIT));
    EXPECT_FALSE(controls.IsEnabled(IDC_BLUE_EDIT));
    controls.SetText(IDC_RED_EDIT, "0");
    sequence->OnCorrectionEdited(IDC_RED_EDIT);
    EXPECT_EQ(window->Context().settings.capture.m_RedLiveCorrection, 50);
    sequence->OnCorrectionEditDone(IDC_RED_EDIT);
    EXPECT_EQ(controls.Text(IDC_RED_EDIT), "50");
}

// The colour lock: sliders and "Default" disabled, the stored offsets still applied and shown.
TEST_F(CaptureSequenceTest, ColourLockKeepsTheStoredOffsets)
{
    Start();
    Choose(0, 1);
    window->Context().settings.capture.m_ColorCorrectionLock = 1;
    window->Context().settings.capture.m_RedLiveCorrection = 20;
    window->Context().settings.capture.m_BlueLiveCorrection = -7;
    sequence->OnCapture();
    ASSERT_TRUE(sequence->InReview());
    EXPECT_FALSE(controls.IsEnabled(IDC_RED_SLIDER));
    EXPECT_FALSE(controls.IsEnabled(IDC_BLUE_SLIDER));
    EXPECT_FALSE(controls.IsEnabled(IDC_CORRECTION_DEFAULT));
    EXPECT_TRUE(controls.IsVisible(IDC_RED_SLIDER));
    EXPECT_EQ(controls.Position(IDC_RED_SLIDER), -20);
    EXPECT_EQ(controls.Position(IDC_BLUE_SLIDER), 7);
    EXPECT_EQ(controls.Text(IDC_RED_EDIT), "20");
    EXPECT_EQ(controls.Text(IDC_BLUE_EDIT), "-7");
    ExpectShownWithOffsets(StillAsTaken(), 200, 300, 20, -7);
    sequence->OnSaveStill();
    EXPECT_TRUE(FileExists(window->Context().settings.capture.m_JpgFileName));
}

// A client's show message during a review leaves the preview stopped, so the still stays; it
// switches the output to the clipboard, which "Save" then uses.
TEST_F(CaptureSequenceTest, ClientShowDuringReviewKeepsTheStill)
{
    Start();
    Choose(0, 1);
    sequence->OnCapture();
    ASSERT_TRUE(sequence->InReview());
    EXPECT_EQ(window->OnClientShow(), 0);
    EXPECT_EQ(window->Context().window.m_PreviewLive, 0);
    EXPECT_EQ(host.timer, -1);
    EXPECT_TRUE(host.visible);
    EXPECT_EQ(window->Context().settings.capture.m_CaptureType, 0);
    sequence->OnSaveStill();
    EXPECT_FALSE(FileExists(window->Context().settings.capture.m_JpgFileName));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(624, 468));
    // Outside a review the show message starts the preview.
    window->StopPreview();
    window->OnClientShow();
    EXPECT_EQ(window->Context().window.m_PreviewLive, 1);
}

// Operator-named files: the name dialog is asked with the folder and type, without the busy
// cursor, and the still is written under the folder.
TEST_F(CaptureSequenceTest, OperatorNamedStill)
{
    Start();
    Choose(0, 0);
    window->Context().settings.capture.m_SaveFileType = 1;
    window->Context().settings.capture.m_CaptureType = 2;
    window->Context().settings.capture.m_Path = folder.Path() + "/";
    captureHost.names = {"smith"};
    sequence->OnCapture();
    ASSERT_EQ(captureHost.asked.size(), 1u);
    EXPECT_EQ(captureHost.asked[0].first, folder.Path() + "/");
    EXPECT_EQ(captureHost.asked[0].second, 2);
    EXPECT_EQ(sequence->Still().m_UserFileName, "smith.BMP");
    EXPECT_TRUE(FileExists(folder / "smith.BMP"));
    EXPECT_EQ(captureHost.busyChanges, (std::vector<bool>{true, false, true, false}));
}

// Cancel in the name dialog at the end of a review goes back to the review with the same still
// and its correction; nothing is written, sent or told. Save again names and writes that still.
TEST_F(CaptureSequenceTest, CancelledNameGoesBackToTheReview)
{
    Start();
    Choose(0, 1);
    CaptureSettings& capture = window->Context().settings.capture;
    capture.m_SaveFileType = 1;
    capture.m_CaptureType = 1;
    capture.m_Path = folder.Path() + "/";
    window->Context().window.m_hClientWnd = CLIENT;
    sequence->OnCapture();
    ASSERT_TRUE(sequence->InReview());
    controls[IDC_RED_SLIDER].position = -20;
    sequence->OnCorrectionSlider(IDC_RED_SLIDER);
    const std::vector<uint8_t> corrected = captureHost.shownPixels;
    host.sent.clear();

    captureHost.names = {""};
    sequence->OnSaveStill();
    EXPECT_TRUE(sequence->InReview());
    EXPECT_TRUE(captureHost.showing);
    EXPECT_EQ(captureHost.shownPixels, corrected);
    EXPECT_EQ(RedCorrection(sequence->StillWork()), 20);
    EXPECT_EQ(controls.Text(IDC_RED_EDIT), "20");
    EXPECT_FALSE(sequence->StillDelivered());
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(notifier.messages.empty());

    captureHost.names = {"smith"};
    sequence->OnSaveStill();
    EXPECT_FALSE(sequence->InReview());
    EXPECT_TRUE(sequence->StillDelivered());
    EXPECT_EQ(captureHost.asked.size(), 2u);
    EXPECT_EQ(host.sent.size(), 1u);
    const QImage written(QString::fromStdString(folder / "smith.JPG"));
    EXPECT_EQ(written.size(), QSize(624, 468));
}

// "Preview Capture" radios: read into m_PreviewCapture, the focus to the "up" arrow.
TEST_F(CaptureSequenceTest, PreviewCaptureChoice)
{
    Start();
    Choose(0, 1);
    controls.SetCheck(IDC_PREVIEW_YES, false);
    controls.SetCheck(IDC_PREVIEW_NO, true);
    sequence->OnPreviewCaptureChoice();
    EXPECT_EQ(window->Context().settings.capture.m_PreviewCapture, 0);
    EXPECT_EQ(controls.focus, IDC_TILT_UP);
}

}  // namespace
