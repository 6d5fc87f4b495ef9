// Protocol pauses on the virtual clock (what the command-timing tests see) and the real clock's
// wait filler (the work that runs instead of a plain sleep on the thread that set it).
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ProtocolPause, SleepsWhatIsLeftOfItOnTheVirtualClock)
{
    struct Case {
        int pauseMs;
        int workMs;
        std::vector<int> sleeps;
    };
    const Case cases[] = {
        {500, 0, {500}},  // nothing done meanwhile: one wait of the whole pause
        {500, 120, {380}}, {500, 500, {}}, {500, 650, {}}, {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pauseMs << " ms pause, " << c.workMs << " ms of work");
        VirtualClock clock;
        SetClock(&clock);
        ProtocolPause pause(c.pauseMs);
        clock.Advance(c.workMs);
        pause.Finish();
        pause.Finish();
        EXPECT_EQ(clock.Sleeps(), c.sleeps);
        SetClock(nullptr);
    }
}

TEST(WaitFiller, FillsTheRealClocksWaitsOnItsThreadAndTheWaitStillLastsItsTime)
{
    RealClock clock;
    std::vector<int64_t> deadlines;
    std::vector<int64_t> calledAt;
    {
        const WaitFillerScope fill([&](int64_t deadlineUs) {
            deadlines.push_back(deadlineUs);
            calledAt.push_back(clock.NowUs());
            clock.SleepMs(2);  // a wait inside the filler is a plain sleep, not filled again
        });
        const int64_t before = clock.NowUs();
        clock.SleepMs(30);
        const int64_t after = clock.NowUs();
        ASSERT_EQ(deadlines.size(), 1u);
        EXPECT_GE(deadlines[0], before + 30000);
        EXPECT_LE(deadlines[0], calledAt[0] + 30000);
        EXPECT_GE(after, deadlines[0]);  // the clock slept what the filler left

        std::thread other([&clock] { clock.SleepMs(1); });  // another thread sleeps plainly
        other.join();
        clock.SleepMs(0);  // nothing to fill
        EXPECT_EQ(deadlines.size(), 1u);
    }
    clock.SleepMs(1);  // the scope ended
    EXPECT_EQ(deadlines.size(), 1u);
}

}  // namespace
