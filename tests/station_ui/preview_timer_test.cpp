// The preview pump's timer in a real event loop: it fires once per start, not before its time,
// not after a stop; a start while armed starts the wait again; a zero delay fires at the next
// turn of the loop.
#include "station_ui/preview_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Real time the tests wait at most for a firing that must come.
constexpr int FIRE_TIMEOUT_MS = 5000;

TEST(PreviewTimer, FiresOnceAfterItsDelay)
{
    int fired = 0;
    PreviewTimer timer([&fired] { ++fired; });
    QElapsedTimer elapsed;
    elapsed.start();
    timer.Start(30);
    EXPECT_TRUE(timer.IsActive());
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired > 0; }, FIRE_TIMEOUT_MS));
    EXPECT_GE(elapsed.elapsed(), 30);
    EXPECT_FALSE(timer.IsActive());
    QTest::qWait(100);  // a single shot: nothing more comes
    EXPECT_EQ(fired, 1);
}

TEST(PreviewTimer, StopAndRestart)
{
    int fired = 0;
    PreviewTimer timer([&fired] { ++fired; });
    timer.Start(20);
    timer.Stop();
    EXPECT_FALSE(timer.IsActive());
    QTest::qWait(100);
    EXPECT_EQ(fired, 0);

    // Stopped after it expired but before the loop delivered it: still nothing.
    timer.Start(0);
    QThread::msleep(20);
    timer.Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);

    // A start while armed waits again from then.
    QElapsedTimer elapsed;
    elapsed.start();
    timer.Start(200);
    QTest::qWait(50);
    timer.Start(200);
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired > 0; }, FIRE_TIMEOUT_MS));
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_EQ(fired, 1);
}

TEST(PreviewTimer, ZeroDelayFiresAtTheNextTurnOfTheLoop)
{
    int fired = 0;
    PreviewTimer timer([&fired] { ++fired; });
    timer.Start(0);
    EXPECT_EQ(fired, 0);  // never from inside Start
    EXPECT_TRUE(QTest::qWaitFor([&fired] { return fired > 0; }, FIRE_TIMEOUT_MS));
    EXPECT_EQ(fired, 1);
}

}  // namespace
