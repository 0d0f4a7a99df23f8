/*
 * Only logs the content path D and the .torrent path T; all other arguments are ignored, and
 * nothing is written or published.
 */
#include "pipeline/create_seed_and_magnet_uri.h"

#include "support/log_writer.h"

// Placeholder until torrent building lands.
void CreateSeedAndMagnetUri(const QString& D, const QStringList&, const QList<DhtNode>&,
                            const QString& T, const QString&, QString&, int, int) {
    LogLine(QStringLiteral("CreateSeedAndMagnetUri:%1 : %2").arg(D, T));
}
