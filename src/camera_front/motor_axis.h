// One motor axis of a camera head, as a pure function of the time since its last command: the
// virtual camera's simulated head moves by it, and the V4L2 camera tracks its motors with it.
#pragma once

#include <cstdint>

// One motor axis: from `startMs` it runs freely at `speed` units per second, or drives toward
// `target` at |speed|, and never leaves [low, high].
struct MotorAxis {
    double origin = 0.0;  // position at startMs
    int64_t startMs = 0;
    double speed = 0.0;
    bool seeking = false;
    double target = 0.0;
    double low = 0.0;
    double high = 0.0;

    double At(int64_t nowMs) const;
    void Run(int64_t nowMs, double unitsPerSecond);
    void Seek(int64_t nowMs, double position, double unitsPerSecond);
    void Stop(int64_t nowMs);
    // An instant move by `delta`; a running motion goes on from the new position.
    void Jump(int64_t nowMs, double delta);
};
