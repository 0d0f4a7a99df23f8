/*
 * Asks for a folder, starting in the program folder, through a test-installed chooser when one is
 * set and the standard directory dialog otherwise. The chooser lives in a function-local static,
 * so SetFolderChooser affects every later BrowseForFolder call.
 */
#include "gui/dialogs/browse_for_folder.h"

#include "support/program_path.h"

#include <QFileDialog>

namespace {
FolderChooser& Chooser() {
    static FolderChooser chooser;
    return chooser;
}
}  // namespace

void SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

int BrowseForFolder(QString& folder, QWidget* owner) {
    folder.clear();
    const QString title = QStringLiteral("选择文件夹");
    const QString start = ProgramFolder();
    const QString chosen = Chooser() ? Chooser()(owner, title, start)
                                     : QFileDialog::getExistingDirectory(owner, title, start);
    if (chosen.isEmpty()) return 0;
    folder = QDir::toNativeSeparators(chosen);
    return 1;
}
