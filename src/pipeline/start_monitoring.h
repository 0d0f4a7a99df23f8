#pragma once

// The start button's command and the start-up call: starts the timers and one watcher per
// monitored folder, once per run.
void StartMonitoring();

// The board id of the last monitored folder read by StartMonitoring; manual items take it.
int LastFolderBoardId();

// Stops every watcher at once (exit): sets g_stopWatching and wakes their waits.
void StopMonitoring();

// Stops the watchers and forgets that monitoring was started, so that a test can start it again.
void ResetMonitoring();
