/*
 * Hands published releases to a seeding client and confirms them from one background thread.
 * HandOff either starts a command client at once or records a work-queue row and queues it.
 * RetryPending re-queues every row still at the seeding stage. Run drains the queue, calls Confirm
 * for each item and deletes its row only on success. The queue, the in-flight ids and the notified
 * releases share lock_, and Stop, which the destructor also runs, requests the stop and joins the
 * thread.
 */
#include "app/seeding_confirmations.h"

#include "data/work_queue_table.h"
#include "publish/confirm_seeding.h"
#include "publish/seeding_client.h"
#include "publish/seeding_client_config.h"
#include "publish/seeding_client_factory.h"
#include "support/log_writer.h"

namespace {
// The work queue's stage of a hand-off waiting for its confirmation.
const QString kSeedingStage = QStringLiteral("3");
}  // namespace

// thread_ is declared last, so every member Run uses exists before the thread starts.
SeedingConfirmations::SeedingConfirmations(Notifier* notifier, Timing timing)
    : notifier_(notifier), timing_(timing), thread_([this](std::stop_token stop) { Run(stop); }) {}

SeedingConfirmations::~SeedingConfirmations() { Stop(); }

void SeedingConfirmations::HandOff(const QString& contentPath, const QString& torrentPath) {
    const SeedingClientConfig config = ReadSeedingClientConfig();
    // Any status but 1 ends the hand-off; only the first line of the message is logged, and
    // nothing is recorded or queued.
    if (config.status != 1) {
        LogLine(QStringLiteral("启动ut失败：") + config.message.section(QLatin1Char('\n'), 0, 0));
        return;
    }
    if (config.kind == SeedingClientKind::kCommand) {
        StartSeedingClient(contentPath, torrentPath);
        return;
    }
    // The row is written before queuing, so the hand-off survives a crash or restart until Run
    // deletes it.
    Pending pending{0, contentPath, torrentPath};
    pending.id = InsertWorkQueueRow({{QStringLiteral("item_path"), contentPath},
                                     {QStringLiteral("release_dir"), contentPath},
                                     {QStringLiteral("torrent_path"), torrentPath},
                                     {QStringLiteral("stage"), kSeedingStage}});
    Queue(pending);
}

void SeedingConfirmations::RetryPending() {
    for (const auto& [id, cells] : SelectWorkQueueRows()) {
        if (cells.value(QStringLiteral("stage")) != kSeedingStage) continue;
        Queue({id, cells.value(QStringLiteral("release_dir")), cells.value(QStringLiteral("torrent_path"))});
    }
}

void SeedingConfirmations::Queue(Pending pending) {
    {
        std::lock_guard lock(lock_);
        // An id already queued or in work is skipped, so repeated passes never stack duplicates;
        // id 0 is never deduplicated.
        if (pending.id != 0 && queued_.contains(pending.id)) return;
        if (pending.id != 0) queued_.append(pending.id);
        queue_.push_back(std::move(pending));
    }
    changed_.notify_all();
}

void SeedingConfirmations::Run(std::stop_token stop) {
    for (;;) {
        Pending pending;
        {
            std::unique_lock lock(lock_);
            // This wait also wakes on a stop request, hence the check before touching the queue.
            changed_.wait(lock, stop, [this] { return !queue_.empty(); });
            if (stop.stop_requested()) return;
            pending = queue_.front();
            queue_.pop_front();
        }
        const bool confirmed = Confirm(pending, stop);
        if (confirmed && pending.id != 0) DeleteWorkQueueRow(pending.id);
        std::lock_guard lock(lock_);
        // The id leaves queued_ only after the attempt ends, so a pass during Confirm cannot queue
        // it twice.
        queued_.removeAll(pending.id);
    }
}

bool SeedingConfirmations::Confirm(const Pending& pending, std::stop_token stop) {
    const SeedingClientConfig config = ReadSeedingClientConfig();
    const std::unique_ptr<SeedingClient> client = MakeSeedingClient(config);
    // With no client the row stays for a later pass, and no log line or notice is written.
    if (!client) return false;
    const AddResult added = client->Add(pending.torrentPath, pending.contentPath, stop);
    QString why;
    if (added.Added()) {
        LogLine(QStringLiteral("启动ut"));
        // A zero confirm time counts the add alone as confirmed.
        if (config.confirmTime.count() == 0) return true;
        const ConfirmResult confirmed =
            ConfirmUntilSeeding(*client, added.infoHashV1Hex, config.confirmTime, timing_.poll, stop);
        if (confirmed.Confirmed()) {
            LogLine(QStringLiteral("Seeding:confirmed:") + pending.contentPath);
            return true;
        }
        why = ConfirmStatusName(confirmed.status) + QStringLiteral(": ") + confirmed.message;
    } else {
        why = AddStatusName(added.status) + QStringLiteral(": ") + added.message;
    }
    if (stop.stop_requested()) return false;  // tried again after the restart
    LogLine(QStringLiteral("Seeding:not confirmed:") + pending.contentPath + QLatin1Char(':') + why);
    // Tried again at every pass; the operator hears of it once per run, not every five minutes.
    bool first = false;
    {
        std::lock_guard lock(lock_);
        // notified_ is never cleared, so each content path is reported once per object.
        first = !notified_.contains(pending.contentPath);
        notified_.insert(pending.contentPath);
    }
    if (notifier_ && first) {
        NotifyEvent event;
        event.kind = NotifyKind::kSeedingNotConfirmed;
        event.release = pending.contentPath;
        event.message = why;
        notifier_->Notify(event);
    }
    return false;
}

void SeedingConfirmations::Stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}
