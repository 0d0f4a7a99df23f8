/*
 * Stands in for the running program behind the console. It reports a fixed version and uptime,
 * takes the folders, queue, monitoring refusal and untaken count that a test sets, and records
 * what the console asked of it: monitoring calls, settings changes and publish requests, which the
 * test reads back afterwards. The setters, getters and overrides that read or change these share
 * one mutex, so a console request thread and the test thread can use them together.
 */
#pragma once

#include "web/console_host.h"

#include <QList>
#include <QString>

#include <mutex>

// The running program as the console sees it, with facts the test sets and a record of what the
// console asked of it. Safe from the console's request threads.
class FakeHost : public ConsoleHost {
public:
    QString Version() const override { return QStringLiteral("2026.12.15.1"); }
    std::chrono::seconds Uptime() const override { return std::chrono::seconds(3725); }

    bool IsMonitoring() const override {
        std::lock_guard lock(lock_);
        return monitoring_;
    }
    // Each call is counted, even a refused one. While a refusal text is set, the state stays as it
    // was and that text is returned; an empty return means the switch took effect.
    QString SetMonitoring(bool on) override {
        std::lock_guard lock(lock_);
        ++monitoringCalls_;
        if (!refuseMonitoring_.isEmpty()) return refuseMonitoring_;
        monitoring_ = on;
        return QString();
    }
    QList<WatchedFolderState> WatchedFolders() const override {
        std::lock_guard lock(lock_);
        return folders_;
    }
    QList<WorkItemState> WorkQueue() const override {
        std::lock_guard lock(lock_);
        return queue_;
    }
    // Every request is recorded, and the count reported as taken is the number of rows less what
    // LeaveUntaken set: three rows with LeaveUntaken(1) give 2. The result is not clamped.
    int PublishNow(const QList<PublishRequest>& rows) override {
        std::lock_guard lock(lock_);
        published_.append(rows);
        return static_cast<int>(rows.size()) - notTaken_;
    }
    Options& GetOptions() override { return options_; }
    void SettingsChanged() override {
        std::lock_guard lock(lock_);
        ++settingsChanged_;
    }

    void SetFolders(const QList<WatchedFolderState>& folders) {
        std::lock_guard lock(lock_);
        folders_ = folders;
    }
    void SetQueue(const QList<WorkItemState>& queue) {
        std::lock_guard lock(lock_);
        queue_ = queue;
    }
    void RefuseMonitoring(const QString& why) {
        std::lock_guard lock(lock_);
        refuseMonitoring_ = why;
    }
    void LeaveUntaken(int rows) {
        std::lock_guard lock(lock_);
        notTaken_ = rows;
    }
    int MonitoringCalls() const {
        std::lock_guard lock(lock_);
        return monitoringCalls_;
    }
    QList<PublishRequest> Published() const {
        std::lock_guard lock(lock_);
        return published_;
    }
    int SettingsChangedCount() const {
        std::lock_guard lock(lock_);
        return settingsChanged_;
    }

private:
    mutable std::mutex lock_;
    // Starts on, so a test can check that refused requests left monitoring on.
    bool monitoring_ = true;
    int monitoringCalls_ = 0;
    QString refuseMonitoring_;
    QList<WatchedFolderState> folders_;
    QList<WorkItemState> queue_;
    QList<PublishRequest> published_;
    int notTaken_ = 0;
    int settingsChanged_ = 0;
    Options options_;
};
