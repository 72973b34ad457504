// SPDX-License-Identifier: MIT
#pragma once
// Start-up timing, off unless asked for: with SORVEL_STARTUP_PROBE set in the environment the
// program prints "first-paint <ns since the Unix epoch>" on stdout once the main window has been
// painted for the first time. scripts/startup-time.py reads it.

class QWidget;

namespace sorvel {

// Watches `window` for its first paint when the environment asks for it; otherwise does nothing.
void InstallStartupProbe(QWidget& window);

}  // namespace sorvel
