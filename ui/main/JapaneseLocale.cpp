// SPDX-License-Identifier: MIT
#include "ui/main/JapaneseLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sorvel::ui {

void InstallFontSubstitutions() {
  // fontconfig knows neither the full-width nor the ASCII names of the Gothic faces, so without
  // these every Japanese text would fall back to whatever face happens to cover the glyphs.
  const QStringList proportional{QStringLiteral("IPAPGothic")};
  const QStringList fixed{QStringLiteral("IPAGothic")};
  QFont::insertSubstitutions(kProportionalGothic, proportional);
  QFont::insertSubstitutions(QStringLiteral("MS PGothic"), proportional);
  QFont::insertSubstitutions(kFixedGothic, fixed);
  QFont::insertSubstitutions(QStringLiteral("MS Gothic"), fixed);
  QFont::insertSubstitutions(kSerif, {QStringLiteral("Liberation Serif")});
}

bool InstallQtTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QFont PixelFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QFont WindowFont() {
  return PixelFont(kProportionalGothic, 12);
}

}  // namespace sorvel::ui
