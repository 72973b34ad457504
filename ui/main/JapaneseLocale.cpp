// SPDX-License-Identifier: MIT
#include "ui/main/JapaneseLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <string_view>
#include <utility>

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

namespace {

// What the file icon provider calls the kinds of entries it does not take from the MIME database:
// the save dialog's type column shows them for folders ("Folder") and for the root ("Drive"). Qt 6
// renamed their context from QFileIconProvider, and its Japanese catalogue has no entries under
// the new name.
constexpr std::pair<std::string_view, const char*> kFileKinds[] = {
    {"Folder", "フォルダ"},         {"Drive", "ドライブ"}, {"File", "ファイル"},
    {"Shortcut", "ショートカット"}, {"Unknown", "不明"},
};

// The texts Qt's Japanese catalogue lacks; installed after it, so asked first.
class MissingJapanese : public QTranslator {
 public:
  using QTranslator::QTranslator;

  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (std::string_view(context) != "QAbstractFileIconProvider") return QString();
    for (const auto& [english, japanese] : kFileKinds) {
      if (english == sourceText) return QString::fromUtf8(japanese);
    }
    return QString();
  }
};

}  // namespace

bool InstallQtTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator) &&
         QCoreApplication::installTranslator(new MissingJapanese(&app));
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
