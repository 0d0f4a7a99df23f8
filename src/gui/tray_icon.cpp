/*
 * Shows a tray icon through Qt's tray class and turns its activations into Notified signals with
 * fixed icon and mouse-message codes; Add creates the Qt icon and Remove deletes it.
 */
#include "gui/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::SystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::Add(const QIcon& icon, const QString& tip, QMenu* menu) {
    if (added_) return;
    added_ = true;
    // added_ is set even when no tray exists, so IsAdded reports true and later Add calls do
    // nothing until Remove.
    if (!SystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(icon, this);
    icon_->setToolTip(tip);
    icon_->setContextMenu(menu);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Trays that speak the StatusNotifier protocol report a click but never a double click.
        if (why == QSystemTrayIcon::DoubleClick) emit Notified(kIconId, kLeftButtonDoubleClick);
        else if (why == QSystemTrayIcon::Trigger) emit Notified(kIconId, kLeftButtonUp);
    });
    icon_->show();
}

void TrayIcon::Remove() {
    added_ = false;
    delete icon_;
    icon_ = nullptr;
}
