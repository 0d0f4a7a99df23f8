#pragma once

#include "gui/dialogs/dialog_context.h"

class QWidget;

// The configuration dialogs the main window opens, each modal; they return the dialog's result.
int RunMonitoredFoldersDialog(QWidget* parent, const DialogContext& context);  // monitored folders
int RunGlobalSettingsDialog(QWidget* parent, const DialogContext& context);    // global settings
int RunPublicationLogDialog(QWidget* parent, const DialogContext& context);    // publication log
int RunPromotionTagDialog(QWidget* parent, const DialogContext& context);      // promotion tag
int RunFeatureStringsDialog(QWidget* parent, const DialogContext& context);    // feature strings
int RunAboutDialog(QWidget* parent);                                            // about box
