// SPDX-License-Identifier: MIT
#include "ui/main/ImageSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "io/FileWriter.h"

namespace sorvel {
namespace {

// The path as the user chose it, made absolute against the working folder when it is relative.
QString FullPath(const QString& path) {
  const QString absolute =
      QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
  return QDir::toNativeSeparators(absolute);
}

// One sentence, then the system's reason on a line of its own, in whatever language it comes.
QString CannotCreate(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル \"%1\" を作成できません。\n%2").arg(FullPath(path), reason);
}

// The system's own wording for an error number: in the user's language where the C library has
// its messages (the application set the locale from the environment), otherwise in English.
QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString SaveImage(const WaveImage& image, const QString& path) {
  // The writer the renderer uses too; its error number comes from the call that failed.
  const int error = WriteWholeFile(QFile::encodeName(path).toStdString(), image.bytes());
  return error == 0 ? QString() : CannotCreate(path, SystemReason(error));
}

}  // namespace sorvel
