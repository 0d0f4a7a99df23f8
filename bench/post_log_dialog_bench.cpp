// Opens the publication log dialog on a large PostLog, offscreen, and reports how long opening,
// filtering and scrolling take. Usage: bench_post_log_dialog [rows]   (default 100000)

#include "data/database.h"
#include "data/table_names.h"
#include "gui/dialogs/sortable_list.h"
#include "gui/dialogs/dialog_context.h"
#include "gui/dialogs/publication_log_dialog.h"
#include "support/program_path.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Fills PostLog in one transaction; the program itself writes one row at a time.
bool FillPostLog(const QString& path, int rows) {
    // Opens a second connection of its own on the file, so main closes the program's database
    // first. All inserts run inside one BEGIN…COMMIT, so they share one transaction.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql =
        "insert into [PostLog] ([种子路径], [文件路径], [已发布], [添加时间], [CID], [网站]) "
        "values (?, ?, ?, ?, ?, ?)";
    // The loop stops at the first statement that does not prepare or step, and then the
    // transaction is rolled back rather than committed.
    bool ok = sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < rows; ++i) {
        const QByteArray torrent = QStringLiteral("/srv/torrents/Release.%1.720p.x264.torrent").arg(i).toUtf8();
        const QByteArray file = QStringLiteral("/srv/bt/Release.%1.720p.x264").arg(i).toUtf8();
        // The row number is zero-padded to nine digits, for example 42 becomes "000000042", so the
        // text order of the added times matches insertion order.
        const QByteArray added = QStringLiteral("2026-01-01 00:00:%1").arg(i, 9, 10, QLatin1Char('0')).toUtf8();
        const QByteArray site = QStringLiteral("site%1.example").arg(i % 5).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because these QByteArrays are destroyed at
        // the end of each pass. The string literals can stay SQLITE_STATIC.
        sqlite3_bind_text(insert, 1, torrent.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, file.constData(), -1, SQLITE_TRANSIENT);
        // Every third row is unpublished: with 100000 rows, 33334 rows are "0".
        sqlite3_bind_text(insert, 3, i % 3 == 0 ? "0" : "1", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, added.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "7", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, site.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // Reset lets the same statement be bound again and stepped for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

void Settle(QWidget& window) {
    QApplication::processEvents();
    window.grab();  // paints every visible row now, as a screen would
}

}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless the caller has already chosen a Qt platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing count gives 100000. A count of zero, a negative count or a non-number becomes 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    QTemporaryDir home;
    SetProgramFolder(home.path());
    const QString database = home.filePath(kDatabaseFileName);
    if (OpenDatabase(database) != 1) return 1;  // makes the tables
    CloseDatabase();
    if (!FillPostLog(database, rows) || OpenDatabase(database) != 1) return 1;

    QElapsedTimer clock;
    // The open time covers building the dialog, loading every row, showing it and the first paint.
    clock.start();
    Options options;
    CurrentConfig config;
    PublicationLogDialog dlg(DialogContext{options, config, nullptr, nullptr});
    dlg.resize(900, 600);
    dlg.show();
    Settle(dlg);
    const double openMs = clock.nsecsElapsed() / 1e6;
    auto* list = dlg.findChild<SortableList*>(QStringLiteral("logList"));
    // The benchmark only counts if the list shows exactly the rows inserted; otherwise it exits
    // with 1.
    if (!list || list->GetItemCount() != rows) {
        std::fprintf(stderr, "the list shows %d rows, not %d\n", list ? list->GetItemCount() : -1, rows);
        return 1;
    }

    // Scrolling: page by page through the first part, then a jump to the end and back.
    constexpr int kPages = 200;
    QScrollBar* bar = list->verticalScrollBar();
    clock.restart();
    for (int page = 0; page < kPages; ++page) {
        // Each step moves down one page and paints it; pageMs is the mean of the 200 steps.
        bar->setValue(bar->value() + bar->pageStep());
        Settle(dlg);
    }
    const double pageMs = clock.nsecsElapsed() / 1e6 / kPages;
    clock.restart();
    bar->setValue(bar->maximum());
    Settle(dlg);
    bar->setValue(0);
    Settle(dlg);
    // The time covers two jumps, so it is halved to give the time of one.
    const double jumpMs = clock.nsecsElapsed() / 1e6 / 2;

    clock.restart();
    // Clicking the unpublished button filters the list, so the count printed below is the filtered
    // count, 33334 for the default size.
    dlg.findChild<QRadioButton*>(QStringLiteral("showUnpublishedRadio"))->click();
    Settle(dlg);
    const double filterMs = clock.nsecsElapsed() / 1e6;

    std::printf("PostLog rows:              %d\n", rows);
    std::printf("open (load, show, paint):  %.1f ms\n", openMs);
    std::printf("scroll one page + paint:   %.2f ms (mean of %d)\n", pageMs, kPages);
    std::printf("jump to end/start + paint: %.2f ms\n", jumpMs);
    std::printf("filter unpublished + paint: %.1f ms (%d rows)\n", filterMs, list->GetItemCount());
    CloseDatabase();
    return 0;
}
