#include "pipeline/torrent_facts.h"

// Placeholders until torrent building lands.
int LoadTorrentFacts(const QString&, TorrentFacts&) { return 0; }

QString MakeMagnetUri(const QByteArray&, const QString&, const QString&) { return QString(); }
