#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The main window's icon in the notification area. Its clicks arrive as the window's tray
// notifications (icon id, mouse message); the right button opens its menu directly.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kIconId = 128;
    static constexpr int kLeftButtonUp = 0x202;
    static constexpr int kLeftButtonDoubleClick = 0x203;
    static constexpr int kRightButtonUp = 0x205;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    static bool SystemTrayAvailable();

    // Adds the icon; adding it again while it is there has no effect.
    void Add(const QIcon& icon, const QString& tip, QMenu* menu);
    void Remove();
    bool IsAdded() const { return added_; }

signals:
    void Notified(int iconId, int mouseMessage);

private:
    QSystemTrayIcon* icon_ = nullptr;
    bool added_ = false;
};
