#pragma once

#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/query_target.h"
#include "data/table_names.h"

#include <QStringList>

#include <gtest/gtest.h>

// A fresh SetSeedDirInfo.mdb in a sandbox for each test, with the message boxes recorded.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1); }
    void TearDown() override { CloseDatabase(); }

    // Every row of a statement, without the header.
    TextRowList Rows(const QString& statement) {
        TextRowList rows;
        LoadQuery(statement, nullptr, 0, &rows, QString(), 0);
        return rows;
    }
    int Insert(const QString& table, const FieldPairList& values) {
        return SaveRecord(values, table, nullptr, 0);
    }

    Sandbox sandbox_;
    RecordingMessageBox messages_;
};

// Records what LoadQuery asks of a list or combo box, one line per call.
class FakeTarget : public QueryTarget {
public:
    explicit FakeTarget(int columns = 0) : columns_(columns) {}

    void SetRedraw(bool on) override { calls.append(on ? "redraw on" : "redraw off"); }
    void DeleteAllItems() override {
        calls.append("delete all");
        items_ = 0;
    }
    int GetItemCount() const override { return items_; }
    int GetColumnCount() const override { return columns_; }
    int InsertItem(int index, const QString& text) override {
        calls.append(QStringLiteral("insert %1 '%2'").arg(index).arg(text));
        return items_++;
    }
    void SetItemText(int row, int column, const QString& text) override {
        calls.append(QStringLiteral("text %1,%2 %3").arg(row).arg(column).arg(text));
    }
    void ResetContent() override { calls.append("reset"); }
    void AddString(const QString& text) override { calls.append("add " + text); }

    QStringList calls;

private:
    int columns_;
    int items_ = 0;
};
