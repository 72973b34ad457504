// SPDX-License-Identifier: MIT
// The main window's commands driven through real widgets: clicks, typing, slider moves and the
// save dialog, checked against the settings, the texts, what is visible, the preview and the
// image.

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <utility>

#include "tests/ui/WindowDriver.h"
#include "ui/graph/SorvelGraph.h"
#include "ui/graph/WavePreview.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

using namespace sorvel;
using sorvel::ui::TSorvelGraph;
using sorvel::ui::TSorvelMain;
using namespace sorvel::ui::testing;

namespace {

// Records what a widget showed each time it was painted.
class PaintRecorder : public QObject {
 public:
  // The recorder must live no longer than whatever `read` captures, since every paint of the
  // widget calls it. In the tests it is declared after the Windows it watches and so is destroyed
  // first, which also removes the filter.
  explicit PaintRecorder(QWidget* widget, std::function<QString()> read) : read_(std::move(read)) {
    widget->installEventFilter(this);
  }
  QStringList shown;

 protected:
  // A filter sees the event before the widget does, so read_ returns the state about to be drawn.
  // Returning false passes the event on; true would keep the widget from painting. Repeated paints
  // add repeated entries to `shown`.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown << read_();
    return false;
  }

 private:
  std::function<QString()> read_;
};

// Receives URLs in place of the desktop. QDesktopServices calls the handler by its method name, so
// `open` has to be a slot of a Q_OBJECT class and its name must match the string given to
// setUrlHandler.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own Windows, so no settings carry over from one to the next.
class CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // Sharp and flat move by a factor of 2^(1/12) from the initial 440: one sharp gives 466.16, two
  // give 493.88, one flat gives 415.30, and twelve sharps make the octave, 880.00.
  void stepButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("shown");
    QTest::newRow("L sharp") << "Button4" << 1 << "466.16";
    QTest::newRow("L two sharps") << "Button4" << 2 << "493.88";
    QTest::newRow("L flat") << "Button5" << 1 << "415.30";
    QTest::newRow("L *2") << "Button10" << 1 << "880.00";
    QTest::newRow("L /2") << "Button9" << 2 << "110.00";
    QTest::newRow("L +1") << "Button13" << 3 << "443.00";
    QTest::newRow("L -1") << "Button14" << 1 << "439.00";
    QTest::newRow("R sharp") << "Button6" << 12 << "880.00";
    QTest::newRow("R flat") << "Button7" << 1 << "415.30";
    QTest::newRow("R *2") << "Button12" << 1 << "880.00";
    QTest::newRow("R /2") << "Button11" << 1 << "220.00";
    QTest::newRow("R +1") << "Button16" << 1 << "441.00";
    QTest::newRow("R -1") << "Button15" << 2 << "438.00";
  }

  void stepButtons() {
    QFETCH(QString, button);
    QFETCH(int, presses);
    QFETCH(QString, shown);
    Windows w;
    // Two channels are selected first because the right panel is hidden in mono and its buttons
    // could not be clicked.
    Click(w.main.Rb_Ch2);
    auto* target = w.main.findChild<QPushButton*>(button);
    QVERIFY(target);
    // The row names only the button; the panel that contains it decides which frequency field must
    // change.
    const bool right = w.R().panel->isAncestorOf(target);
    for (int i = 0; i < presses; ++i) Click(target);
    QCOMPARE((right ? w.R().frequency : w.L().frequency)->text(), shown);
    // The untouched side still reads "440" without decimals, so this also catches a step that
    // merely rewrites the other field in the two-decimal form.
    QCOMPARE((right ? w.L().frequency : w.R().frequency)->text(), QString("440"));
  }

  void channelModeShowsAndHidesTheRightSide() {
    Windows w;
    const int h = w.graph.Pb_Graph->height();
    const QPoint lowerLeft(2, h - 2);
    Click(w.main.Rb_Ch2);
    QVERIFY(w.R().panel->isVisible() && w.main.Bt_LtoR->isVisible() && w.main.Bt_RtoL->isVisible());
    QCOMPARE(w.Preview(lowerLeft.x(), lowerLeft.y()), ui::kPreviewBackground);
    Type(w.R().level, "-20");
    Click(w.R().Wave(wkRec));

    Click(w.main.Rb_Ch1);
    QVERIFY(!w.R().panel->isVisible() && !w.main.Bt_LtoR->isVisible() &&
            !w.main.Bt_RtoL->isVisible());
    QCOMPARE(w.Preview(lowerLeft.x(), lowerLeft.y()), ui::kPreviewMonoBlock);
    // Hidden, the right channel keeps its settings.
    QCOMPARE(w.main.Tone().settings.Amp[kRight], 0.1);
    QCOMPARE(w.main.Tone().settings.Wave[kRight], int32_t{wkRec});
    Click(w.main.Rb_Ch2);
    QCOMPARE(w.R().level->text(), QString("-20"));
    QVERIFY(w.R().Wave(wkRec)->isChecked());
  }

  void waveformButtonsShowTheHarmonicsOnlyForTheSine() {
    Windows w;
    w.L().sliders[1]->setValue(40);
    Click(w.L().Wave(wkTri));
    QVERIFY(!w.L().harmonicPanel->isVisible());
    QCOMPARE(w.main.Tone().settings.Wave[kLeft], int32_t{wkTri});
    Click(w.L().Wave(wkSin));
    QVERIFY(w.L().harmonicPanel->isVisible());
    QCOMPARE(w.L().sliders[0]->value(), 100);
    QCOMPARE(w.L().sliders[1]->value(), 40);
    QCOMPARE(w.main.Tone().settings.Wave[kLeft], int32_t{wkSin});
    // Each harmonic is its slider's share of the sum: with the first slider at 100 and the second
    // at 40, the second gets 40 / 140.
    QCOMPARE(w.main.Tone().settings.Harm[kLeft][1], 40 / 140.0);
  }

  void levelTypingAndSlidersFollowAtOnce() {
    Windows w;
    // The preview's sine peaks at the first quarter period, the vertex nearest n / 8 of the n
    // columns between the margins: 0.32 x H/5 above its zero line at -10 dB, H/5 at 0 dB.
    const int width = w.graph.Pb_Graph->width(), height = w.graph.Pb_Graph->height();
    const int n = width - 20;
    const int peakX = 10 + qRound(n / 8.0);
    // The zero line lies at a quarter of the height and y grows downwards, so the full-scale peak
    // is H/5 subtracted from it. At the initial -10 dB the curve stays below this pixel, hence the
    // negative check first.
    const int fullPeakY = height / 4 - qRound(height / 5.0);
    QVERIFY(w.Preview(peakX, fullPeakY) != ui::kPreviewLeftCurve);
    Type(w.L().level, "0");
    QCOMPARE(w.main.Tone().settings.Amp[kLeft], 1.0);
    QCOMPARE(w.Preview(peakX, fullPeakY), ui::kPreviewLeftCurve);
    // Text that is no number leaves the last valid amplitude in force.
    Type(w.L().level, "abc");
    QCOMPARE(w.main.Tone().settings.Amp[kLeft], 1.0);
    w.L().sliders[0]->setValue(0);  // all sliders at 0: the pure fundamental again
    QCOMPARE(w.main.Tone().settings.Harm[kLeft][0], 1.0);
    w.R().sliders[2]->setValue(100);
    // The first slider still stands at 100, so the third one's share is 100 / 200. The right panel
    // is hidden here, yet its sliders still reach the settings.
    QCOMPARE(w.main.Tone().settings.Harm[kRight][2], 0.5);
  }

  void copyGivesTheOtherChannelTheSameTone() {
    Windows w;
    Click(w.main.Rb_Ch2);
    Click(w.L().Step(FrequencyStep::kSharp));  // 466.16
    Click(w.L().Wave(wkNok));
    Type(w.L().level, "-6");
    // Moved while the waveform hides the harmonics, so the copy has to carry slider positions that
    // are not on screen.
    w.L().sliders[1]->setValue(30);
    Click(w.main.Bt_LtoR);

    QCOMPARE(w.R().frequency->text(), QString("466.16"));
    QCOMPARE(w.R().level->text(), QString("-6"));
    QVERIFY(w.R().Wave(wkNok)->isChecked());
    QVERIFY(!w.R().harmonicPanel->isVisible());
    for (int k = 0; k < kHarmonicCount; ++k) {
      QCOMPARE(w.R().sliders[k]->value(), w.L().sliders[k]->value());
    }
    // A reference to the live settings, not a copy: the last check of this test relies on it to
    // see the change made by the copy back.
    const ToneSettings& s = w.main.Tone().settings;
    QCOMPARE(s.Wave[kRight], int32_t{wkNok});
    QCOMPARE(s.Amp[kRight], s.Amp[kLeft]);
    QVERIFY(s.Harm[kRight] == s.Harm[kLeft]);

    Click(w.main.Bt_Gen);
    const QByteArray image = w.ImageBytes();
    QCOMPARE(image.size(), 44 + 2 * 66150);
    // 8-bit stereo interleaves one byte per channel after the 44-byte header, so equal neighbours
    // mean both channels sound the same.
    for (qsizetype at = 44; at < image.size(); at += 2) QCOMPARE(image[at + 1], image[at]);

    // And back: the left channel takes the right one's settings.
    Click(w.R().Wave(wkTri));
    Type(w.R().level, "-12");
    Click(w.main.Bt_RtoL);
    QVERIFY(w.L().Wave(wkTri)->isChecked());
    QCOMPARE(w.L().level->text(), QString("-12"));
    QCOMPARE(s.Wave[kLeft], int32_t{wkTri});
  }

  void aStepAfterACopyStartsFromTheStoredValue() {
    Windows w;
    Click(w.main.Rb_Ch2);
    Click(w.L().Step(FrequencyStep::kSharp));
    Click(w.main.Bt_LtoR);
    // The copy changed the right field's text but not the stored frequency a step starts from. The
    // step therefore goes from 440 to 466.16 and not from 466.16 to 493.88.
    Click(w.R().Step(FrequencyStep::kSharp));  // right sharp from the stored 440
    QCOMPARE(w.R().frequency->text(), QString("466.16"));

    Windows played;
    Click(played.main.Rb_Ch2);
    Click(played.L().Step(FrequencyStep::kSharp));
    Click(played.main.Bt_LtoR);
    Click(played.main.Bt_Gen);  // reads 466.16 back into the right channel
    Click(played.R().Step(FrequencyStep::kSharp));
    QCOMPARE(played.R().frequency->text(), QString("493.88"));
  }

  void playBuildsOnlyWhatChanged() {
    Windows w;
    QVERIFY(!w.main.Tone().WaveStream);
    Click(w.main.Bt_Gen);
    // Holding this pointer keeps the first image alive, so a later image cannot reuse its address
    // and the pointer comparisons below really tell a rebuild from a reuse.
    const auto first = w.main.Tone().WaveStream;
    QVERIFY(first);
    // 44 header bytes plus 66150 frames of 8-bit mono, which is 3 s at 22050 Hz.
    QCOMPARE(first->size(), size_t{66194});
    QCOMPARE(w.L().frequency->text(), QString("440"));

    // Installed after the first build, so the caption painted during that one is not recorded.
    PaintRecorder caption(w.main.Bt_Gen, [&] { return w.main.Bt_Gen->text(); });
    Click(w.main.Bt_Gen);
    QCOMPARE(w.main.Tone().WaveStream, first);
    QVERIFY(!caption.shown.contains("生成中"));

    Click(w.main.Rb_SB16);  // no handler of its own; read by the next build
    Click(w.main.Bt_Gen);
    QVERIFY(w.main.Tone().WaveStream != first);
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t{44 + 2 * 66150});
  }

  void aBuildShowsItsProgressOnScreen() {
    Windows w;
    // The largest format and ten raised sliders make the build long enough for many progress steps
    // to be painted.
    w.main.CB_PlayTime->setCurrentText("30");
    Click(w.main.Rb_Rate4410);
    Click(w.main.Rb_SB16);
    Click(w.main.Rb_Ch2);
    for (QScrollBar* slider : w.L().sliders) slider->setValue(50);
    QStringList enabledWhileGenerating;
    PaintRecorder caption(w.main.Bt_Gen, [&] {
      if (w.main.Bt_Gen->text() == "生成中") {
        // Two digits, one per button: "00" means both were disabled while the caption was painted.
        enabledWhileGenerating << QString::number(w.main.Bt_Gen->isEnabled()) +
                                      QString::number(w.main.Button3->isEnabled());
      }
      return w.main.Bt_Gen->text();
    });
    PaintRecorder bar(w.main.ProgressBar1,
                      [&] { return QString::number(w.main.ProgressBar1->value()); });
    Click(w.main.Bt_Gen);

    QVERIFY(caption.shown.contains("生成中"));
    QCOMPARE(caption.shown.last(), QString("再生"));
    QVERIFY(!enabledWhileGenerating.isEmpty());
    QVERIFY(!enabledWhileGenerating.contains("1") && enabledWhileGenerating.count("00") > 0);
    // The set drops repeated paints of the same value, so at least 50 different bar positions must
    // have reached the screen.
    const QSet<QString> positions(bar.shown.begin(), bar.shown.end());
    QVERIFY2(positions.size() >= 50, qPrintable(bar.shown.join(' ')));
    QCOMPARE(w.main.ProgressBar1->value(), 0);
    QVERIFY(w.main.Bt_Gen->isEnabled() && w.main.Button3->isEnabled());
    // 44 + 30 x 44100 frames x 4 bytes.
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t{5292044});
  }

  void saveWritesTheLastImageBuilt() {
    QTemporaryDir dir;
    Windows w;
    Click(w.main.Button2);  // before the first Play: nothing at all
    QTest::qWait(100);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!w.main.findChild<QFileDialog*>());

    Click(w.main.Bt_Gen);
    const QByteArray played = w.ImageBytes();
    Click(w.L().Wave(wkRec));  // changed but not played: the file still holds the earlier tone
    QString initialName;
    // Placeholders that fail the checks below if the dialog's values are never read.
    QStringList filters{"not seen"};
    QString suffix{"not seen"};
    bool qtDialog = false;
    // Set up before the click, because the modal dialog holds Click until it is closed.
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return modal->close();
      qtDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      initialName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      // No extension: used as typed.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir.filePath("tone"));
      // QFileDialog declares accept protected while QDialog has it public. The call is virtual, so
      // the file dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();
      return true;
    });
    Click(w.main.Button2);
    QVERIFY(qtDialog);
    // No filter of our own: at most Qt's catch-all, whatever its language.
    QVERIFY2(filters.size() <= 1 && (filters.isEmpty() || filters[0].endsWith("(*)")),
             qPrintable(filters.join('|')));
    QVERIFY(suffix.isEmpty());
    QCOMPARE(initialName, QString("tmp.wav"));
    QFile saved(dir.filePath("tone"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), played);
  }

  void aFailedSaveShowsTheErrorAndARetryWorks() {
    QTemporaryDir dir;
    Windows w;
    Click(w.main.Bt_Gen);
    const auto image = w.main.Tone().WaveStream;
    // The parent folders do not exist, so the file cannot be created.
    const QString bad = dir.filePath("missing/folder/tone.wav");
    const QString message = SaveThroughWindow(w, bad);
    const QString sentence =
        "ファイル \"" + QDir::toNativeSeparators(bad) + "\" を作成できません。\n";
    QVERIFY2(message.startsWith(sentence), qPrintable(message));
    QVERIFY(message.size() > sentence.size() + 8);  // the system's reason
    QCOMPARE(w.main.Tone().WaveStream, image);
    QVERIFY(w.main.isVisible() && w.main.Bt_Gen->isEnabled());

    QCOMPARE(SaveAndReadBack(w, dir.filePath("tone.wav")), w.ImageBytes());
  }

  void webOpensThePageAndIgnoresTheResult() {
    Windows w;
    UrlCatcher catcher;
    // Both schemes are caught because the page is a local file by default and an http address when
    // a host is configured.
    for (const char* scheme : {"file", "http"}) {
      QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    Click(w.main.Button17);
    // Handlers are removed before the second click, which has to take the ordinary route, and
    // before the catcher goes out of scope.
    for (const char* scheme : {"file", "http"}) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.opened, QList<QUrl>{TSorvelMain::WebPage()});
    // The installed page by default, a configured host's page otherwise.
    QVERIFY(catcher.opened[0].isLocalFile() || catcher.opened[0].scheme() == "http");
    QCOMPARE(catcher.opened[0].fileName(), QString("FromSorvel.html"));

    // No browser here: nothing is shown and the window goes on.
    const auto before = QApplication::topLevelWidgets().size();
    Click(w.main.Button17);
    QTest::qWait(100);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // An unchanged count of top-level widgets also rules out a non-modal message window, which the
    // modal check above would miss.
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    Click(w.main.Bt_Gen);
    QVERIFY(w.main.Tone().WaveStream);
  }

  void exitClosesTheWindow() {
    Windows w;
    Click(w.main.Button3);
    QVERIFY(!w.main.isVisible());
  }
};

// Supplies main and the application object that qApp refers to in initTestCase. The .moc include
// has to follow because Q_OBJECT classes are defined in this .cpp and not in a header.
QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
