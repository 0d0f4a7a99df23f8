#pragma once

#include "config/options.h"

// Reads table config into the option settings (keys it lacks keep their values).
void LoadOptions(Options& options);
// Writes the option settings back to table config.
void SaveOptions(const Options& options);
