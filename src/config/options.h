#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// The operator's option switches (table config). The window and the web console change them
// while workers read them, so each is an atomic; the promotion tag is a text under its own lock.
class Options {
public:
    std::atomic<int> autoStart{0};
    std::atomic<int> autoPublish{0};
    std::atomic<int> ftpCheck{0};
    std::atomic<int> privateTorrent{0};
    std::atomic<int> publishInterval{0};  // seconds between two sites

    QString PromoTag() const;
    void SetPromoTag(const QString& tag);

    // The four on/off switches become exactly 0 or 1 (any stored value other than 0 is on).
    void NormaliseToggles();

private:
    mutable std::mutex tagLock_;
    QString promoTag_;
};
