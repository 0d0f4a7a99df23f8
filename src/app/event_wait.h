#pragma once

#include <functional>

// Waits until `done` is true, handling the UI thread's events meanwhile, so that threads waiting
// for a call on the UI thread (a message box they asked for) can finish.
void WaitProcessingEvents(const std::function<bool()>& done);
