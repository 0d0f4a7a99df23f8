#pragma once

#include "config/post_settings.h"
#include "config/run_config.h"

#include <QString>

// Prepares the post fields of the release NAME whose content is D: resets the fields that have a
// start value, reads the first postsetting.ini that opens (D's own copy, which is then deleted;
// the one in D's parent folder; the file that MatchFeatureIni maps NAME to) and, when line 3 names
// a non-empty introduction file, makes its text both "descr" and INTRO. The process-wide record
// keeps the result (the "kept" fields carry over to the next release); the returned copy is this
// release's own, for its own publications, so releases prepared at the same time never post each
// other's fields.
PostSettings LoadPostSettings(LatestPostSettings& latest, const RunConfig& config, QString& INTRO,
                              const QString& NAME, const QString& D);

// The ini path of the first feature string of the table (in its order) whose "|"-separated parts
// all occur in NAME with A-Z lowered; 1 and `iniPath` set when one matches, else 0.
int MatchFeatureIni(const RunConfig& config, const QString& NAME, QString& iniPath);

