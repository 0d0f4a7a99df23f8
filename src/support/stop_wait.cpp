#include "support/stop_wait.h"

#include <condition_variable>
#include <mutex>

bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds duration) {
    if (stop.stop_requested()) return false;
    if (duration <= std::chrono::milliseconds::zero()) return true;
    // A wait of its own: a condition variable with a stop token wakes as soon as the stop is
    // requested, whichever thread requests it.
    std::mutex lock;
    std::condition_variable_any woken;
    std::unique_lock hold(lock);
    woken.wait_for(hold, stop, duration, [] { return false; });
    return !stop.stop_requested();
}
