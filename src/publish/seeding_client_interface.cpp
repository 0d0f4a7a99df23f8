/*
 * Helpers shared by the seeding clients: the folder a client saves into, short status names for
 * messages, and the check a release must pass before it is handed to a client.
 */
#include "publish/seeding_client_interface.h"

#include "support/paths.h"

#include <QFileInfo>

QString SeedingSaveFolder(const QString& contentPath) {
    // Trailing separators go first; otherwise "/up/Film/" would have an empty file name and
    // absolutePath would give "/up/Film" instead of "/up".
    return QFileInfo(TrimTrailingSeparators(contentPath)).absolutePath();
}

QString AddStatusName(AddResult::Status status) {
    using S = AddResult::Status;
    switch (status) {
        case S::kAdded:
            return QStringLiteral("added");
        case S::kAlreadyThere:
            return QStringLiteral("already there");
        case S::kAccessDenied:
            return QStringLiteral("access denied");
        case S::kUnreachable:
            return QStringLiteral("unreachable");
        case S::kRejected:
            return QStringLiteral("rejected");
        case S::kBadTorrent:
            return QStringLiteral("bad torrent");
        case S::kProtocolError:
            return QStringLiteral("unexpected answer");
        case S::kStopped:
            return QStringLiteral("stopped");
        case S::kUnsupported:
            return QStringLiteral("unsupported");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("unknown");
}

QString ConfirmStatusName(ConfirmResult::Status status) {
    using S = ConfirmResult::Status;
    switch (status) {
        case S::kConfirmed:
            return QStringLiteral("confirmed");
        case S::kNotYet:
            return QStringLiteral("not seeding yet");
        case S::kNotFound:
            return QStringLiteral("not found");
        case S::kAccessDenied:
            return QStringLiteral("access denied");
        case S::kUnreachable:
            return QStringLiteral("unreachable");
        case S::kProtocolError:
            return QStringLiteral("unexpected answer");
        case S::kStopped:
            return QStringLiteral("stopped");
        case S::kUnsupported:
            return QStringLiteral("unsupported");
        case S::kTimedOut:
            return QStringLiteral("timed out");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("unknown");
}

std::optional<AddResult> ReleaseProblem(const TorrentIdentity& identity,
                                        const QString& contentPath) {
    // Every problem is reported as kBadTorrent, carrying whatever info-hash the identity holds.
    AddResult problem;
    problem.status = AddResult::Status::kBadTorrent;
    problem.infoHashV1Hex = identity.infoHashV1Hex;
    // The checks run in this order (torrent read, content present, name matching) and the first
    // one that fails is the one reported.
    if (identity.status != 1) {
        problem.message = identity.message;
        return problem;
    }
    const QFileInfo content(TrimTrailingSeparators(contentPath));
    if (!content.exists()) {
        problem.message = QStringLiteral("the content %1 is not there").arg(content.filePath());
        return problem;
    }
    // The comparison is exact and case-sensitive: a torrent naming "Film" with content at
    // "/up/film" fails, since the client would look in "/up/Film".
    if (content.fileName() != identity.name) {
        problem.message =
            QStringLiteral("the torrent names its content \"%1\" but the content is %2")
                .arg(identity.name, content.filePath());
        return problem;
    }
    return std::nullopt;
}
