// SPDX-License-Identifier: MIT
#pragma once
// The program's Japanese environment: the face names its controls ask for, mapped to the faces
// installed here, and Qt's own dialog texts in Japanese.

#include <QFont>
#include <QString>

class QCoreApplication;

namespace sorvel::ui {

// The proportional and the fixed-pitch Gothic face, and the serif face of the channel letters.
inline const QString kProportionalGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFixedGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kSerif = QStringLiteral("Times New Roman");

// Maps both spellings of the two Gothic faces to the IPA look-alikes and Times New Roman to the
// metric-compatible Liberation Serif. Call once, before the first widget or font is created.
void InstallFontSubstitutions();

// Loads qtbase_ja from Qt's translation folder so that dialog and message-box buttons read
// Japanese, and the few texts of Qt's dialogs that it lacks; returns false when the file is
// missing (the buttons then stay English).
bool InstallQtTranslation(QCoreApplication& app);

// A font of the given face at a character height of `pixelSize` pixels (1..1000).
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

// The windows' default font: the proportional Gothic face at 12 pixels.
QFont WindowFont();

}  // namespace sorvel::ui
