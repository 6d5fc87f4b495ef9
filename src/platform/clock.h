// The one clock every wait of the station goes through. The real clock blocks the calling
// thread (the station's design sleeps on the user-interface thread between camera commands);
// the virtual clock advances at once and records each wait, so tests can check the timing of a
// command sequence without waiting, and the virtual camera reads the same time. Every SleepMs
// counts as a protocol wait in the timing trace (platform/timing_trace.h).
#pragma once

#include <cstdint>
#include <vector>

class Clock {
public:
    virtual ~Clock() = default;
    // Blocks for `ms` milliseconds (a negative value counts as 0).
    virtual void SleepMs(int ms) = 0;
    // Milliseconds since an arbitrary start; never decreases.
    virtual int64_t NowMs() const = 0;
};

// Wall-clock time, steady.
class RealClock : public Clock {
public:
    void SleepMs(int ms) override;
    int64_t NowMs() const override;
};

// Time that moves only when someone sleeps or advances it. Not thread-safe: one thread.
class VirtualClock : public Clock {
public:
    void SleepMs(int ms) override;
    int64_t NowMs() const override { return m_Now; }
    // Moves time forward without recording a wait (time that passes outside the code under test).
    void Advance(int64_t ms) { m_Now += ms < 0 ? 0 : ms; }
    // Every SleepMs in order, in milliseconds.
    const std::vector<int>& Sleeps() const { return m_Sleeps; }
    void ClearSleeps() { m_Sleeps.clear(); }

private:
    int64_t m_Now = 0;
    std::vector<int> m_Sleeps;
};

// The process-wide clock: a RealClock until SetClock installs another (tests install a
// VirtualClock). The clock must outlive its use; SetClock(nullptr) restores the real clock.
Clock& GetClock();
void SetClock(Clock* clock);
