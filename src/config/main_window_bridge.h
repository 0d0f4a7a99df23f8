#pragma once

#include "data/field_pair.h"

#include <QString>

// What workers and the core ask of the main window. The window program implements it with
// synchronous calls into the UI thread; headless mode implements it without a window. The message
// numbers of the window program are kept as names.
inline constexpr int WM_TRAY_NOTIFY = 1224;
inline constexpr int WM_TORRENT_MADE = 1234;
inline constexpr int WM_SEED_PATH = 1244;
inline constexpr int WM_UPDATE_POSTLOG = 1254;

class MainWindowBridge {
public:
    virtual ~MainWindowBridge() = default;
    // Monitoring has started: timer 1 (100 ms, progress) and timer 2 (5 min, automatic pass) run,
    // and the start button says so.
    virtual void StartTimers() = 0;
    // WM_TORRENT_MADE: one more torrent made (blocks until handled).
    virtual void TorrentMade() = 0;
    // WM_UPDATE_POSTLOG: SaveRecord on PostLog run on the UI thread (blocks until done).
    virtual int UpdatePostLog(const FieldPairList& values, const FieldPairList& keys) = 0;
};
