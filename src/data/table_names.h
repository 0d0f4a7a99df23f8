/*
 * Names of the database tables and of the database file, kept as shared constants so every user
 * spells them alike.
 */
#pragma once

#include <QString>

inline const QString kConfigTable = QStringLiteral("config");
inline const QString kGlobalsetTable = QStringLiteral("Globalset");
inline const QString kSeedDirInfTable = QStringLiteral("SeedDirInf");
inline const QString kPostLogTable = QStringLiteral("PostLog");
inline const QString kIntroductionTable = QStringLiteral("introduction");
inline const QString kDatabaseFileName = QStringLiteral("SetSeedDirInfo.mdb");
