/*
 * Normalise folds any nonzero switch to 1, so a stored 5 or -1 reads as on; the promotion tag is
 * copied in and out only under tagLock_.
 */
#include "config/options.h"

namespace {
void Normalise(std::atomic<int>& option) { option = option.load() != 0 ? 1 : 0; }
}  // namespace

QString Options::PromoTag() const {
    std::lock_guard lock(tagLock_);
    return promoTag_;
}

void Options::SetPromoTag(const QString& tag) {
    std::lock_guard lock(tagLock_);
    promoTag_ = tag;
}

void Options::NormaliseToggles() {
    Normalise(autoPublish);
    Normalise(autoStart);
    Normalise(ftpCheck);
    Normalise(privateTorrent);
}
