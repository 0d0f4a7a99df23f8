#pragma once

#include <chrono>
#include <functional>

// The time the console measures idle sessions and login failures by; tests move it by hand.
using ConsoleClock = std::function<std::chrono::steady_clock::time_point()>;

inline ConsoleClock SteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}
