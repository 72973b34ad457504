// SPDX-License-Identifier: MIT
#include "ui/main/WebPage.h"

#include <QDir>

namespace sorvel::ui {

QUrl WebPageUrl(const QString& host, const QString& programDir, const QString& pageFromProgramDir) {
  if (!host.isEmpty()) return QUrl(QStringLiteral("http://%1/FromSorvel.html").arg(host));
  return QUrl::fromLocalFile(QDir::cleanPath(QDir(programDir).filePath(pageFromProgramDir)));
}

}  // namespace sorvel::ui
