// "Frame" in a closed loop on the virtual camera through the station's camera code and the real
// worker and detector: from a table of starting positions and zooms the face ends within the
// rules in at most three rounds, as the portrait's own geometry confirms; an aiming action
// during a round stops the camera and the assistant; cameras without auto positioning, a
// picture without a face and a still under review move nothing; "Lock Zoom" only centres.
#include "framing_assistant/framing_assistant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "framing_fixture.h"

namespace {

// Real time the test waits for one analysis at most (the worker takes tens of milliseconds).
constexpr int ANALYSIS_TIMEOUT_MS = 10000;
// Preview ticks a "Frame" may take at most: 20 seconds of the camera's time.
constexpr int MAX_TICKS = 600;
constexpr int TICK_MS = 33;

class FramingClosedLoop : public ::testing::Test {
protected:
    void Start(int model, double x, double y, int zoom, int cropWidth = 624, int cropHeight = 468)
    {
        station.Start(model, cropWidth, cropHeight);
        station.Aim(x, y, zoom);
        FramingAssistantOptions options;
        options.detectorFactory = SharedDetectorFactory();
        assistant = std::make_unique<FramingAssistant>(station.context, options);
        ASSERT_TRUE(assistant->Worker().WaitUntilLoaded(60000)) << assistant->HintLine();
        Tick();  // a first analysis, as the running preview has
    }
    void TearDown() override
    {
        assistant.reset();
        station.Stop();
    }
    // One preview tick at 30 frames per second: a frame read, handed over and analysed (the test
    // waits for the analysis, so every tick sees the one before it).
    bool Tick()
    {
        station.clock.Advance(TICK_MS);
        const std::vector<uint8_t> frame = station.ReadFrame();
        const bool capture = assistant->OnPreviewFrame(frame.data());
        EXPECT_TRUE(assistant->Worker().WaitForAnalysis(assistant->Worker().LastOffered(), ANALYSIS_TIMEOUT_MS));
        return capture;
    }
    // Ticks until "Frame" ends; the number of ticks.
    int RunFrame()
    {
        int ticks = 0;
        while (assistant->Controller().Active() && ticks < MAX_TICKS) {
            Tick();
            ++ticks;
        }
        EXPECT_FALSE(assistant->Controller().Active()) << "Frame did not end";
        return ticks;
    }
    // The verdict on where the portrait's features really are now.
    FramingVerdict TruthVerdict()
    {
        FaceAnalysis truth;
        truth.faceFound = true;
        truth.leftEye = station.Truth(PORTRAIT_LEFT_EYE);
        truth.rightEye = station.Truth(PORTRAIT_RIGHT_EYE);
        truth.chin = station.Truth(PORTRAIT_CHIN);
        truth.crown = station.Truth(PORTRAIT_CROWN);
        truth.hairMeasured = true;
        truth.hairTopSeen = true;
        truth.hairTop = station.Truth(PORTRAIT_HAIR_TOP);
        return JudgeFraming(truth, station.state.settings.capture.Crop(), FramingRulesOf(station.state.settings.framing));
    }
    struct Head {
        double x, y, field;
        bool operator==(const Head&) const = default;
    };
    Head HeadNow() const
    {
        const SceneView v = station.camera->CurrentView();
        return {v.centreX, v.centreY, v.fieldWidth};
    }

    VirtualCameraStation station;
    std::unique_ptr<FramingAssistant> assistant;
};

struct StartCase {
    const char* what;
    int model;  // 14 "PTZ Rev 3", 8 "PTZ Rev 2"
    double x;   // canvas point at the picture's centre (the face's centre is at (0, -0.06))
    double y;
    int zoom;
    bool partlyOut;  // part of the face's oval lies outside the frame
    int cropWidth = 624;
    int cropHeight = 468;
};

const StartCase STARTS[] = {
    {"off-centre", 14, 0.45, 0.2, 4300, false},                       // face left and high
    {"off-centre the other way", 14, -0.4, -0.3, 4000, false},        // face right and low
    {"too small, widest zoom", 14, 0.0, -0.06, 0, false},             // face 48 % of the crop
    {"too small and off-centre", 8, 0.6, -0.4, 0, false},             // "PTZ Rev 2", face left and low
    {"too large", 14, 0.05, 0.05, 7000, false},                       // face 102 %
    {"too large, PTZ Rev 2", 8, -0.05, 0.1, 6500, false},             // "PTZ Rev 2"
    {"partly out at the side", 14, 1.3, -0.06, 0, true},              // a cheek out
    {"partly out at the bottom", 14, 0.1, -0.72, 1500, true},         // the chin out
    {"3/4 crop, too small", 14, -0.3, 0.1, 0, false, 356, 475},       // 356 x 475
    {"custom crop, too large", 14, 0.2, 0.0, 4300, false, 400, 300},  // 300 pixels high
    {"360 x 480, off-centre", 14, 0.45, 0.2, 4300, false, 360, 480},
    {"360 x 480, too small", 14, 0.0, -0.06, 0, false, 360, 480},
    {"360 x 480, too large", 14, 0.05, 0.05, 7000, false, 360, 480},
};

// Within the rules means the whole head too: the portrait's hair keeps a band of at least 5 %
// of the crop's height above it (TruthVerdict judges the portrait's own top of the hair).
TEST_F(FramingClosedLoop, FrameEndsWithinTheRules)
{
    for (const StartCase& c : STARTS) {
        SCOPED_TRACE(c.what);
        Start(c.model, c.x, c.y, c.zoom, c.cropWidth, c.cropHeight);
        ASSERT_GE(station.state.status.m_CameraType, 4);
        EXPECT_FALSE(TruthVerdict().within) << "the start is already framed";
        // The oval's left and right ends and its bottom: inside the frame or not.
        bool outside = false;
        for (const PortraitPoint p : {PortraitPoint{-PORTRAIT_FACE_HALF_WIDTH, PORTRAIT_FACE_CENTRE.y},
                                      PortraitPoint{PORTRAIT_FACE_HALF_WIDTH, PORTRAIT_FACE_CENTRE.y}, PORTRAIT_CHIN}) {
            const FacePoint f = station.Truth(p);
            outside = outside || f.x < 0 || f.x > FRAME_WIDTH - 1 || f.y < 0 || f.y > FRAME_HEIGHT - 1;
        }
        EXPECT_EQ(outside, c.partlyOut);
        ASSERT_TRUE(assistant->Frame()) << assistant->HintLine();
        const int ticks = RunFrame();
        const FramingVerdict truth = TruthVerdict();
        std::printf("%-26s %d rounds, %d ticks: eye line %.3f, face %.3f, centre %+.3f, above the hair %.3f, "
                    "message \"%s\"\n",
                    c.what, assistant->Controller().Rounds(), ticks, truth.eyeLine, truth.faceHeight,
                    truth.centreOffset, truth.hairBand, assistant->Controller().Message().c_str());
        EXPECT_TRUE(assistant->Controller().Framed());
        EXPECT_EQ(assistant->Controller().Message(), FRAMED_TEXT);
        EXPECT_LE(assistant->Controller().Rounds(), FRAME_ROUNDS);
        EXPECT_GE(assistant->Controller().Rounds(), 1);
        EXPECT_TRUE(truth.within);
        EXPECT_TRUE(truth.sizeOk);
        EXPECT_GE(truth.hairBand, 0.05);
        EXPECT_TRUE(assistant->Verdict().within);
        EXPECT_EQ(assistant->HintLine(), FRAMED_TEXT);
        TearDown();
    }
}

// A band above the hair that the size rule cannot leave room for (an administrator's 20 %):
// the band wins, the face ends smaller than its rule, and "Frame" says why.
TEST_F(FramingClosedLoop, TheBandAboveTheHairWinsOverTheSizeRule)
{
    Start(14, 0.45, 0.2, 4300);
    station.state.settings.framing.m_FramingHairBand = 20;
    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    const FramingVerdict truth = TruthVerdict();
    std::printf("face %.3f, above the hair %.3f, message \"%s\"\n", truth.faceHeight, truth.hairBand,
                assistant->Controller().Message().c_str());
    EXPECT_GE(truth.hairBand, 0.20);
    EXPECT_LT(truth.faceHeight, 0.70);
    EXPECT_TRUE(truth.eyeLineOk);
    EXPECT_TRUE(truth.centredOk);
    EXPECT_FALSE(assistant->Controller().Framed());
    EXPECT_EQ(assistant->Controller().Message(), "Face below the size rule to fit the hair");
}

// The subject moves while the camera settles after each move: "Frame" checks the new frame and
// corrects, and gives up after three rounds when the subject keeps moving.
TEST_F(FramingClosedLoop, CorrectsOnTheNextFrameAtMostThreeRounds)
{
    struct Case {
        int movesOfTheSubject;
        int rounds;
        bool framed;
    };
    for (const Case c : {Case{1, 2, true}, Case{5, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.movesOfTheSubject << " moves of the subject");
        Start(14, -0.4, -0.3, 4000);  // framed in one round when the subject keeps still
        ASSERT_TRUE(assistant->Frame());
        int moves = 0;
        FramePhase phase = assistant->Controller().Phase();
        for (int i = 0; i < MAX_TICKS && assistant->Controller().Active(); ++i) {
            Tick();
            const FramePhase now = assistant->Controller().Phase();
            if (now == FramePhase::Settling && phase != FramePhase::Settling && moves < c.movesOfTheSubject) {
                // The subject steps aside: the head turns under the assistant's feet.
                ++moves;
                SetControllerParameter(station.link, PROP_PARAM1, 40);
                SetControllerParameter(station.link, PROP_PARAM2, -30);
                SendControllerCommand(station.link, CMD_MOVE_BY);
            }
            phase = now;
        }
        EXPECT_FALSE(assistant->Controller().Active());
        EXPECT_EQ(assistant->Controller().Rounds(), c.rounds);
        EXPECT_EQ(assistant->Controller().Framed(), c.framed);
        EXPECT_EQ(TruthVerdict().within, c.framed);
        if (!c.framed) {
            EXPECT_EQ(assistant->Controller().Message(), "Centre the face");
        }
        TearDown();
    }
}

// With the overlay off the worker gets no frame, but for "Frame": it then analyses what it
// needs, frames the face, and stops again when it is done. The overlay switched on starts it.
TEST_F(FramingClosedLoop, FacesAreAnalysedOnlyWhileSomethingNeedsThem)
{
    Start(14, 0.45, 0.2, 4300);
    assistant->SetOverlayShown(false);
    const uint64_t offered = assistant->Worker().LastOffered();
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(assistant->Worker().LastOffered(), offered);
    EXPECT_EQ(assistant->HintLine(), "");

    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    EXPECT_TRUE(assistant->Controller().Framed());
    EXPECT_TRUE(TruthVerdict().within);
    const uint64_t afterFrame = assistant->Worker().LastOffered();
    EXPECT_GT(afterFrame, offered);
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(assistant->Worker().LastOffered(), afterFrame);

    assistant->SetOverlayShown(true);
    Tick();
    Tick();
    EXPECT_EQ(assistant->Worker().LastOffered(), afterFrame + 2);
    EXPECT_TRUE(assistant->Verdict().within);
}

// A face already framed, then nudged by less than the dead zone: "Frame" says so and moves
// nothing. (Sideways: up and down, the band above the hair and the eye line's low end leave a
// framed face little room.)
TEST_F(FramingClosedLoop, SmallErrorsInsideTheDeadZoneMoveNothing)
{
    Start(14, 0.45, 0.2, 4300);
    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    ASSERT_TRUE(assistant->Controller().Framed());
    // Four steps right: about 8 pixels at this zoom.
    SetControllerParameter(station.link, PROP_PARAM1, 4);
    SetControllerParameter(station.link, PROP_PARAM2, 0);
    SendControllerCommand(station.link, CMD_MOVE_BY);
    station.clock.Advance(1000);
    Tick();
    const Head nudged = HeadNow();
    ASSERT_TRUE(TruthVerdict().within);
    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    EXPECT_EQ(assistant->Controller().Rounds(), 0);
    EXPECT_EQ(assistant->Controller().Message(), FRAMED_TEXT);
    EXPECT_TRUE(HeadNow() == nudged);
}

// An aiming key during a round: the camera stops where it is and the assistant sends nothing
// more.
TEST_F(FramingClosedLoop, AimingActionStopsTheCameraAndTheAssistant)
{
    Start(14, 0.5, 0.2, 0);
    ASSERT_TRUE(assistant->Frame());
    for (int i = 0; i < MAX_TICKS && !assistant->Controller().Moving(); ++i)
        Tick();
    ASSERT_TRUE(assistant->Controller().Moving());
    station.clock.Advance(100);  // part of the way
    const Head before = HeadNow();
    assistant->OnAimingAction();
    const Head stopped = HeadNow();
    EXPECT_FALSE(stopped == before) << "the move was under way";
    EXPECT_FALSE(assistant->Controller().Active());
    EXPECT_EQ(assistant->Controller().Message(), FRAME_STOPPED_TEXT);
    station.clock.Advance(10000);
    EXPECT_TRUE(HeadNow() == stopped);
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_TRUE(HeadNow() == stopped);
    EXPECT_EQ(assistant->Controller().Rounds(), 1);
}

// A still under review: "Frame" refuses; a review that begins during a round stops it.
TEST_F(FramingClosedLoop, NothingMovesDuringAReview)
{
    Start(14, 0.5, 0.2, 0);
    station.state.window.m_ControlsHidden = 1;
    const Head start = HeadNow();
    EXPECT_FALSE(assistant->Frame());
    EXPECT_EQ(assistant->HintLine(), FRAME_UNDER_REVIEW_TEXT);
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_TRUE(HeadNow() == start);

    station.state.window.m_ControlsHidden = 0;
    ASSERT_TRUE(assistant->Frame());
    for (int i = 0; i < MAX_TICKS && !assistant->Controller().Moving(); ++i)
        Tick();
    ASSERT_TRUE(assistant->Controller().Moving());
    station.state.window.m_ControlsHidden = 1;
    Tick();
    EXPECT_FALSE(assistant->Controller().Active());
    const Head stopped = HeadNow();
    station.clock.Advance(10000);
    EXPECT_TRUE(HeadNow() == stopped);
}

// Cameras without auto positioning, and a picture without a face: "Frame" says why and nothing
// moves.
TEST_F(FramingClosedLoop, NoAutoPositioningOrNoFaceMovesNothing)
{
    struct Case {
        const char* what;
        int model;
        double x, y;
        int zoom;
        const char* message;
    };
    const Case cases[] = {
        {"PTZ Rev1", 2, 0.5, 0.2, 0, FRAME_NEEDS_AUTO_POSITIONING_TEXT},
        {"Zoom Rev 2", 26, 0.5, 0.2, 0, FRAME_NEEDS_AUTO_POSITIONING_TEXT},
        {"the wall", 14, -1.6, -1.2, 9000, "No face found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.model, c.x, c.y, c.zoom);
        const Head start = HeadNow();
        assistant->Frame();
        RunFrame();
        for (int i = 0; i < 30; ++i)
            Tick();
        EXPECT_EQ(assistant->Controller().Message(), c.message);
        EXPECT_EQ(assistant->HintLine(), c.message);
        EXPECT_EQ(assistant->Controller().Rounds(), 0);
        EXPECT_TRUE(HeadNow() == start);
        TearDown();
    }
}

// "Lock Zoom": the face is centred and its eye line brought to the band, the zoom stays, and
// the hint says what is left.
TEST_F(FramingClosedLoop, LockedZoomOnlyCentres)
{
    Start(14, 0.5, 0.25, 0);
    station.state.settings.camera.m_LockZoom = 1;
    const double field = HeadNow().field;
    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    const FramingVerdict truth = TruthVerdict();
    EXPECT_DOUBLE_EQ(HeadNow().field, field);
    EXPECT_TRUE(truth.centredOk);
    EXPECT_TRUE(truth.eyeLineOk);
    EXPECT_FALSE(truth.sizeOk);
    EXPECT_EQ(assistant->Controller().Message(), "Move closer");
}

// An analysis is in force for one second after its frame was taken, no longer. When no new
// picture gets analysed (the worker stalls, the camera sends nothing), a face framed a second
// ago is not shown as framed: the verdict has no face, "Frame" does not end "Framed", and
// "Capture When Framed" never counts down nor takes a still.
TEST_F(FramingClosedLoop, AStaleAnalysisFramesNothingAndCapturesNothing)
{
    constexpr int64_t IN_FORCE_MS = 1000;  // the promise: one second
    Start(14, 0.45, 0.2, 4300);
    ASSERT_TRUE(assistant->Frame());
    RunFrame();
    ASSERT_TRUE(assistant->Controller().Framed()) << assistant->HintLine();
    station.clock.Advance(10000);  // the message of that "Frame" is over
    Tick();
    Tick();  // judged on the frame of the tick before
    station.state.settings.framing.m_FramingOverlay = 1;
    station.state.settings.framing.m_CaptureWhenFramed = 1;
    const int64_t frameTakenAt = assistant->Worker().Latest().frameTimeMs;
    ASSERT_EQ(frameTakenAt, station.clock.NowMs());
    ASSERT_TRUE(assistant->Verdict().within);

    // From here on no new picture: at the end of the second the analysis still holds...
    station.clock.Advance(IN_FORCE_MS);
    assistant->OnPreviewFrame(nullptr);
    EXPECT_TRUE(assistant->Verdict().within);
    // ...a millisecond later it no longer does.
    station.clock.Advance(1);
    assistant->OnPreviewFrame(nullptr);
    EXPECT_FALSE(assistant->Verdict().faceFound);
    EXPECT_FALSE(assistant->Verdict().within);
    EXPECT_EQ(assistant->HintLine(), "");

    // "Frame" with the setting on, and the preview ticking on for ten seconds without a picture.
    assistant->Frame();
    int captures = 0, withinTicks = 0, countdownTicks = 0, framedLines = 0;
    for (int i = 0; i < 300; ++i) {
        station.clock.Advance(TICK_MS);
        captures += assistant->OnPreviewFrame(nullptr) ? 1 : 0;
        withinTicks += assistant->Verdict().within ? 1 : 0;
        const std::string line = assistant->HintLine();
        countdownTicks += assistant->Countdown().CountingDown() || line.find("Capture in") != std::string::npos;
        framedLines += line == FRAMED_TEXT ? 1 : 0;
    }
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(withinTicks, 0);
    EXPECT_EQ(countdownTicks, 0);
    EXPECT_EQ(framedLines, 0);
    EXPECT_FALSE(assistant->Controller().Active());
    EXPECT_FALSE(assistant->Controller().Framed());
}

// "Capture when framed": after "Frame" the still is asked for once, when the face has stayed
// within the rules for a second with the camera standing; an aiming action in the countdown
// cancels it.
TEST_F(FramingClosedLoop, CaptureWhenFramed)
{
    Start(14, 0.45, 0.2, 4300);
    station.state.settings.framing.m_CaptureWhenFramed = 1;
    ASSERT_TRUE(assistant->Frame());
    int captures = 0;
    int64_t framedAt = -1;
    int64_t capturedAt = -1;
    for (int i = 0; i < MAX_TICKS && captures == 0; ++i) {
        if (Tick()) {
            ++captures;
            capturedAt = station.clock.NowMs();
        }
        if (framedAt < 0 && !assistant->Controller().Active())
            framedAt = station.clock.NowMs();
    }
    ASSERT_EQ(captures, 1);
    EXPECT_GE(capturedAt - framedAt, FRAMED_HOLD_MS - 2 * TICK_MS);
    EXPECT_TRUE(TruthVerdict().within);
    for (int i = 0; i < 40; ++i)  // longer than the second a countdown takes
        EXPECT_FALSE(Tick()) << "asked once";

    // Again from the framed position: the countdown runs and an aiming key cancels it.
    ASSERT_TRUE(assistant->Frame());
    for (int i = 0; i < 60 && !assistant->Countdown().CountingDown(); ++i)
        Tick();
    ASSERT_TRUE(assistant->Countdown().CountingDown());
    EXPECT_EQ(assistant->HintLine().rfind("Capture in ", 0), 0u) << assistant->HintLine();
    assistant->OnAimingAction();
    for (int i = 0; i < 45; ++i)
        EXPECT_FALSE(Tick());
}

// "Capture when framed" on a camera that cannot move: "Frame" moves nothing but still arms the
// countdown, so the operator may bring the subject into the guides. Under review or with the
// camera gone it arms nothing.
TEST_F(FramingClosedLoop, CaptureWhenFramedArmsOnlyWhenTheSubjectMayStillBeFramed)
{
    struct Case {
        const char* what;
        int model;
        int review;
        int lost;
        bool armed;
    };
    const Case cases[] = {
        {"PTZ Rev1, no auto positioning", 2, 0, 0, true},
        {"PTZ Rev 3 under review", 14, 1, 0, false},
        {"PTZ Rev 3 gone", 14, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.model, 0.5, 0.2, 0);
        station.state.settings.framing.m_CaptureWhenFramed = 1;
        station.state.window.m_ControlsHidden = c.review;
        station.state.status.m_CameraLost = c.lost;
        EXPECT_FALSE(assistant->Frame());
        EXPECT_EQ(assistant->Countdown().Armed(), c.armed);
        station.state.window.m_ControlsHidden = 0;
        station.state.status.m_CameraLost = 0;
        TearDown();
    }
}

}  // namespace
