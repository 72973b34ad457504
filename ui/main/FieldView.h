// SPDX-License-Identifier: MIT
#pragma once
// How the main window's text fields show a value longer than the field.

class QLineEdit;

namespace sorvel::ui {

// Keeps the start of `field`'s text in view whenever the field is not being edited: after a text
// set from code and when the field loses the focus. While a person types, the field scrolls with
// the cursor as usual.
void ShowFromFirstCharacter(QLineEdit* field);

}  // namespace sorvel::ui
