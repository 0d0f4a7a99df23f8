#pragma once

#include <QString>

// The sort order of list cells: true when a sorts before b. Two integers (empty counts as 0)
// compare by value; otherwise, at the first position where the texts differ, two digit runs
// compare by value and anything else by code unit. So file9 < file10, -5 < 3, Abc < abc.
bool CellLess(const QString& a, const QString& b);
