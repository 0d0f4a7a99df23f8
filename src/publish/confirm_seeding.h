#pragma once

#include "publish/seeding_client_interface.h"

#include <chrono>
#include <stop_token>

inline constexpr std::chrono::milliseconds kDefaultConfirmPoll{5000};

// Asks `client` every `pollInterval` until it checks or seeds the torrent with all of its data
// (kConfirmed), for at most `confirmTime`. A client that refuses the login, cannot be asked, or a
// stop request ends the asking at once with that result; a client that does not answer, answers
// strangely (restarting, behind a proxy that fails) or does not list the torrent yet is asked
// again. After the time the result is kTimedOut, with the last
// answer's state and message. A confirmTime of 0 asks once.
ConfirmResult ConfirmUntilSeeding(SeedingClient& client, const QByteArray& infoHashV1Hex,
                                  std::chrono::milliseconds confirmTime,
                                  std::chrono::milliseconds pollInterval, std::stop_token stop);
