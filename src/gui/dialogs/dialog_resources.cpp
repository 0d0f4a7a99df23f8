#include "gui/dialogs/dialog_resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterDialogResources() { Q_INIT_RESOURCE(dialogs); }

void InitDialogResources() {
    static std::once_flag once;
    std::call_once(once, RegisterDialogResources);
}
