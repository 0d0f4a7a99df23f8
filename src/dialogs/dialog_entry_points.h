#pragma once

class QWidget;

// The configuration dialogs the main window opens, each modal; they return the dialog's result.
int RunAddDir2Monitor(QWidget* parent);     // monitored folders
int RunGlobalSet(QWidget* parent);          // global settings
int RunViewPostLog(QWidget* parent);        // publication log
int RunSetADREGDlg(QWidget* parent);        // promotion tag
int RunSetFeature2IniPath(QWidget* parent); // feature strings
int RunAboutDlg(QWidget* parent);           // about box
