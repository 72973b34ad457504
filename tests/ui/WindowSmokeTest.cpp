// SPDX-License-Identifier: MIT
// The two windows on a real display server: X11 (Xvfb), Wayland (weston) or X11 through XWayland,
// at the scale the run gives. Sizes hold in logical pixels, Play builds, Save writes, "WEB" returns
// at once with or without a browser, and the preview reaches the widget and the screen drawn at
// device resolution. Where the windows land is the compositor's choice under Wayland; on X11, with
// or without a window manager, the preview opens below the main window.
//
// The run states what it expects: SORVEL_EXPECTED_PLATFORM (Qt's platform name) and
// SORVEL_EXPECTED_RATIO (device pixels per logical pixel), so a run that silently fell back to
// another platform or scale fails.

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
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

// xwininfo's report on an X window.
QString XWindowInfo(const QStringList& arguments) {
  QProcess info;
  info.start("xwininfo", arguments);
  if (!info.waitForFinished(10000) || info.exitCode() != 0) return QString();
  return QString::fromUtf8(info.readAllStandardOutput());
}

int Field(const QString& report, const QString& name) {
  const QRegularExpression line("^\\s*" + QRegularExpression::escape(name) + ":\\s*(-?\\d+)",
                                QRegularExpression::MultilineOption);
  return line.match(report).captured(1).toInt();
}

// Where an X window is on the screen, in device pixels.
QRect ScreenRect(const QString& window) {
  const QString report = XWindowInfo({"-id", window});
  return QRect(Field(report, "Absolute upper-left X"), Field(report, "Absolute upper-left Y"),
               Field(report, "Width"), Field(report, "Height"));
}

// A client window and the top-level window holding it: the window manager's frame, or the window
// itself where no window manager reparents it.
struct XPlacement {
  QRect client;
  QRect frame;
};

XPlacement Placement(WId window) {
  QString id = QString::number(window);
  const QString client = id;
  for (int depth = 0; depth < 8; ++depth) {
    const QString tree = XWindowInfo({"-tree", "-id", id});
    const QString root =
        QRegularExpression("Root window id: (0x[0-9a-f]+)").match(tree).captured(1);
    const QString parent =
        QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree).captured(1);
    if (parent.isEmpty() || parent == root) break;
    id = parent;
  }
  return {ScreenRect(client), ScreenRect(id)};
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

  // The preview opens with all of it, frame included, below the main window's frame: it hides
  // none of the main window (its lower harmonic rows, Exit, WEB), with no window manager (the two
  // client areas meet) or under one (the two frames meet). Its left edge is the main window's,
  // its size its own. Measured on the X server.
  void previewOpensBelowTheMainWindow() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("Wayland places windows itself");
    Windows w;
    // A person clicks once the main window has settled where the window manager, if any, put it
    // and Qt has heard so. Weston's X window manager never tells: Qt goes on holding the window
    // unframed at 207, 128, and places the preview by that.
    const auto settled = [&] {
      return w.main.geometry().topLeft() * ExpectedRatio() ==
             Placement(w.main.winId()).client.topLeft();
    };
    if (!QTest::qWaitFor(settled, 3000)) {
      QSKIP("the window manager did not tell where it put the main window");
    }
    ShowPreview(w);
    XPlacement main, preview;
    QTRY_VERIFY_WITH_TIMEOUT((preview = Placement(w.graph.winId())).client.top() > 0, 5000);
    QTest::qWait(200);  // until the window manager has framed and placed it
    main = Placement(w.main.winId());
    preview = Placement(w.graph.winId());
    const QString where = QString("main %1,%2 in %3,%4 %5x%6, preview %7,%8 in %9,%10")
                              .arg(main.client.x())
                              .arg(main.client.y())
                              .arg(main.frame.x())
                              .arg(main.frame.y())
                              .arg(main.frame.width())
                              .arg(main.frame.height())
                              .arg(preview.client.x())
                              .arg(preview.client.y())
                              .arg(preview.frame.x())
                              .arg(preview.frame.y());
    QVERIFY2(preview.frame.top() == main.frame.bottom() + 1, qPrintable(where));
    QVERIFY2(preview.client.left() == main.client.left(), qPrintable(where));
    QCOMPARE(preview.client.size(), QSize(479, 156) * ExpectedRatio());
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
