#include "pipeline/make_file_to_torrent.h"

#include "support/log_writer.h"

// Placeholder until the processing worker lands.
void MakeFile2Torrent(const QString& path) { LogLine(QStringLiteral("MakeFile2Torrent(1):%1").arg(path)); }

void WaitForWorkers() {}
