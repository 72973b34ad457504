// SPDX-License-Identifier: MIT
// Play when the machine is short of room: with no memory for the image, through an injected
// renderer and then for real, with the process's address space cut to just above what it uses, the
// window shows its error box and carries on as before (buttons enabled, "再生" back, the bar at 0,
// the previous image current and savable, and the next Play builds). With room for the image but
// none for the build's threads, it builds on one thread and shows nothing.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <new>

#include "synth/windowtone/ReferenceRender.h"
#include "tests/ui/WindowDriver.h"
#include "tests/windowtone/AddressSpaceLimit.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

const QString kNoMemory = QStringLiteral("メモリが足りないため、音を生成できません");

struct ErrorBox {
  QString objectName;
  QString text;
};

// Presses Play and returns the error box that came up, closing it; empty when none came.
ErrorBox PlayAndReadErrorBox(Windows& w) {
  ErrorBox seen;
  QTimer responder;
  QObject::connect(&responder, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    seen = {box->objectName(), box->text()};
    box->accept();
  });
  responder.start(20);
  Click(w.main.Bt_Gen);  // returns once the box is closed
  return seen;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's state after a failed Play: what a person sees and what Save would write.
void CheckCarriesOn(Windows& w, const std::shared_ptr<const WaveImage>& previous) {
  QVERIFY(w.main.Bt_Gen->isEnabled() && w.main.Button3->isEnabled());
  QCOMPARE(w.main.Bt_Gen->text(), QString("再生"));
  QCOMPARE(w.main.ProgressBar1->value(), 0);
  QCOMPARE(w.main.Tone().WaveStream, previous);
  QCOMPARE(w.main.Tone().settings.Generated, previous != nullptr);
}

// The largest image there is: 16-bit stereo at 44100 Hz for 30 s, 5 292 044 bytes.
void AskForTheLargestImage(Windows& w) {
  w.main.CB_PlayTime->setCurrentText("30");
  Click(w.main.Rb_Rate4410);
  Click(w.main.Rb_SB16);
  Click(w.main.Rb_Ch2);
}

}  // namespace

class BuildFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // With room for a 1-second image but none for a thread's stack, as after the box below on a
  // crowded machine, Play builds on one thread: no box, and the image the reference builds. First:
  // the C library keeps the stacks of finished threads for new ones, so after any build a helper
  // would start without new room.
  void noRoomForThreadsBuildsOnOne() {
    if (test::kAddressSanitizer) QSKIP(test::kNoLimitUnderAsan);
    Windows w;
    w.main.CB_PlayTime->setCurrentText("1");
    ErrorBox box;
    {
      test::AddressSpaceLimit limit(2048);  // 2 MiB: room for the box too, should one come
      QVERIFY(limit.Set());
      box = PlayAndReadErrorBox(w);
      QVERIFY(limit.Lift());
    }
    QVERIFY2(box.objectName.isEmpty(), qPrintable(box.text));
    QVERIFY(w.main.Tone().WaveStream);
    const auto reference = RenderReference(w.main.Tone().PrevParams, nullptr);
    QVERIFY(std::ranges::equal(w.main.Tone().WaveStream->bytes(), reference->bytes()));
  }

  void injectedFailure_data() {
    QTest::addColumn<bool>("afterAGoodBuild");
    QTest::newRow("first Play") << false;
    QTest::newRow("after a Play") << true;
  }

  void injectedFailure() {
    QFETCH(bool, afterAGoodBuild);
    QTemporaryDir dir;
    Windows w;
    if (afterAGoodBuild) Click(w.main.Bt_Gen);
    const auto previous = w.main.Tone().WaveStream;
    QCOMPARE(bool(previous), afterAGoodBuild);

    w.main.UseRenderer(
        [](const TWaveParams&, const ProgressFn& progress) -> std::shared_ptr<const WaveImage> {
          progress(50);
          throw std::bad_alloc();
        });
    Click(w.main.Rb_SB16);
    const ErrorBox box = PlayAndReadErrorBox(w);
    QCOMPARE(box.objectName, QString("BuildErrorBox"));
    QCOMPARE(box.text, kNoMemory);
    CheckCarriesOn(w, previous);

    // Save writes the image that is still current, or does nothing when there is none.
    const QString saved = dir.filePath("saved.wav");
    if (afterAGoodBuild) {
      QCOMPARE(SaveThroughWindow(w, saved), QString());
      QCOMPARE(ReadFile(saved), w.ImageBytes());
    } else {
      Click(w.main.Button2);
      QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Nothing changed since the failure, and the next Play builds.
    w.main.UseRenderer(RenderFast);
    QCOMPARE(PlayAndReadErrorBox(w).objectName, QString());
    QVERIFY(w.main.Tone().WaveStream && w.main.Tone().WaveStream != previous);
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t{44 + 2 * 66150});
    QVERIFY(w.main.Tone().settings.Generated);
  }

  // Last: the limit is lifted again at the end, but the address space stays fragmented.
  void realAddressSpaceLimit() {
    if (test::kAddressSanitizer) QSKIP(test::kNoLimitUnderAsan);
    Windows w;
    Click(w.main.Bt_Gen);
    const auto previous = w.main.Tone().WaveStream;
    AskForTheLargestImage(w);

    ErrorBox box;
    {
      // A few MiB above what the process already spans: room for the box, none for the image's
      // 6 MiB mapping.
      test::AddressSpaceLimit limit(4096);
      QVERIFY(limit.Set());
      box = PlayAndReadErrorBox(w);
      QVERIFY(limit.Lift());
    }

    QCOMPARE(box.objectName, QString("BuildErrorBox"));
    QCOMPARE(box.text, kNoMemory);
    CheckCarriesOn(w, previous);

    QCOMPARE(PlayAndReadErrorBox(w).objectName, QString());
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t{5292044});
  }
};

QTEST_MAIN(BuildFaultsTest)
#include "BuildFaultsTest.moc"
