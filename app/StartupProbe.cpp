// SPDX-License-Identifier: MIT
#include "app/StartupProbe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace sorvel {
namespace {

class FirstPaintProbe : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // Taken off at the first paint, so a later repaint cannot start a second timer and print
      // another line.
      watched->removeEventFilter(this);
      // Stamped once the paint has been handed to the display, after the current event.
      QTimer::singleShot(0, this, [this] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-paint %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        // Output to a pipe is block-buffered; without the flush a reader could wait until the
        // program exits.
        std::fflush(stdout);
        deleteLater();
      });
    }
    // False lets the window handle the event; true would keep it from painting.
    return false;
  }
};

}  // namespace

void InstallStartupProbe(QWidget& window) {
  if (qEnvironmentVariableIsEmpty("SORVEL_STARTUP_PROBE")) return;
  // The window owns the probe, so one that sees no paint is deleted with it.
  window.installEventFilter(new FirstPaintProbe(&window));
}

}  // namespace sorvel
