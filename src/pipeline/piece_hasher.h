#pragma once

#include "pipeline/content_files.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stop_token>

// Hashes the pieces of the files laid end to end, `pieceSize` bytes each (the last one shorter),
// with SHA-1 on `threadCount` threads of its own that take pieces in turn, each reading its piece
// in small slices, so memory stays a few slices per thread whatever the size of the content.
// Returns 1 with the 20-byte hashes of all pieces concatenated in `hashes`, or 0 with `error` when
// a file cannot be opened or read, is no longer the file that was listed, or ends early, or when
// a stop is requested (error "stopped").
int HashPieces(const std::vector<ContentFile>& files, int pieceSize, QByteArray& hashes,
               QString& error, int threadCount = 2, std::stop_token stop = {},
               const std::function<void(int percent)>& progress = {});
