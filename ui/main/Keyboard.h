// SPDX-License-Identifier: MIT
#pragma once
// The main window for keyboard users: keys for the commands, Enter on a focused button, and
// Escape and the command keys in the preview window.

class QWidget;

namespace sorvel::ui {

class TSorvelMain;

// Play on F5 and Ctrl+P, Save on Ctrl+S, the waveform on Ctrl+W and Exit on Ctrl+Q, each doing
// exactly what a click on its button does (nothing while the button is disabled); Enter and
// Return press the focused push button, as Space does; Left and Right move a harmonic slider's
// thumb left and right.
void InstallKeyboard(TSorvelMain& window);

// Escape closes (hides) the preview window; F5, Ctrl+P, Ctrl+S and Ctrl+Q do there what they do
// in the main window `window`.
void InstallPreviewKeys(TSorvelMain& window, QWidget& preview);

}  // namespace sorvel::ui
