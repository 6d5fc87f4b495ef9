// The countdown of "Capture when framed" on the station's clock: the still once the face has
// stayed within the rules for a second after "Frame", never while the camera moves or the
// analyses stall, started again when the face leaves the rules, cancelled by an aiming action,
// given up after its window.
#include "framing_assistant/framed_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int TICK_MS = 33;
constexpr int ANALYSIS_DELAY_MS = 40;  // an analysis describes a frame this much older than now

// The face's course after "Frame" at time 0: from each `atMs` on, until the next entry.
struct Stretch {
    int atMs;
    bool within;
    bool cameraMoving;
    bool stalled;  // no new analyses
};

struct CountdownCase {
    const char* what;
    std::vector<Stretch> course;
    int cancelAtMs;   // -1: no aiming action
    int captureAtMs;  // the tick that asks for the still; -1: none within 25 s
};

// Ticks come every 33 ms. The still is asked for at the first tick at least a second after the
// frame that began the last run within the rules: that frame is the one of the first tick of
// the run, taken 40 ms before it (the first tick at 33 shows a frame from before "Frame").

const CountdownCase CASES[] = {
    {"within from the start", {{0, true, false, false}}, -1, 1056},
    {"framing first", {{0, false, true, false}, {900, true, false, false}}, -1, 1914},
    {"leaves the rules once",
     {{0, true, false, false}, {500, false, false, false}, {700, true, false, false}},
     -1,
     1716},
    {"moves within the rules", {{0, true, true, false}, {2000, true, false, false}}, -1, 3003},
    {"analyses stall", {{0, true, false, false}, {300, true, false, true}}, -1, -1},
    {"aiming action in the countdown", {{0, true, false, false}}, 600, -1},
    {"never within", {{0, false, false, false}}, -1, -1},
};

TEST(FramingCountdown, TakesTheStillOnceAfterASecondWithinTheRules)
{
    for (const CountdownCase& c : CASES) {
        SCOPED_TRACE(c.what);
        FramedCapture countdown;
        countdown.Arm(0);
        int64_t analysisTime = 0;
        int captureAt = -1;
        int captures = 0;
        for (int now = TICK_MS; now <= 25000; now += TICK_MS) {
            const Stretch* s = &c.course[0];
            for (const Stretch& t : c.course)
                if (now >= t.atMs)
                    s = &t;
            if (!s->stalled)
                analysisTime = now - ANALYSIS_DELAY_MS;
            if (c.cancelAtMs >= 0 && now >= c.cancelAtMs && countdown.Armed())
                countdown.Cancel();
            if (countdown.Update(now, analysisTime, s->within, s->cameraMoving)) {
                ++captures;
                captureAt = now;
            }
        }
        EXPECT_EQ(captureAt, c.captureAtMs);
        EXPECT_LE(captures, 1);
        EXPECT_FALSE(countdown.Armed());
    }
}

TEST(FramingCountdown, TextAndWindow)
{
    FramedCapture countdown;
    EXPECT_EQ(countdown.CountdownText(0), "");
    countdown.Arm(1000);
    EXPECT_FALSE(countdown.Update(1040, 900, true, false)) << "a frame from before Frame does not count";
    EXPECT_FALSE(countdown.CountingDown());
    EXPECT_FALSE(countdown.Update(1100, 1060, true, false));
    EXPECT_TRUE(countdown.CountingDown());
    EXPECT_EQ(countdown.CountdownText(1100), "Capture in 1.0 s");
    EXPECT_EQ(countdown.CountdownText(1600), "Capture in 0.5 s");
    EXPECT_EQ(countdown.CountdownText(2059), "Capture in 0.1 s");
    EXPECT_EQ(countdown.RemainingMs(2059), 1);

    // Out of the rules all the time: the window runs out and says so.
    countdown.Arm(0);
    for (int now = 0; now <= FRAMED_CAPTURE_WINDOW_MS + 100; now += TICK_MS)
        EXPECT_FALSE(countdown.Update(now, now - ANALYSIS_DELAY_MS, false, false));
    EXPECT_FALSE(countdown.Armed());
    EXPECT_EQ(countdown.Message(), FRAMED_CAPTURE_EXPIRED_TEXT);
    countdown.Arm(30000);
    EXPECT_EQ(countdown.Message(), "");
}

}  // namespace
