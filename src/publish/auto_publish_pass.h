#pragma once

#include <QString>

// One automatic publishing pass over the unpublished PostLog rows; returns 1. Each record (content
// path and site) gets at most 19 automatic attempts per run; a row whose site is no longer
// configured is skipped without being counted. Passes may overlap.
int AutoPublishPass();

// Raises g_publishAttempts[key] by one and returns the new count; safe across overlapping passes.
unsigned RaisePublishAttempts(const QString& key);
// Forgets every count (tests).
void ResetPublishAttempts();
