#pragma once

#include "common/sandbox.h"
#include "common/text_bytes.h"
#include "config/monitored_folder.h"
#include "config/options.h"
#include "config/post_settings.h"
#include "config/run_config.h"
#include "data/database.h"
#include "data/table_names.h"
#include "pipeline/folder_watcher.h"
#include "pipeline/work_item.h"
#include "pipeline/worker_context.h"
#include "recording_pipeline_events.h"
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
#include <stop_token>
#include <thread>

// A pipeline test: a fresh program folder with the logs on, settings and options of its own that
// the test fills in, short waits, and the items a watcher accepts recorded instead of worked on.
class PipelineSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        box.Write(QStringLiteral("needlog.ini"), QByteArray());
        OpenLogFiles();
    }

    void TearDown() override {
        stop.request_stop();
        CloseLogFiles();
    }

    // What a worker is given: a snapshot of `config` as it is now.
    WorkerContext Worker() {
        WorkerContext context;
        context.config = std::make_shared<const RunConfig>(config);
        context.options = &options;
        context.latestPostSettings = &latest;
        context.events = &events;
        context.waits = waits;
        context.stop = stop.get_token();
        return context;
    }

    // What a watcher is given; accepted items are recorded.
    WatchContext Watch() {
        WatchContext context;
        context.config = std::make_shared<const RunConfig>(config);
        context.options = &options;
        context.accept = [this](const MonitoredFolder& item) {
            std::lock_guard lock(recordedLock);
            recorded.append(item);
        };
        return context;
    }

    static WorkItem Item(const MonitoredFolder& source) {
        WorkItem item;
        item.source = source;
        return item;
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
    Options options;
    RunConfig config;
    LatestPostSettings latest;
    RecordingPipelineEvents events;
    WorkerWaits waits{std::chrono::milliseconds(0), std::chrono::milliseconds(20), std::chrono::milliseconds(0)};
    std::stop_source stop;

private:
    std::mutex recordedLock;
    QList<MonitoredFolder> recorded;
};

// A pipeline test with the database open.
class PipelineDatabaseSandbox : public PipelineSandbox {
protected:
    void SetUp() override {
        PipelineSandbox::SetUp();
        ASSERT_EQ(OpenDatabase(box.File(kDatabaseFileName)), 1);
    }
    void TearDown() override {
        PipelineSandbox::TearDown();
        CloseDatabase();
    }

    // A monitored folder with no copy-to path, in the table and in the settings.
    void AddFolder(const QString& folder, const char* filter, const char* board, const char* mode) {
        const QStringList names{QStringLiteral("待监控文件夹"), QStringLiteral("拷贝另存路径"),
                                QStringLiteral("过滤字符"), QStringLiteral("自动上传CID"),
                                QStringLiteral("复制另存模式")};
        const QStringList values{folder, QString(), QString::fromUtf8(filter),
                                 QString::fromUtf8(board), QString::fromUtf8(mode)};
        ASSERT_EQ(SaveRecord(MakeFieldPairs(names, values), kSeedDirInfTable, nullptr, 0), 1);
    }
};
