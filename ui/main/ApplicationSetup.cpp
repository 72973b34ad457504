// SPDX-License-Identifier: MIT
#include "ui/main/ApplicationSetup.h"

#include <QApplication>

#include "ui/main/JapaneseLocale.h"
#include "ui/main/SorvelStyle.h"

namespace sorvel::ui {

void PrepareApplication(QApplication& app) {
  QApplication::setStyle(new SorvelStyle);
  InstallFontSubstitutions();
  InstallQtTranslation(app);
}

}  // namespace sorvel::ui
