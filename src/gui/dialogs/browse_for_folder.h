#pragma once

#include <QString>

#include <functional>

class QWidget;

// The folder chooser (title "选择文件夹", starting in the program folder). Returns 1 and the
// chosen folder's full path, or 0 with an empty path when the operator cancels.
int BrowseForFolder(QString& folder, QWidget* owner);

// Tests answer the chooser instead of the operator: the function returns the chosen folder, or
// an empty text for a cancel. An empty function restores the real dialog.
using FolderChooser = std::function<QString(QWidget* owner, const QString& title,
                                            const QString& startFolder)>;
void SetFolderChooser(FolderChooser chooser);
