// SPDX-License-Identifier: MIT
// The preview window's life beside the main window: created hidden, shown by "波形表示", hidden
// by closing, following resizes, drawing the current settings even while hidden, and never
// keeping the program alive once the main window is closed.

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "ui/graph/SorvelGraph.h"
#include "ui/graph/WavePreview.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

using sorvel::ui::TSorvelGraph;
using sorvel::ui::TSorvelMain;

namespace {

// The two windows wired as the start-up routine wires them.
struct Windows {
  TSorvelMain main;
  TSorvelGraph graph{main};
  Windows() { main.AttachPreview(&graph); }
};

QColor CanvasPixel(TSorvelGraph& graph, int x, int y) {
  return graph.Pb_Graph->Canvas().pixelColor(x, y);
}

}  // namespace

class PreviewWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void createdHiddenBelowTheMainWindow() {
    Windows w;
    QVERIFY(w.graph.isHidden());
    QCOMPARE(w.graph.windowTitle(), QString("SorvelGraph"));
    QCOMPARE(w.graph.size(), QSize(479, 156));
    QCOMPARE(w.graph.Pb_Graph->objectName(), QString("Pb_Graph"));
    QCOMPARE(w.graph.Pb_Graph->geometry(), QRect(0, 0, 479, 156));
    QVERIFY(w.graph.maximumSize().width() > 479);  // resizable
  }

  // "波形表示" shows the window with its frame below the main window's, at its left edge,
  // covering none of its controls.
  void button8ShowsItAndClosingOnlyHidesIt() {
    Windows w;
    w.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.main));

    QTest::mouseClick(w.main.Button8, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
    QCOMPARE(w.graph.frameGeometry().topLeft(), QPoint(207, w.main.frameGeometry().bottom() + 1));
    QCOMPARE(w.graph.size(), QSize(479, 156));
    // What is on screen is the picture of the start state.
    const QImage shown = w.graph.Pb_Graph->grab().toImage();
    QCOMPARE(shown.size(), QSize(479, 156));
    QCOMPARE(shown.pixelColor(0, 156 / 4), sorvel::ui::kPreviewGrid);
    QCOMPARE(shown.pixelColor(5, 155), sorvel::ui::kPreviewMonoBlock);

    // Moved by its user, closed and shown again, it comes back where it was left.
    w.graph.move(300, 500);
    QVERIFY(w.graph.close());
    QVERIFY(w.graph.isHidden());
    QVERIFY(w.main.isVisible());

    QTest::mouseClick(w.main.Button8, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
    QCOMPARE(w.graph.pos(), QPoint(300, 500));
  }

  void theBoxFollowsTheWindowSize() {
    Windows w;
    w.graph.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
    w.graph.resize(300, 200);
    QTRY_COMPARE(w.graph.Pb_Graph->size(), QSize(300, 200));
    const QImage shown = w.graph.Pb_Graph->grab().toImage();
    QCOMPARE(shown.size(), QSize(300, 200));
    QCOMPARE(shown.pixelColor(150, 0), sorvel::ui::kPreviewGrid);   // x = W div 2
    QCOMPARE(shown.pixelColor(290, 0), sorvel::ui::kPreviewGrid);   // x = W - 10
    QCOMPARE(shown.pixelColor(299, 50), sorvel::ui::kPreviewGrid);  // y = H div 4
    QCOMPARE(shown.pixelColor(299, 100), sorvel::ui::kPreviewMonoBlock);
  }

  // Pb_GraphPaint draws the live settings while the window is hidden, so it is right when shown.
  void paintsCurrentSettingsWhileHidden() {
    Windows w;
    sorvel::ToneSettings& s = w.main.Tone().settings;
    s.Wave[0] = sorvel::wkRec;
    s.Amp[0] = 1.0;
    w.main.Rb_Ch2->setChecked(true);
    w.graph.Pb_GraphPaint();
    QVERIFY(w.graph.isHidden());

    // Rectangle at 0 dB: starts H div 4 + round(H / 5) = 39 + 31 below the top.
    QCOMPARE(CanvasPixel(w.graph, 10, 39 + 31), sorvel::ui::kPreviewLeftCurve);
    // Stereo: the right channel's sine starts on its zero line, and nothing is grey.
    QCOMPARE(CanvasPixel(w.graph, 10, 117), sorvel::ui::kPreviewRightCurve);
    QCOMPARE(CanvasPixel(w.graph, 5, 155), sorvel::ui::kPreviewBackground);

    w.main.Rb_Ch1->setChecked(true);
    w.graph.Pb_GraphPaint();
    QCOMPARE(CanvasPixel(w.graph, 10, 117), sorvel::ui::kPreviewMonoBlock);

    w.graph.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
    const QImage shown = w.graph.Pb_Graph->grab().toImage();
    QCOMPARE(shown.pixelColor(10, 39 + 31), sorvel::ui::kPreviewLeftCurve);
  }

  // Closing the main window ends the event loop even while the preview is open.
  void closingTheMainWindowEndsTheProgram() {
    Windows w;
    w.main.show();
    w.graph.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.graph));
    QTimer::singleShot(0, &w.main, [&] { w.main.close(); });
    QTimer watchdog;  // ends the loop with 1 if closing did not
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!w.main.isVisible());
  }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
