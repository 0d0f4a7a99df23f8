#pragma once

#include "config/run_config.h"

#include <mutex>

// The run configuration now in force. Readers take the whole snapshot and keep it for as long as
// their work lasts; a writer replaces it as a whole.
class CurrentConfig {
public:
    CurrentConfig() : config_(std::make_shared<const RunConfig>()) {}
    explicit CurrentConfig(RunConfigPtr config) : config_(std::move(config)) {}

    RunConfigPtr Get() const {
        std::lock_guard lock(lock_);
        return config_;
    }
    void Replace(RunConfigPtr config) {
        std::lock_guard lock(lock_);
        config_ = std::move(config);
    }

private:
    mutable std::mutex lock_;
    RunConfigPtr config_;
};
