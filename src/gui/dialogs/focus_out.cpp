/*
 * Attaches a focus-loss callback to a widget through an event filter whose parent is that widget,
 * so the filter is destroyed along with it.
 */
#include "gui/dialogs/focus_out.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {
class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) handler_();
        // The event is passed on unfiltered, so the control still handles its own focus-out.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};
}  // namespace

void OnFocusOut(QWidget* control, std::function<void()> handler) {
    if (!control) return;
    control->installEventFilter(new FocusOutFilter(control, std::move(handler)));
}
