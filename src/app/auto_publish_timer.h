#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

// Timer 2 of the main window: every five minutes, while automatic publishing is on, a new thread
// runs one automatic publishing pass. A tick does not wait for earlier passes; it only collects
// the threads of those that have ended. The owner waits for the rest at exit.
class AutoPublishTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerId = 2;
    static constexpr int kIntervalMs = 300000;

    // AutoPublishIntervalSeconds in tesspar.ini, for tests and operators who want the retries
    // sooner or later; missing, not a number, or outside 1 s to a day: five minutes.
    static int ConfiguredIntervalMs();

    explicit AutoPublishTimer(std::function<int()> pass, QObject* parent = nullptr);
    ~AutoPublishTimer() override;

    void Start(int intervalMs = kIntervalMs);
    bool IsActive() const { return timer_.isActive(); }
    void Tick();
    int PassesStarted() const { return started_; }
    // Waits for every pass still running, handling UI-thread calls meanwhile.
    void WaitForPasses();

private:
    struct Pass {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void CollectEnded();

    std::function<int()> pass_;
    QTimer timer_;
    std::list<Pass> passes_;
    int started_ = 0;
};
