// SPDX-License-Identifier: MIT
#pragma once
// What the application needs before its first window: the style, the font faces, Qt's Japanese
// texts. The program and the widget tests share it so both see the same windows.

class QApplication;

namespace sorvel::ui {

// Installs SorvelStyle, the font substitutions and Qt's Japanese translation. Call once, after the
// QApplication exists and before any widget is created.
void PrepareApplication(QApplication& app);

}  // namespace sorvel::ui
