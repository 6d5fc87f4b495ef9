// Waiting for a condition with a bound, checking it every few milliseconds.
#pragma once

#include <chrono>
#include <thread>

// Checks `done` every `stepMs` until it holds or `timeoutMs` has passed; whether it held.
template <typename Done> bool PollUntil(int timeoutMs, int stepMs, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}
