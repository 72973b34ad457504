// SPDX-License-Identifier: MIT
// Saving through the window onto places that refuse the file: a missing folder, a path under a
// regular file, a full device (a small tmpfs) and a read-only one (a tmpfs remounted read-only).
// (A folder's path typed into the dialog opens that folder rather than saving onto it; the saver's
// own tests cover that case.) Each shows the error box with the system's reason, leaves the file
// that was there and the image as they were, leaves nothing behind, and a retry elsewhere succeeds.
//
// The two file systems are mounted in a private mount namespace (the test runs under unshare), so
// nothing outlives the test; where mounting is not allowed those two rows are skipped on a
// developer's machine and fail in CI (CI=true), which must test them.

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

const QByteArray kOldContents = "the file that was here before";

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mounts a tmpfs of `kilobytes` at `folder`; an empty string on success, else the reason.
QString MountTmpfs(const QString& folder, int kilobytes, unsigned long flags = 0) {
  const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
  if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags,
              options.constData()) != 0) {
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  return {};
}

QString RemountReadOnly(const QString& folder) {
  if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
              nullptr) != 0) {
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  return {};
}

// Skips a row that this machine cannot set up; in CI such a row is a failure, not a pass.
#define SKIP_UNLESS_CI(reason)                                                 \
  do {                                                                         \
    const QString why = (reason);                                              \
    if (qEnvironmentVariable("CI") == "true") QFAIL(qPrintable("CI: " + why)); \
    QSKIP(qPrintable(why));                                                    \
  } while (false)

}  // namespace

class SaveFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void faults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing folder"
                                    << "No such file or directory";
    QTest::newRow("under a regular file") << "under a regular file"
                                          << "Not a directory";
    QTest::newRow("full device") << "full device"
                                 << "No space left on device";
    QTest::newRow("read-only device") << "read-only device"
                                      << "Read-only file system";
  }

  void faults() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString place = dir.filePath("place");
    QVERIFY(QDir().mkpath(place));
    // The file the save would replace (or, where no file can be at the target, its neighbour).
    QString existing = place + "/existing.wav";
    QString target;
    if (fault == "missing folder") {
      target = place + "/no/such/folder/tone.wav";
    } else if (fault == "under a regular file") {
      target = existing + "/tone.wav";
    } else {
      const QString mounted = MountTmpfs(place, 64);
      if (!mounted.isEmpty()) SKIP_UNLESS_CI("cannot mount a tmpfs here: " + mounted);
      target = existing;
    }
    WriteFile(existing, kOldContents);
    if (fault == "full device") {
      // What is left is less than the image needs (the image is about 66 KB).
      WriteFile(place + "/filler", QByteArray(40 * 1024, 'x'));
    }
    if (fault == "read-only device") {
      const QString remounted = RemountReadOnly(place);
      if (!remounted.isEmpty()) SKIP_UNLESS_CI("cannot remount read-only: " + remounted);
    }
    const QStringList before = QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Windows w;
    Click(w.main.Bt_Gen);
    const auto image = w.main.Tone().WaveStream;
    const QString message = SaveThroughWindow(w, target);

    QCOMPARE(message, "ファイル \"" + target + "\" を作成できません。\n" + reason);
    QCOMPARE(ReadFile(existing), kOldContents);
    QCOMPARE(QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(w.main.Tone().WaveStream, image);
    QVERIFY(w.main.Bt_Gen->isEnabled() && w.main.Button2->isEnabled());

    const QString elsewhere = dir.filePath("retry.wav");
    QCOMPARE(SaveThroughWindow(w, elsewhere), QString());
    QCOMPARE(ReadFile(elsewhere), w.ImageBytes());
    ::umount2(QFile::encodeName(place).constData(), MNT_DETACH);
  }
};

QTEST_MAIN(SaveFaultsTest)
#include "SaveFaultsTest.moc"
