#pragma once

// A seeding client that Tesspar talks to: it is handed each published release and later asked
// whether it seeds it. Every call gives a plain result and never throws.

#include "publish/torrent_info_hash.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stop_token>

struct AddResult {
    enum class Status {
        kAdded,          // the client took the torrent
        kAlreadyThere,   // the client had it already: as good as added
        kAccessDenied,   // wrong user or password, or the client refuses this address
        kUnreachable,    // no answer: not running, wrong address, timed out
        kRejected,       // the client answered but did not take the torrent
        kBadTorrent,     // the .torrent cannot be read, is no torrent, or names other content
        kProtocolError,  // an answer this client should not give (another program on that port?)
        kStopped,        // the stop token ended the call
        kUnsupported,    // a client that cannot be called (nothing was done)
    };
    Status status = Status::kRejected;
    QString message;
    QByteArray infoHashV1Hex;  // of the torrent, in lower case; empty when it could not be read

    bool Added() const { return status == Status::kAdded || status == Status::kAlreadyThere; }
};

struct ConfirmResult {
    enum class Status {
        kConfirmed,  // the client checks or seeds the release with all of its data
        kNotYet,     // the client has the torrent, but not (yet) complete or seeding
        kNotFound,   // the client does not have the torrent (yet)
        kAccessDenied,
        kUnreachable,
        kProtocolError,
        kStopped,
        kUnsupported,  // this client cannot be asked (the command kind)
        kTimedOut,     // ConfirmUntilSeeding only: never confirmed within its time
    };
    Status status = Status::kNotFound;
    QString message;
    QString state;        // the client's own word for the torrent's state ("seeding", "stalledUP")
    double progress = 0;  // 0 to 1, as the client reports it

    bool Confirmed() const { return status == Status::kConfirmed; }
};

class SeedingClient {
public:
    virtual ~SeedingClient() = default;

    // Hands the release to the client: `torrentPath` is its .torrent and `contentPath` the file or
    // folder it describes. The client saves to (and so seeds from) the folder holding the content
    // (SeedingSaveFolder), where it finds the data complete, so nothing is copied or downloaded
    // again.
    virtual AddResult Add(const QString& torrentPath, const QString& contentPath,
                          std::stop_token stop) = 0;

    // Asks once whether the client checks or seeds the torrent of that v1 info-hash (40 hex
    // digits) with all of its data.
    virtual ConfirmResult Confirm(const QByteArray& infoHashV1Hex, std::stop_token stop) = 0;
};

// The folder that holds the content: "/up/Film/" and "/up/Film" both give "/up".
QString SeedingSaveFolder(const QString& contentPath);

// A short English name of a status, for messages and log lines.
QString AddStatusName(AddResult::Status status);
QString ConfirmStatusName(ConfirmResult::Status status);

// Why a release cannot be handed to a client, or nothing when it can: the torrent must have been
// read, and the content must lie at `contentPath` under the torrent's own name, or the client
// would download it again into a new folder.
std::optional<AddResult> ReleaseProblem(const TorrentIdentity& identity,
                                        const QString& contentPath);
