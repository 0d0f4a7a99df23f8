#pragma once

#include <chrono>
#include <stop_token>

// Sleeps for `duration`, or less when a stop is requested through `stop`; true when the whole
// duration passed, false when the stop ended the wait (also when it was requested before).
bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds duration);
