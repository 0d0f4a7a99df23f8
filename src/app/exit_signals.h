#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as the exit command: the handler only writes a byte to a pipe, and the
// event loop turns it into ExitRequested on the UI thread, where the settings can be saved.
// One instance at a time; the previous handlers come back when it is destroyed.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

signals:
    void ExitRequested();

private:
    void OnSignal();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};
