// SPDX-License-Identifier: MIT
#pragma once
// What the application needs before its first window: its names, the style, the font faces, Qt's
// Japanese texts. The program and the widget tests share it so both see the same windows.

class QApplication;

namespace sorvel::ui {

// The id of the desktop entry (io.github.sorvel.Sorvel.desktop) and of the software-centre
// listing: a desktop matches the windows to the entry by it.
inline constexpr char kDesktopId[] = "io.github.sorvel.Sorvel";

// Names the application (the desktop entry's id as Wayland's app_id, "Sorvel" for people and
// screen readers) and installs SorvelStyle, the font substitutions and Qt's Japanese translation.
// Call once, after the QApplication exists and before any widget is created.
void PrepareApplication(QApplication& app);

}  // namespace sorvel::ui
