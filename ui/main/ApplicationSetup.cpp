// SPDX-License-Identifier: MIT
#include "ui/main/ApplicationSetup.h"

#include <QApplication>

#include "ui/main/JapaneseLocale.h"
#include "ui/main/SorvelStyle.h"

namespace sorvel::ui {

void PrepareApplication(QApplication& app) {
  // Wayland's app_id. On X11 the entry is matched by the WM_CLASS instance, which main() names
  // with Qt's -name option.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  // What screen readers call the application, and the WM_CLASS class. It is the application's name
  // and not its display name: Qt appends a display name to every window title ("Sorvel Ver0.8 —
  // Sorvel"), and the titles are the windows' own.
  QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
  QApplication::setStyle(new SorvelStyle);
  InstallFontSubstitutions();
  InstallQtTranslation(app);
}

}  // namespace sorvel::ui
