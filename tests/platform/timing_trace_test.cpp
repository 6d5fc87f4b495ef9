// The timing trace on the virtual clock: time in Clock::SleepMs counts as protocol waits, time
// inside a camera scope (a sleep in it included) as camera time, the rest as the station's own
// work; a protocol pause hides the work done inside it; waits on other threads do not count;
// each mark is in the file as soon as it is made.
#include "platform/timing_trace.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "temp_folder.h"

namespace {

class TimingTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        ASSERT_TRUE(StartTimingTrace(Path(), [this] { return clock.NowMs() * 1000; }));
    }
    void TearDown() override
    {
        StopTimingTrace();
        SetClock(nullptr);
    }
    std::string Path() const { return folder / "trace.tsv"; }

    TempFolder folder;
    VirtualClock clock;
};

TEST_F(TimingTraceTest, WaitsAndCameraTimeAreSplitFromOwnWork)
{
    clock.Advance(1000);
    TimingMark("start");
    clock.Advance(7);         // own work
    GetClock().SleepMs(500);  // a protocol wait
    {
        const TimingWaitScope camera(TimingWait::Camera);
        clock.Advance(30);       // the camera making a frame
        GetClock().SleepMs(10);  // a camera pacing its frames: camera time, not a protocol wait
    }
    clock.Advance(3);  // own work
    GetClock().SleepMs(0);
    TimingMark("end");

    // Read while the trace is still on: every mark is written at once.
    const std::vector<TimingMarkRecord> marks = ReadTimingTrace(Path());
    ASSERT_EQ(marks.size(), 2u);
    const TimingMarkRecord* start = FindTimingMark(marks, "start");
    const TimingMarkRecord* end = FindTimingMark(marks, "end");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(start->timeUs, 1000 * 1000);
    const TimingSplit split = TimingBetween(*start, *end);
    EXPECT_EQ(split.totalUs, 550 * 1000);
    EXPECT_EQ(split.protocolUs, 500 * 1000);
    EXPECT_EQ(split.cameraUs, 40 * 1000);
    EXPECT_EQ(split.OwnUs(), 10 * 1000);
}

TEST_F(TimingTraceTest, WaitsOfOtherThreadsDoNotCount)
{
    TimingMark("start");
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    std::thread other([&] {
        const TimingWaitScope wait(TimingWait::Protocol);
        std::unique_lock<std::mutex> lock(mutex);
        step = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return step == 2; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
        clock.Advance(20);  // while the other thread's wait is open
        step = 2;
        changed.notify_all();
    }
    other.join();
    TimingMark("end");
    const std::vector<TimingMarkRecord> marks = ReadTimingTrace(Path());
    ASSERT_EQ(marks.size(), 2u);
    const TimingSplit split = TimingBetween(marks[0], marks[1]);
    EXPECT_EQ(split.protocolUs, 0);
    EXPECT_EQ(split.OwnUs(), 20 * 1000);
}

// A protocol pause filled with other work: the pause's length counts as a protocol wait, the work
// inside it is hidden, only the work that outlasts it is own; waits inside it are not counted twice.
TEST_F(TimingTraceTest, WorkInsideAProtocolPauseIsHiddenUpToThePausesLength)
{
    struct Case {
        const char* what;
        int workMs;         // own work inside the pause
        int innerSleepMs;   // a protocol wait inside it
        int innerCameraMs;  // camera time inside it
        int64_t totalMs, protocolMs, cameraMs, ownMs;
    };
    const Case cases[] = {
        {"work within the pause", 120, 0, 0, 500, 500, 0, 0},
        {"work outlasting the pause", 650, 0, 0, 650, 500, 0, 150},
        {"a wait inside the pause", 50, 100, 0, 500, 500, 0, 0},
        {"camera time inside the pause", 60, 0, 40, 500, 460, 40, 0},
        {"waits longer than the pause", 30, 400, 200, 630, 400, 200, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimingMark("before");
        ProtocolPause pause(500);
        clock.Advance(c.workMs);
        if (c.innerSleepMs > 0)
            GetClock().SleepMs(c.innerSleepMs);
        if (c.innerCameraMs > 0) {
            const TimingWaitScope camera(TimingWait::Camera);
            clock.Advance(c.innerCameraMs);
        }
        pause.Finish();
        pause.Finish();  // once only
        TimingMark("after");
        const std::vector<TimingMarkRecord> marks = ReadTimingTrace(Path());
        ASSERT_GE(marks.size(), 2u);
        const TimingSplit split = TimingBetween(marks[marks.size() - 2], marks.back());
        EXPECT_EQ(split.totalUs, c.totalMs * 1000);
        EXPECT_EQ(split.protocolUs, c.protocolMs * 1000);
        EXPECT_EQ(split.cameraUs, c.cameraMs * 1000);
        EXPECT_EQ(split.OwnUs(), c.ownMs * 1000);
    }
}

TEST(TimingTraceFile, LinesThatAreNotWholeMarksAreSkipped)
{
    TempFolder folder;
    std::ofstream(folder / "trace.tsv") << "mark\tfirst\t10\t2\t3\t7\n"
                                           "something else\n"
                                           "mark\tcut short\t10\n"
                                           "mark\tnot a number\tx\t1\t1\n"
                                           "mark\tsecond\t20\t4\t5\n";
    const std::vector<TimingMarkRecord> marks = ReadTimingTrace(folder / "trace.tsv");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].name, "first");
    EXPECT_EQ(marks[1].name, "second");
    EXPECT_EQ(marks[0].cpuUs, 7);
    EXPECT_EQ(marks[1].cameraUs, 5);
    EXPECT_EQ(marks[1].cpuUs, 0);  // a file without processor times
    EXPECT_TRUE(ReadTimingTrace(folder / "missing.tsv").empty());
}

}  // namespace
