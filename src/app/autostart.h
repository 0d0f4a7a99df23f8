#pragma once

#include <QString>

// The desktop's autostart entry AutoMakeTorrent.desktop, which starts the program when the user
// logs in. It follows the "run at system start" option, but only at a normal exit.

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that variable is not set.
QString AutostartFolder();

// The Exec= value: the program's full path, and --home with the program folder when that is not
// the executable's own folder (else the autostarted copy would open another database). Arguments
// are quoted as desktop entries require.
QString AutostartCommand(const QString& programPath, const QString& programFolder);

// Writes the entry (replacing an older one); 1 on success, 0 when the folder cannot be written.
int WriteAutostartEntry(const QString& folder, const QString& programPath,
                        const QString& programFolder);
// Removes the entry; 1 when it is gone afterwards.
int RemoveAutostartEntry(const QString& folder);

// At exit: writes the entry when autoStart is 1, removes it otherwise. Failures change nothing
// and are not reported, like an unwritable registry key.
void UpdateAutostartEntry(int autoStart, const QString& folder = AutostartFolder());
