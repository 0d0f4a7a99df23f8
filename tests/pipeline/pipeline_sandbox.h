#pragma once

#include "config/run_settings.h"
#include "data/database.h"
#include "data/table_names.h"
#include "recording_pipeline_events.h"
#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "config/monitored_folder.h"
#include "pipeline/start_monitoring.h"
#include "pipeline/start_worker.h"
#include "pipeline/worker_waits.h"
#include "support/log_writer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// A pipeline test: a fresh program folder with the logs on, run-time settings at their start
// values, the worker waits shortened and, on request, the workers replaced by a recorder.
class PipelineSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRunSettings();
        ResumeWorkers();
        SetWorkerWaits({std::chrono::milliseconds(0), std::chrono::milliseconds(20)});
        box.Write(QStringLiteral("needlog.ini"), QByteArray());
        OpenLogFiles();
    }

    void TearDown() override {
        ResetMonitoring();
        StopWorkers();  // a worker still waiting for readiness gives up
        WaitForRunningWorkers();
        SetWorkerLauncher({});
        SetWorkerWaits({});
        ResumeWorkers();
        CloseLogFiles();
        ResetRunSettings();
    }

    // Workers are recorded instead of started.
    void RecordWorkers() {
        SetWorkerLauncher([this](const MonitoredFolder& record) {
            std::lock_guard lock(recordedLock);
            recorded.append(record);
        });
    }

    QList<MonitoredFolder> Recorded() {
        std::lock_guard lock(recordedLock);
        return recorded;
    }

    QStringList RecordedNames() {
        QStringList names;
        for (const MonitoredFolder& record : Recorded()) names << record.itemName;
        return names;
    }

    // The lines of magnet.log so far.
    QStringList LogLines() const { return Utf16Lines(box.File(QStringLiteral("magnet.log"))); }

    int CountLogLines(const QString& start) const {
        int count = 0;
        for (const QString& line : LogLines()) count += line.startsWith(start) ? 1 : 0;
        return count;
    }

    // Polls `done` for up to `limit`; true when it held.
    static bool WaitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    QString Dir(const QString& name) const {
        const QString path = box.File(name);
        QDir().mkpath(path);
        return path;
    }

    Sandbox box;

private:
    std::mutex recordedLock;
    QList<MonitoredFolder> recorded;
};

// A pipeline test with the database open and a main window that records what it is told: for
// monitoring, which reads its folders from SeedDirInf.
class PipelineDatabaseSandbox : public PipelineSandbox {
protected:
    void SetUp() override {
        PipelineSandbox::SetUp();
        ASSERT_EQ(OpenDatabase(box.File(kDatabaseFileName)), 1);
        g_mainWindow = &window;
    }
    void TearDown() override {
        PipelineSandbox::TearDown();
        CloseDatabase();
    }

    // A monitored folder with no copy-to path.
    void AddFolder(const QString& folder, const char* filter, const char* board, const char* mode) {
        const QStringList names{QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"),
                                QStringLiteral("过滤字符"), QStringLiteral("自动上传CID"),
                                QStringLiteral("复制另存模式")};
        const QStringList values{folder, QString(), QString::fromUtf8(filter),
                                 QString::fromUtf8(board), QString::fromUtf8(mode)};
        ASSERT_EQ(SaveRecord(MakeFieldPairs(names, values), kSeedDirInfTable, nullptr, 0), 1);
    }

    FakeMainWindow window;
};
