// SPDX-License-Identifier: MIT
#include "ApplicationSetup.h"

#include <QApplication>

#include "JapaneseLocale.h"
#include "SorvelStyle.h"

namespace sorvel::ui {

void PrepareApplication(QApplication& app) {
  QApplication::setStyle(new SorvelStyle);
  InstallFontSubstitutions();
  InstallQtTranslation(app);
}

}  // namespace sorvel::ui
