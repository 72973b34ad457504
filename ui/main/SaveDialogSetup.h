// SPDX-License-Identifier: MIT
#pragma once
// Mends to Qt's own save dialog as the main window uses it.

class QFileDialog;

namespace sorvel::ui {

// Sizes the list's columns to their titles and values, widening the dialog when they need it,
// and closes the name field's suggestion list whenever the dialog closes.
void MendSaveDialog(QFileDialog& dialog);

}  // namespace sorvel::ui
