#pragma once

#include "config/main_window_bridge.h"

#include <atomic>

// The main window as the workers see it: counts what it is asked.
class FakeMainWindow : public MainWindowBridge {
public:
    void StartTimers() override { ++timersStarted; }
    void TorrentMade() override { ++torrentsMade; }
    int UpdatePostLog(const FieldPairList&, const FieldPairList&) override { return 1; }

    std::atomic<int> timersStarted{0};
    std::atomic<int> torrentsMade{0};
};
