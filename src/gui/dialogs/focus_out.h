#pragma once

#include <functional>

class QWidget;

// Calls `handler` each time `control` loses the keyboard focus.
void OnFocusOut(QWidget* control, std::function<void()> handler);
