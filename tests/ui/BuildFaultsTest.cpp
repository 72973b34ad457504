// SPDX-License-Identifier: MIT
// Play when the machine refuses the build: the renderer runs out of memory or cannot start its
// threads, first through an injected renderer and then for real, with the process's address space
// cut to just above what it uses. Each time the window shows its error box and carries on as
// before: buttons enabled, "再生" back, the bar at 0, the previous image current and savable, and
// the next Play builds.

#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // GCC
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);  // clang
#else
constexpr bool kAddressSanitizer = false;
#endif

const QString kNoMemory = QStringLiteral("メモリが足りないため、音を生成できません");
const QString kNoThreads = QStringLiteral("計算用のスレッドを開始できないため、音を生成できません");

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

long VirtualMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

}  // namespace

class BuildFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void injectedFailure_data() {
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<bool>("afterAGoodBuild");
    QTest::newRow("no memory, first Play") << true << false;
    QTest::newRow("no thread, first Play") << false << false;
    QTest::newRow("no memory, after a Play") << true << true;
    QTest::newRow("no thread, after a Play") << false << true;
  }

  void injectedFailure() {
    QFETCH(bool, outOfMemory);
    QFETCH(bool, afterAGoodBuild);
    QTemporaryDir dir;
    Windows w;
    if (afterAGoodBuild) Click(w.main.Bt_Gen);
    const auto previous = w.main.Tone().WaveStream;
    QCOMPARE(bool(previous), afterAGoodBuild);

    w.main.UseRenderer(
        [outOfMemory](const TWaveParams&,
                      const ProgressFn& progress) -> std::shared_ptr<const WaveImage> {
          progress(50);
          if (outOfMemory) throw std::bad_alloc();
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    Click(w.main.Rb_SB16);
    const ErrorBox box = PlayAndReadErrorBox(w);
    QCOMPARE(box.objectName, QString("BuildErrorBox"));
    QCOMPARE(box.text, outOfMemory ? kNoMemory : kNoThreads);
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
    if (kAddressSanitizer) {
      QSKIP(
          "meaningless under AddressSanitizer: its shadow memory spans terabytes and its own "
          "allocator ends the process when the address space runs out");
    }
    Windows w;
    Click(w.main.Bt_Gen);
    const auto previous = w.main.Tone().WaveStream;
    AskForTheLargestImage(w);

    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_AS, &original) == 0);
    // A few MiB above what the process already spans: room for the box, none for the image's
    // 6 MiB mapping or a thread's stack.
    const long used = VirtualMemoryKiB();
    QVERIFY(used > 0);
    rlimit tight = original;
    tight.rlim_cur = static_cast<rlim_t>(used + 4096) * 1024;
    QVERIFY(::setrlimit(RLIMIT_AS, &tight) == 0);
    const ErrorBox box = PlayAndReadErrorBox(w);
    QVERIFY(::setrlimit(RLIMIT_AS, &original) == 0);

    QCOMPARE(box.objectName, QString("BuildErrorBox"));
    QVERIFY2(box.text == kNoMemory || box.text == kNoThreads, qPrintable(box.text));
    CheckCarriesOn(w, previous);

    QCOMPARE(PlayAndReadErrorBox(w).objectName, QString());
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t{5292044});
  }
};

QTEST_MAIN(BuildFaultsTest)
#include "BuildFaultsTest.moc"
