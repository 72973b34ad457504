// SPDX-License-Identifier: MIT
// The window beside a sound server that hangs (a private PulseAudio stopped with SIGSTOP): Play
// returns at once, the window goes on painting and every other command works, a press made while
// the server was frozen never sounds later, the next Play after it continues is heard, and the
// window closes without waiting for the server. Run under scripts/with-sound-server.sh.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

constexpr qint64 kReturnsAtOnceMs = 100;
constexpr int kRecordRate = 44100;  // the private server's null sink

// Stops the private server; continues it when it goes out of scope, whatever the test's outcome.
class FrozenServer {
 public:
  explicit FrozenServer(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
  ~FrozenServer() { Continue(); }
  void Continue() {
    if (pid_ > 0) ::kill(std::exchange(pid_, 0), SIGCONT);
  }

 private:
  pid_t pid_;
};

// Records the null sink's monitor, with a silent low-latency stream beside it so that the idle
// sink hands the recorder data at once.
class Recording {
 public:
  explicit Recording(const QString& path) : path_(path) {
    keeper_.start("pacat", {"--playback", "--raw", "--latency-msec=20", "/dev/zero"});
    recorder_.setStandardOutputFile(path_);
    recorder_.start("parec", {"--device=out.monitor", "--format=s16le", "--rate=44100",
                              "--channels=2", "--latency-msec=20", "--raw"});
    QElapsedTimer waited;
    waited.start();
    while (QFile(path_).size() < kRecordRate / 10 * 4 && waited.elapsed() < 10000) {
      QTest::qWait(20);
    }
  }
  ~Recording() { End(); }

  // Frames in which either channel is not silent.
  int SoundingFrames() {
    End();
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    int sounding = 0;
    for (qsizetype i = 0; i + 1 < bytes.size() / 2; i += 2) {
      sounding += samples[i] != 0 || samples[i + 1] != 0;
    }
    return sounding;
  }

 private:
  void End() {
    for (QProcess* process : {&recorder_, &keeper_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      process->waitForFinished(5000);
    }
  }

  QString path_;
  QProcess keeper_, recorder_;
};

qint64 TimedClick(QAbstractButton* button) {
  QElapsedTimer timer;
  timer.start();
  Click(button);
  return timer.elapsed();
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

}  // namespace

class FrozenServerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    sorvel::ui::PrepareApplication(*qApp);
    serverPid_ = qEnvironmentVariableIntValue("SORVEL_PULSE_PID");
    QVERIFY2(serverPid_ > 0, "run under scripts/with-sound-server.sh");
    QVERIFY(folder_.isValid());
  }

  void theWindowGoesOnAndTheNextPlayAfterTheServerContinuesIsHeard() {
    Windows w;
    ui::TSorvelMain& m = w.main;
    m.CB_PlayTime->setCurrentIndex(0);  // 1 s
    Click(m.Bt_Gen);
    QVERIFY(m.Player().IsPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!m.Player().IsPlaying(), 5000);

    FrozenServer frozen(serverPid_);
    QTest::qWait(100);
    for (int press = 0; press < 5; ++press) {
      const qint64 ms = TimedClick(m.Bt_Gen);
      QVERIFY2(ms < kReturnsAtOnceMs, qPrintable(QString("Play took %1 ms").arg(ms)));
      QVERIFY(m.Bt_Gen->isEnabled() && m.Button3->isEnabled());
      QTest::qWait(50);
    }

    PaintCounter counter;
    m.installEventFilter(&counter);
    m.update();
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 1000);
    m.removeEventFilter(&counter);

    Click(m.Controls(kLeft).Step(FrequencyStep::kPlusOne));  // "+1"
    QCOMPARE(m.Controls(kLeft).frequency->text(), QString("441.00"));
    const QString saved = folder_.filePath("frozen.wav");
    SaveAs(saved);
    Click(m.Button2);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), w.ImageBytes());

    // Long enough for every press made while frozen to have been given up.
    QTest::qWait(1500);
    QVERIFY(!m.Player().IsPlaying());
    frozen.Continue();
    {
      Recording afterwards(folder_.filePath("after-continue.raw"));
      QTest::qWait(1500);
      QCOMPARE(afterwards.SoundingFrames(), 0);  // nothing asked for while frozen sounds now
    }

    Recording next(folder_.filePath("next-play.raw"));
    const qint64 ms = TimedClick(m.Bt_Gen);  // builds 441 Hz and plays it
    QVERIFY2(ms < kReturnsAtOnceMs, qPrintable(QString("Play took %1 ms").arg(ms)));
    QVERIFY(m.Player().IsPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!m.Player().IsPlaying(), 5000);
    const int sounding = next.SoundingFrames();
    qInfo("next Play after the server continued: %d frames sounding of %d", sounding, kRecordRate);
    QVERIFY(sounding > kRecordRate * 9 / 10);
  }

  void theWindowClosesWithoutWaitingForAFrozenServer() {
    auto w = std::make_unique<Windows>();
    Click(w->main.Bt_Gen);
    QTest::qWait(200);
    FrozenServer frozen(serverPid_);
    QTest::qWait(100);
    QVERIFY(TimedClick(w->main.Bt_Gen) < kReturnsAtOnceMs);
    QElapsedTimer timer;
    timer.start();
    Click(w->main.Button3);  // "終了"
    QVERIFY(!w->main.isVisible());
    w.reset();
    const qint64 ms = timer.elapsed();
    QVERIFY2(ms < 500, qPrintable(QString("closing took %1 ms").arg(ms)));
  }

 private:
  pid_t serverPid_ = 0;
  QTemporaryDir folder_;
};

QTEST_MAIN(FrozenServerTest)
#include "FrozenServerTest.moc"
