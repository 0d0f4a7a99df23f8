/*
 * Keeps WorkItems as rows of the WorkQueue table through DatabaseWorkJournal. Add inserts the
 * source columns and the stage, and keeps the row id. Update rewrites the row with the plan, the
 * post fields and the sites done. Remove deletes the row, and Unfinished turns rows back into
 * items. An item whose id stayed 0 after a failed insert is never updated or removed, so its
 * progress lives only in memory. Post fields are stored as compact JSON text, and only while the
 * item is at stage TorrentMade.
 */
#include "pipeline/work_queue.h"

#include "data/work_queue_table.h"
#include "support/log_writer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The columns known when an item is accepted; the stage is stored as the integer value of the
// enum.
WorkQueueCells SourceCells(const WorkItem& item) {
    const MonitoredFolder& source = item.source;
    return {{QStringLiteral("item_path"), item.Path()},
            {QStringLiteral("folder"), source.folder},
            {QStringLiteral("item_name"), source.itemName},
            {QStringLiteral("copy_to"), source.copyToPath},
            {QStringLiteral("filter"), source.filter},
            {QStringLiteral("copy_mode"), QString::number(source.copyMode)},
            {QStringLiteral("board_id"), QString::number(source.boardId)},
            {QStringLiteral("stage"), QString::number(static_cast<int>(item.stage))}};
}

// Builds on the source columns, so each Update rewrites everything known about the item, not only
// what changed.
WorkQueueCells ProgressCells(const WorkItem& item) {
    WorkQueueCells cells = SourceCells(item);
    cells.insert(QStringLiteral("release_dir"), item.plan.releaseDir);
    cells.insert(QStringLiteral("torrent_path"), item.plan.torrentPath);
    cells.insert(QStringLiteral("release_name"), item.plan.releaseName);
    cells.insert(QStringLiteral("introduction"), item.plan.introduction);
    // At any stage other than TorrentMade this column is written empty, so an item read back at
    // another stage gets empty post fields.
    cells.insert(QStringLiteral("post_fields"),
                 item.stage == WorkStage::TorrentMade ? PostFieldsText(item.fields) : QString());
    cells.insert(QStringLiteral("sites_done"), QString::number(item.sitesDone));
    return cells;
}

WorkItem ItemOf(qint64 id, const WorkQueueCells& cells) {
    WorkItem item;
    item.id = id;
    // The stored item_path comes back as `accepted`; the source fields are restored one by one
    // below.
    item.accepted = cells.value(QStringLiteral("item_path"));
    item.source.folder = cells.value(QStringLiteral("folder"));
    item.source.itemName = cells.value(QStringLiteral("item_name"));
    item.source.copyToPath = cells.value(QStringLiteral("copy_to"));
    item.source.filter = cells.value(QStringLiteral("filter"));
    item.source.copyMode = cells.value(QStringLiteral("copy_mode")).toInt();
    item.source.boardId = cells.value(QStringLiteral("board_id")).toInt();
    // Any stored number other than 1 or 2 becomes Waiting, including a missing or non-numeric
    // cell, which toInt reads as 0.
    const int stage = cells.value(QStringLiteral("stage")).toInt();
    item.stage = stage == 1 ? WorkStage::Placed : stage == 2 ? WorkStage::TorrentMade : WorkStage::Waiting;
    item.plan.releaseDir = cells.value(QStringLiteral("release_dir"));
    item.plan.torrentPath = cells.value(QStringLiteral("torrent_path"));
    item.plan.releaseName = cells.value(QStringLiteral("release_name"));
    item.plan.introduction = cells.value(QStringLiteral("introduction"));
    // Empty or unparsable text gives an empty JSON object, so every field comes back empty.
    item.fields = PostFieldsFromText(cells.value(QStringLiteral("post_fields")));
    item.sitesDone = cells.value(QStringLiteral("sites_done")).toInt();
    return item;
}
}  // namespace

// Writes each numbered form line under its form key, plus nfo, as one compact JSON object;
// FieldOfLine is called on a copy, and nfo is read from the original.
QString PostFieldsText(const PostSettings& fields) {
    QJsonObject object;
    PostSettings copy = fields;
    for (int line = 1; line <= PostSettings::kLineCount; ++line)
        object.insert(PostSettings::FormKeyOfLine(line), *copy.FieldOfLine(line));
    object.insert(QStringLiteral("nfo"), fields.nfo);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The reverse of PostFieldsText; a key missing from the text leaves its field empty.
PostSettings PostFieldsFromText(const QString& text) {
    PostSettings fields;
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (int line = 1; line <= PostSettings::kLineCount; ++line)
        *fields.FieldOfLine(line) = object.value(PostSettings::FormKeyOfLine(line)).toString();
    fields.nfo = object.value(QStringLiteral("nfo")).toString();
    return fields;
}

void DatabaseWorkJournal::Add(WorkItem& item) {
    // An id of 0 marks a failed insert, and Update and Remove then skip the item.
    item.id = InsertWorkQueueRow(SourceCells(item));
    if (item.id == 0) LogLine(QStringLiteral("WorkQueue:cannot record:") + item.Path());
}

void DatabaseWorkJournal::Update(const WorkItem& item) {
    if (item.id == 0) return;
    if (!UpdateWorkQueueRow(item.id, ProgressCells(item)))
        LogLine(QStringLiteral("WorkQueue:cannot record:") + item.Path());
}

void DatabaseWorkJournal::Remove(const WorkItem& item) {
    if (item.id == 0) return;
    if (!DeleteWorkQueueRow(item.id)) LogLine(QStringLiteral("WorkQueue:cannot remove:") + item.Path());
}

// Rows are kept in the order SelectWorkQueueRows returns them; only stages up to TorrentMade are
// turned back into items.
QList<WorkItem> DatabaseWorkJournal::Unfinished() {
    QList<WorkItem> items;
    for (const auto& [id, cells] : SelectWorkQueueRows()) {
        // Rows of later stages (a seeding hand-off to confirm) belong to others.
        if (cells.value(QStringLiteral("stage")).toInt() > static_cast<int>(WorkStage::TorrentMade)) continue;
        items.append(ItemOf(id, cells));
    }
    return items;
}
