#pragma once

class QWidget;

// The configuration dialogs the main window opens, each modal; they return the dialog's result.
int RunMonitoredFoldersDialog(QWidget* parent);     // monitored folders
int RunGlobalSettingsDialog(QWidget* parent);          // global settings
int RunPublicationLogDialog(QWidget* parent);        // publication log
int RunPromotionTagDialog(QWidget* parent);        // promotion tag
int RunFeatureStringsDialog(QWidget* parent); // feature strings
int RunAboutDialog(QWidget* parent);           // about box
