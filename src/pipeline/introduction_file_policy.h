#pragma once

#include "config/run_config.h"

#include <QString>

// A postsetting.ini found next to a release may have come with the upload, and the text of the
// introduction file its line 3 names is published to every site. Such a file is read only when it
// lies in a folder the operator set up for releases: the folder above the release, the parent of
// a monitored folder, a copy-to folder, the default copy-to folder, the promotion folder, or the
// folder of a prepared postsetting file of the feature-string table; and never a file of the
// program folder itself or of the password key's folder. Links are resolved before the check.
bool IntroductionFileAllowed(const RunConfig& config, const QString& path, const QString& D);
