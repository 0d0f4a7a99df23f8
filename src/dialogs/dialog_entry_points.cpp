#include "dialogs/dialog_entry_points.h"

// Placeholders until the dialogs land; each dialog's own file will define its entry point and
// this file goes away.
int RunAddDir2Monitor(QWidget*) { return 0; }
int RunGlobalSet(QWidget*) { return 0; }
int RunViewPostLog(QWidget*) { return 0; }
int RunSetADREGDlg(QWidget*) { return 0; }
int RunSetFeature2IniPath(QWidget*) { return 0; }
int RunAboutDlg(QWidget*) { return 0; }
