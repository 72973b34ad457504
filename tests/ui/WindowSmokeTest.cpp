// SPDX-License-Identifier: MIT
// The two windows on a real display server: X11 (Xvfb), Wayland (weston) or X11 through XWayland,
// at the scale the run gives. Sizes hold in logical pixels, Play builds, Save writes, "WEB" returns
// at once with or without a browser, and the preview reaches the widget and the screen drawn at
// device resolution. Where the windows land is the compositor's choice under Wayland, so their
// positions are not checked here.
//
// The run states what it expects: SORVEL_EXPECTED_PLATFORM (Qt's platform name) and
// SORVEL_EXPECTED_RATIO (device pixels per logical pixel), so a run that silently fell back to
// another platform or scale fails.

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/WindowDriver.h"
#include "ui/graph/WavePreview.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel::ui;
using namespace sorvel::ui::testing;

namespace {

double ExpectedRatio() {
  bool ok = false;
  const double ratio = qEnvironmentVariable("SORVEL_EXPECTED_RATIO").toDouble(&ok);
  return ok ? ratio : 1.0;
}

// The picture the preview should show, computed apart from the window at the device resolution.
// The drawing rules themselves are checked pixel by pixel in WavePreviewTest; here, that the
// picture reaches the widget and the screen unaltered, one canvas pixel to one device pixel.
QImage ExpectedPreview(const Windows& w, double ratio) {
  QImage image(QSize(479, 156) * ratio, QImage::Format_RGB32);
  QPainter painter(&image);
  DrawWavePreview(painter, image.width(), image.height(), w.main.Tone().settings,
                  w.main.Rb_Ch2->isChecked(), PreviewPixelsAt(ratio));
  return image;
}

// The pixels alone, whatever ratio the pixmap says they have.
QImage Pixels(const QPixmap& pixmap) {
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image;
}

// The pixels of an X window as the X server holds them, read with ImageMagick's import.
QImage XWindowShot(WId window) {
  QProcess import;
  import.start("import", {"-window", QString::number(window), "png:-"});
  // The window keeps answering the server meanwhile: import waits on it.
  const bool finished =
      QTest::qWaitFor([&] { return import.state() == QProcess::NotRunning; }, 10000);
  if (!finished || import.exitCode() != 0) return QImage();
  QImage image = QImage::fromData(import.readAllStandardOutput(), "PNG");
  image.setColorSpace(QColorSpace());  // the file names sRGB; only the pixels are compared
  return image.convertToFormat(QImage::Format_RGB32);
}

// Sets the left channel to a rectangle at 0 dB in stereo, through the controls.
void RectangleInStereo(Windows& w) {
  Click(w.main.Rb_Ch2);
  Click(w.L().Wave(sorvel::wkRec));
  w.L().level->setText("0");
}

void ShowPreview(Windows& w) {
  Click(w.main.Button8);
  QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
}

}  // namespace

class WindowSmokeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    PrepareApplication(*qApp);
    const QString platform = qEnvironmentVariable("SORVEL_EXPECTED_PLATFORM");
    if (!platform.isEmpty()) QCOMPARE(QGuiApplication::platformName(), platform);
  }

  void sizesInLogicalPixels() {
    Windows w;
    QCOMPARE(w.main.size(), QSize(480, 320));
    QCOMPARE(w.main.devicePixelRatio(), ExpectedRatio());
    QCOMPARE(w.main.grab().size(), QSize(480, 320) * ExpectedRatio());
    ShowPreview(w);
    QCOMPARE(w.graph.Pb_Graph->size(), QSize(479, 156));
    QCOMPARE(w.graph.Pb_Graph->Canvas().size(), QSize(479, 156) * ExpectedRatio());
  }

  void previewAtDeviceResolution_data() {
    QTest::addColumn<bool>("rectangleInStereo");
    QTest::newRow("start state") << false;
    QTest::newRow("rectangle 0 dB, stereo") << true;
  }

  // What the box paints is the picture computed at device resolution, pixel for pixel.
  void previewAtDeviceResolution() {
    QFETCH(bool, rectangleInStereo);
    Windows w;
    if (rectangleInStereo) RectangleInStereo(w);
    ShowPreview(w);
    const QImage expected = ExpectedPreview(w, ExpectedRatio());
    QCOMPARE(Pixels(w.graph.Pb_Graph->grab()), expected);
  }

  // What the X server holds for the preview window, read back as a screenshot tool reads it: the
  // same picture. (Qt's own grab reads the root window, which XWayland leaves black.)
  void previewOnTheScreen() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("only an X server can be read back");
    Windows w;
    RectangleInStereo(w);
    ShowPreview(w);
    const QImage expected = ExpectedPreview(w, ExpectedRatio());
    QTRY_COMPARE(XWindowShot(w.graph.winId()), expected);
  }

  void playBuildsAndSaveWrites() {
    Windows w;
    Click(w.main.Bt_Gen);
    QVERIFY(w.main.Tone().WaveStream);
    QCOMPARE(w.main.Tone().WaveStream->size(), size_t(66194));
    QVERIFY(w.main.Bt_Gen->isEnabled());

    QTemporaryDir dir;
    QCOMPARE(SaveAndReadBack(w, dir.filePath("tone.wav")), w.ImageBytes());
  }

  // "WEB" hands the page to the desktop's opener and returns at once: with no opener at all, and
  // with one that takes its time (a browser starting up).
  void webReturnsAtOnce() {
    Windows w;
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    QElapsedTimer clock;
    clock.start();
    Click(w.main.Button17);
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    const QString opened = bin.filePath("opened"), done = bin.filePath("done");
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && /bin/mv '%1.part' '%1'\n"
                       "/bin/sleep 3\n/bin/touch '%2'\n")
            .arg(opened, done)
            .toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    clock.restart();
    Click(w.main.Button17);
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!QFile::exists(done));  // the click came back while the opener was still busy
    qputenv("PATH", path);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(opened), 5000);
    QFile record(opened);
    QVERIFY(record.open(QIODevice::ReadOnly));
    QCOMPARE(record.readAll().trimmed(), TSorvelMain::WebPage().toEncoded());
    Click(w.main.Bt_Gen);  // the window goes on
    QVERIFY(w.main.Tone().WaveStream);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000);  // leave no opener running
  }
};

QTEST_MAIN(WindowSmokeTest)
#include "WindowSmokeTest.moc"
