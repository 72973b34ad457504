#include "ImageSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace sorvel {
namespace {

// The path as the user chose it, made absolute against the working folder when it is relative.
QString FullPath(const QString& path) {
  const QString absolute =
      QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
  return QDir::toNativeSeparators(absolute);
}

QString CannotCreate(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル \"%1\". %2 を作成できません").arg(FullPath(path), reason);
}

// The system's own wording for an error number, in the user's language where the C library has it.
QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Hands all bytes to the file; a short write is followed by another, which either goes on or fails
// with the system's reason recorded in the file's error string.
bool WriteAll(QSaveFile& file, const WaveImage& image) {
  const char* bytes = reinterpret_cast<const char*>(image.data());
  qint64 remaining = static_cast<qint64>(image.size());
  while (remaining > 0) {
    const qint64 written = file.write(bytes, remaining);
    if (written <= 0) return false;
    bytes += written;
    remaining -= written;
  }
  return true;
}

}  // namespace

QString SaveImage(const WaveImage& image, const QString& path) {
  // QSaveFile turns a folder away in words of its own before asking the system; give the answer
  // the system gives for writing a file over a folder instead.
  if (QFileInfo(path).isDir()) return CannotCreate(path, SystemReason(EISDIR));

  QSaveFile file(path);
  errno = 0;
  if (file.open(QIODevice::WriteOnly) && WriteAll(file, image) && file.commit()) return {};
  // The system's reason, from the call that failed. Qt's own error string would do for most, but
  // it translates a few common ones through the program's Japanese Qt texts and leaves the rest to
  // the C library, which mixes languages in one message.
  const int error = errno;
  const QString reason = error != 0 ? SystemReason(error) : file.errorString();
  return CannotCreate(path, reason);  // the unfinished temporary goes with `file`
}

}  // namespace sorvel
