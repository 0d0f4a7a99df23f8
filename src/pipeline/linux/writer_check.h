#pragma once

#include <QString>

// Whether the program that wrote an uploaded file is done with it. On Linux a write lease can only
// be taken while no other process has the file open; where leases are not available to us (a file
// of another user, a file system without leases) /proc is searched for a process that still has
// the file open for writing.

// Opens `path` and probes it. Returns the descriptor number used (already closed again) when no
// writer holds the file, -1 when it cannot be opened or is still held; `error` receives the errno
// code of the failure, 0 on success. `certain` is false when no lease could be had and some
// process could not be looked into (another user's, such as an FTP server's): "no writer" then
// only means that none was seen.
int ProbeFileWriter(const QString& path, int& error);
int ProbeFileWriter(const QString& path, int& error, bool& certain);

// Whether a process has `path` open for writing, from /proc/*/fd and fdinfo. `ownFd`, a
// descriptor of this process, is left out. Processes whose descriptors we may not read are not
// seen; `complete` (when given) tells whether every process could be read.
bool ProcHasWriter(const QString& path, int ownFd = -1, bool* complete = nullptr);
