/*
 * Checks the folder watch from OpenDirectoryChanges against real file operations in a sandbox
 * folder. It covers which operations become which numbered actions, with names relative to the
 * watched folder, and what Wait returns: 1 for a batch, 0 for a stop and -1 when the watch has
 * ended. It also covers how fast changes arrive, how the watch copes with an overflowing kernel
 * queue and which closes it reports. Collect turns the open-ended stream of changes into a bounded
 * check: it writes a marker file and reads until that marker's change comes back, so each step
 * sees exactly the changes it caused.
 */
#include "pipeline/linux/inotify_watch.h"

#include "pipeline_sandbox.h"

#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {
using Changes = QList<QPair<int, QString>>;

class InotifyWatchTest : public PipelineSandbox {
protected:
    // Waits for everything up to a fresh marker file, so that "nothing happened" is seen without
    // a time-out; the markers themselves are left out, and so are the writers' closes unless
    // asked for.
    Changes Collect(DirectoryChanges& watch, bool closes = false) {
        // The counter makes every marker name new, so a change left over from an earlier marker is
        // never taken for this one.
        const QString marker = QStringLiteral("~marker%1").arg(markers_++);
        box.Write(QStringLiteral("watched/") + marker, "");
        Changes changes;
        QList<FileNameChange> batch;
        for (bool seen = false; !seen;) {
            // Only a return of 1 fills the batch; any other result is simply waited through again,
            // and the default token never asks for a stop.
            if (watch.Wait(batch, {}) != 1) continue;
            for (const FileNameChange& change : std::as_const(batch)) {
                // Changes come out in the order they happened, so once the marker is seen
                // everything before it has been read; the rest of that batch is still handled.
                if (change.name == marker) seen = true;
                if (change.action == kFileClosedAfterWrite && !closes) continue;
                // Testing the prefix rather than equality with this marker also drops later
                // changes of earlier markers, such as an earlier marker's close that arrives in a
                // later batch when closes are kept.
                if (!change.name.startsWith(QStringLiteral("~marker")))
                    changes.append({change.action, change.name});
            }
        }
        return changes;
    }

    static bool Rename(const QString& from, const QString& to) {
        // Uses a single rename call, so one move is seen as one old-name/new-name pair; returns
        // true when the rename succeeded.
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    // Markers written so far in this test; it gives each marker its number.
    int markers_ = 0;
};

TEST_F(InotifyWatchTest, AFolderThatCannotBeOpenedGivesNoWatch) {
    // Neither a missing path nor a plain file can be opened as a watch.
    EXPECT_EQ(OpenDirectoryChanges(box.File(QStringLiteral("missing"))), nullptr);
    box.Write(QStringLiteral("plain"), "x");
    EXPECT_EQ(OpenDirectoryChanges(box.File(QStringLiteral("plain"))), nullptr);
}

TEST_F(InotifyWatchTest, FileEventsBecomeActionsWithNamesRelativeToTheFolder) {
    // outside is a sibling of the watched folder and is used for moves across its edge.
    const QString w = Dir(QStringLiteral("watched"));
    const QString outside = Dir(QStringLiteral("outside"));
    box.Write(QStringLiteral("outside/in.rar"), "x");
    box.Write(QStringLiteral("outside/pack/p.rar"), "x");
    const auto watch = OpenDirectoryChanges(w);
    ASSERT_NE(watch, nullptr);

    // Each step runs one file operation and expects exactly the changes listed, as action number
    // and relative path: a create gives 1, a delete 2, and a rename gives 4 for the old name and 5
    // for the new one. Folders themselves give no change, but a folder that is made, renamed or
    // moved in is followed, so later files in it appear under its current name. A move out gives
    // only the old name, a move in reads as a create, and nothing below a folder that was moved
    // out is reported.
    const struct {
        const char* what;
        std::function<void()> act;
        Changes expected;
    } steps[] = {
        {"create", [&] { box.Write("watched/a.rar", "x"); }, {{1, "a.rar"}}},
        {"make a folder", [&] { QDir().mkdir(w + "/sub"); }, {}},
        {"create in the new folder", [&] { box.Write("watched/sub/b.rar", "x"); }, {{1, "sub/b.rar"}}},
        {"rename", [&] { Rename(w + "/a.rar", w + "/c.rar"); }, {{4, "a.rar"}, {5, "c.rar"}}},
        {"rename across folders", [&] { Rename(w + "/sub/b.rar", w + "/b.rar"); }, {{4, "sub/b.rar"}, {5, "b.rar"}}},
        {"delete", [&] { QFile::remove(w + "/c.rar"); }, {{2, "c.rar"}}},
        {"move in", [&] { Rename(outside + "/in.rar", w + "/in.rar"); }, {{1, "in.rar"}}},
        {"move out", [&] { Rename(w + "/in.rar", outside + "/in2.rar"); }, {{4, "in.rar"}}},
        {"folder made with a file at once", [&] { box.Write("watched/new/deep/x.rar", "x"); }, {{1, "new/deep/x.rar"}}},
        {"rename a folder", [&] { Rename(w + "/new", w + "/renamed"); }, {}},
        {"create below the renamed folder", [&] { box.Write("watched/renamed/deep/y.rar", "x"); }, {{1, "renamed/deep/y.rar"}}},
        {"move a folder in", [&] { Rename(outside + "/pack", w + "/pack"); }, {}},
        {"create in the moved-in folder", [&] { box.Write("watched/pack/q.rar", "x"); }, {{1, "pack/q.rar"}}},
        {"move a folder out", [&] { Rename(w + "/pack", outside + "/pack2"); }, {}},
        {"create in the moved-out folder", [&] { box.Write("outside/pack2/r.rar", "x"); }, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Each step reads only up to its own marker, so a change that arrives late would show up
        // in the next step's list.
        EXPECT_EQ(Collect(*watch), step.expected);
    }
}

// A stop ends the waits it is given at once; a wait given another token goes on as before.
TEST_F(InotifyWatchTest, AStopEndsTheWaitsOfItsTokenAtOnce) {
    const auto first = OpenDirectoryChanges(Dir(QStringLiteral("watched")));
    const auto second = OpenDirectoryChanges(Dir(QStringLiteral("other")));
    ASSERT_TRUE(first && second);
    // Counts the waits that ended with 0, the stop result.
    std::atomic<int> woken{0};
    std::stop_source stopping;
    auto wait = [&](DirectoryChanges* watch) {
        QList<FileNameChange> batch;
        if (watch->Wait(batch, stopping.get_token()) == 0) ++woken;
    };
    std::thread a(wait, first.get());
    std::thread b(wait, second.get());
    // Gives both threads time to block in Wait before the stop is asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto asked = std::chrono::steady_clock::now();
    stopping.request_stop();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    // Both blocked waits must end within one second of the request.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));

    EXPECT_EQ(Collect(*first), Changes{});  // waits normally with its own token
}

// The watched folder itself going away ends the watch: the wait says so instead of blocking on a
// folder that can no longer change.
TEST_F(InotifyWatchTest, TheWatchedFolderGoingAwayEndsTheWatch) {
    for (const char* how : {"removed", "moved"}) {
        SCOPED_TRACE(how);
        // Each way of losing the folder gets its own folder, named after it.
        const QString folder = Dir(QStringLiteral("gone_") + QLatin1String(how));
        const auto watch = OpenDirectoryChanges(folder);
        ASSERT_NE(watch, nullptr);
        if (QLatin1String(how) == QLatin1String("removed"))
            ASSERT_TRUE(QDir(folder).removeRecursively());
        else
            ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("_elsewhere")));
        QList<FileNameChange> batch;
        int got = 1;
        // Calls Wait up to five times and stops at the first result other than 1, so a few
        // ordinary batches may come before the end is reported.
        for (int i = 0; i < 5 && got == 1; ++i) got = watch->Wait(batch, {});
        EXPECT_EQ(got, -1);
    }
}

TEST_F(InotifyWatchTest, AnEventArrivesWithinMilliseconds) {
    const auto watch = OpenDirectoryChanges(Dir(QStringLiteral("watched")));
    ASSERT_NE(watch, nullptr);
    std::chrono::steady_clock::time_point arrived;
    std::thread waiter([&] {
        // Waits that return with an empty batch are repeated; only the first real change sets the
        // arrival time.
        QList<FileNameChange> batch;
        while (batch.isEmpty()) watch->Wait(batch, {});
        arrived = std::chrono::steady_clock::now();
    });
    // Lets the waiter block first, so what is measured is delivery rather than thread start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto made = std::chrono::steady_clock::now();
    box.Write(QStringLiteral("watched/a.rar"), "x");
    waiter.join();
    // The change must reach the waiter within 200 ms of the write.
    EXPECT_LT(arrived - made, std::chrono::milliseconds(200));
}
// More changes than the kernel keeps: the lost ones start nothing, and a folder made while they
// were lost is still watched afterwards.
TEST_F(InotifyWatchTest, AfterLostChangesFoldersMadeMeanwhileAreStillWatched) {
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (!limitFile.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no inotify queue limit to read";
    // The kernel's limit on events queued for one inotify instance.
    const int limit = limitFile.readAll().trimmed().toInt();
    // An unreadable or very large limit skips the test rather than making that many files.
    if (limit <= 0 || limit > 100000) GTEST_SKIP() << "queue limit " << limit;
    const QString w = Dir(QStringLiteral("watched"));
    const auto watch = OpenDirectoryChanges(w);
    ASSERT_NE(watch, nullptr);
    // Makes limit + 1 files, at least one more create than the queue can hold, so changes are lost
    // whatever else is queued.
    for (int i = 0; i <= limit; ++i) {
        // creat makes an empty file opened for writing, so the close right after it is a writer's
        // close.
        const int fd = ::creat(QFile::encodeName(w + QStringLiteral("/f%1").arg(i)).constData(), 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Made after the flood, while the queue has already overflowed and nothing has been read.
    QDir().mkdir(w + QStringLiteral("/late"));
    QList<FileNameChange> batch;
    // No more changes come out than the queue could keep; the lost ones add nothing.
    ASSERT_EQ(watch->Wait(batch, {}), 1);
    EXPECT_LE(batch.size(), limit);
    box.Write(QStringLiteral("watched/late/x.rar"), "x");
    // A file in late is reported with its path, so the folder made during the loss is watched, and
    // nothing from the flood is left after the first batch.
    EXPECT_EQ(Collect(*watch), (Changes{{1, QStringLiteral("late/x.rar")}}));
}

// A writer closing a file is reported, after the file's creation; a reader's close is not.
TEST_F(InotifyWatchTest, AWritersCloseIsReported) {
    const auto watch = OpenDirectoryChanges(Dir(QStringLiteral("watched")));
    ASSERT_NE(watch, nullptr);
    box.Write(QStringLiteral("watched/up.rar"), "x");
    // With closes kept, the write shows as a create (1) followed by the writer's close (8).
    EXPECT_EQ(Collect(*watch, true), (Changes{{1, QStringLiteral("up.rar")}, {8, QStringLiteral("up.rar")}}));
    QFile reader(box.File(QStringLiteral("watched/up.rar")));
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    reader.close();
    // Opening the file read-only and closing it gives no change at all.
    EXPECT_EQ(Collect(*watch, true), Changes{});
}

}  // namespace
