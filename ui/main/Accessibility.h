// SPDX-License-Identifier: MIT
#pragma once
// What a screen reader says about the main window's controls.

namespace sorvel::ui {

class TSorvelMain;

// Gives every control of `window` a Japanese accessible name and description: what it is, the
// channel it belongs to, and the key that does the same where there is one.
void DescribeControls(TSorvelMain& window);

}  // namespace sorvel::ui
