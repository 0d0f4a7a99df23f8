#pragma once

#include <QString>

#include <cstdint>
#include <system_error>

// A worker whose disk fills while it places its release must not make a torrent of the part that
// fitted. The copy, move and extraction steps note a full disk here, on the worker's own thread;
// the worker takes the note once its release is placed.

// Bytes the file system holding `path` (an existing file or folder) still gives to this user; -1
// when it cannot be asked.
std::int64_t FreeBytes(const QString& path);

// Whether a write into `folder` that failed with `error` failed for lack of space: the error says
// so, or it is an input/output error and the disk is as good as full now (the standard library
// reports a file copy cut short by a full disk as an input/output error).
bool IsOutOfSpace(const std::error_code& error, const QString& folder);

void NoteOutOfSpace();
// Notes the failure when IsOutOfSpace; returns whether it did.
bool NoteIfOutOfSpace(const std::error_code& error, const QString& folder);
// Whether a full disk was noted on this thread since the last call; clears the note.
bool TakeOutOfSpace();
