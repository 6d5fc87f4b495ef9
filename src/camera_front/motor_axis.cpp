// Motor motion over time.
#include "camera_front/motor_axis.h"

#include <algorithm>
#include <cmath>

double MotorAxis::At(int64_t nowMs) const
{
    // A time before startMs counts as no time elapsed.
    const double seconds = nowMs > startMs ? static_cast<double>(nowMs - startMs) / 1000.0 : 0.0;
    double p = origin;
    if (seeking) {
        const double travel = std::fabs(speed) * seconds;
        // Snapping once the remaining distance is within travel prevents overshoot: from 0 to 10
        // at speed 4, 2 s gives 8 and 3 s gives 10.
        p = std::fabs(target - origin) <= travel ? target : origin + (target > origin ? travel : -travel);
    } else {
        p = origin + speed * seconds;
    }
    return std::clamp(p, low, high);
}

void MotorAxis::Run(int64_t nowMs, double unitsPerSecond)
{
    // Must come first: At still needs the old start, speed and target to find where the axis is
    // now.
    origin = At(nowMs);
    startMs = nowMs;
    speed = unitsPerSecond;
    seeking = false;
}

void MotorAxis::Seek(int64_t nowMs, double position, double unitsPerSecond)
{
    origin = At(nowMs);
    startMs = nowMs;
    speed = unitsPerSecond;
    seeking = true;
    target = std::clamp(position, low, high);
}

void MotorAxis::Stop(int64_t nowMs)
{
    Run(nowMs, 0.0);
}

void MotorAxis::Jump(int64_t nowMs, double delta)
{
    origin = std::clamp(At(nowMs) + delta, low, high);
    startMs = nowMs;
}
