#pragma once

#include "common/recording_message_box.h"
#include "common/sandbox.h"
#include "data/database.h"
#include "data/table_names.h"

#include <QStringList>

#include <gtest/gtest.h>

// A fresh SetSeedDirInfo.mdb in a sandbox for each test, with the message boxes recorded.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenDatabase(sandbox_.File(kDatabaseFileName)), 1); }
    void TearDown() override { CloseDatabase(); }

    // Every row of a statement.
    TextRowList Rows(const QString& statement) { return SelectRows(statement); }
    int Insert(const QString& table, const FieldPairList& values) {
        return SaveRecord(values, table, nullptr, 0);
    }

    Sandbox sandbox_;
    RecordingMessageBox messages_;
};
