// The one clock every wait of the station goes through. The real clock blocks the calling
// thread (the station's design sleeps on the user-interface thread between camera commands);
// the virtual clock advances at once and records each wait, so tests can check the timing of a
// command sequence without waiting, and the virtual camera reads the same time. Every SleepMs
// counts as a protocol wait in the timing trace (platform/timing_trace.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/timing_trace.h"

class Clock {
public:
    virtual ~Clock() = default;
    // Blocks for `ms` milliseconds (a negative value counts as 0).
    virtual void SleepMs(int ms) = 0;
    // Blocks for `us` microseconds; where the clock counts whole milliseconds, rounded up.
    virtual void SleepUs(int64_t us) { SleepMs(static_cast<int>((us + 999) / 1000)); }
    // Milliseconds since an arbitrary start; never decreases.
    virtual int64_t NowMs() const = 0;
    // The same time in microseconds.
    virtual int64_t NowUs() const { return NowMs() * 1000; }
};

// Wall-clock time, steady.
class RealClock : public Clock {
public:
    void SleepMs(int ms) override;
    void SleepUs(int64_t us) override;
    int64_t NowMs() const override;
    int64_t NowUs() const override;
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

// A pause the camera protocol requires (at least `ms` from its start) that the caller fills with
// other work before Finish waits whatever is left on the process-wide clock. On the virtual
// clock no time passes during the work, so Finish records the whole pause as one wait. In the
// timing trace the pause counts as a protocol wait (the work inside it is hidden by it).
class ProtocolPause {
public:
    explicit ProtocolPause(int ms);
    // Waits the rest of the pause; once.
    void Finish();

private:
    int64_t m_EndUs;
    bool m_Finished = false;
    TimingPause m_Trace;
};

// Work that fills the real clock's waits on the calling thread instead of a plain sleep (the
// station's window keeps painting during the camera's start-up waits): `fill(deadlineUs)` is
// called with the wait's end on the real clock (NowUs) and should return by then; the clock
// sleeps whatever is left. Waits inside `fill` are plain sleeps. An empty function ends it; the
// virtual clock never calls it.
void SetWaitFiller(std::function<void(int64_t deadlineUs)> fill);

// Sets a wait filler for its lifetime.
class WaitFillerScope {
public:
    explicit WaitFillerScope(std::function<void(int64_t deadlineUs)> fill) { SetWaitFiller(std::move(fill)); }
    ~WaitFillerScope() { SetWaitFiller({}); }
    WaitFillerScope(const WaitFillerScope&) = delete;
    WaitFillerScope& operator=(const WaitFillerScope&) = delete;
};
