// SPDX-License-Identifier: MIT
// The preview picture rendered into images of several sizes and checked pixel by pixel against
// positions computed here from the drawing rules: the field, every grid line, points of each
// curve, the grey block in mono, the red curve in stereo, and pictures too narrow to plot.

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "panel/ToneSettings.h"
#include "ui/graph/PenLine.h"
#include "ui/graph/WavePreview.h"

using sorvel::ToneSettings;
using namespace sorvel::ui;

namespace {

// A polygon from a list of points (QPolygon's own list constructors are ambiguous for clang).
QPolygon Polygon(std::initializer_list<QPoint> points) {
  return QPolygon(QList<QPoint>(points));
}

const QColor kUnpainted(255, 0, 255);
constexpr long double kPiHere = 3.141592653589793238462643383279502884L;

ToneSettings StartSettings() {
  ToneSettings s;
  sorvel::Initialise(s);
  return s;
}

QImage Render(int width, int height, const ToneSettings& settings, bool stereo,
              PreviewPixels pixels = {}) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kUnpainted);
  QPainter painter(&image);
  DrawWavePreview(painter, width, height, settings, stereo, pixels);
  return image;
}

// The shape at phase p (radians, 0 <= p < 4 pi), written from the waveform definitions.
long double Shape(int wave, long double p) {
  const long double q = std::fmod(p, 2 * kPiHere);
  switch (wave) {
    case sorvel::wkTri:
      return q <= kPiHere ? 2 * q / kPiHere - 1 : 3 - 2 * q / kPiHere;
    case sorvel::wkNok:
      return q / kPiHere - 1;
    case sorvel::wkRec:
      return q <= kPiHere ? -1 : 1;
    default:
      return std::sin(q);
  }
}

// Row of vertex i of channel c's curve, from its zero line and the scaled value.
int ExpectedRow(const ToneSettings& s, int c, int i, int width, int height, int margin = 10) {
  const int n = width - 2 * margin;
  const long double phase = 4 * kPiHere * i / n;
  long double value = 0;
  if (s.Wave[c] == sorvel::wkSin) {
    for (int k = 1; k <= 10; ++k) value += s.Harm[c][k - 1] * std::sin(phase * k);
  } else {
    value = Shape(s.Wave[c], phase);
  }
  const int zero = c == 0 ? height / 4 : 3 * height / 4;
  return zero - static_cast<int>(std::nearbyint(value * s.Amp[c] * height / 5.0L));
}

bool OnlyColours(const QImage& image, std::initializer_list<QColor> allowed) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (std::find(allowed.begin(), allowed.end(), image.pixelColor(x, y)) == allowed.end()) {
        return false;
      }
    }
  }
  return true;
}

bool Contains(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

}  // namespace

class WavePreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void fieldAndGrid_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("initial 479x156") << 479 << 156;
    QTest::newRow("476x100") << 476 << 100;
    QTest::newRow("200x61") << 200 << 61;
  }

  // In stereo both zero lines and all three verticals are visible; each line is one pixel wide
  // and runs from the first pixel to the last.
  void fieldAndGrid() {
    QFETCH(int, width);
    QFETCH(int, height);
    const QImage image = Render(width, height, StartSettings(), true);
    QVERIFY(!Contains(image, kUnpainted));
    QCOMPARE(image.pixelColor(5, 1), kPreviewBackground);
    QCOMPARE(image.pixelColor(width - 5, height - 2), kPreviewBackground);

    for (int y : {height / 4, 3 * height / 4}) {
      for (int x : {0, 9, width - 9, width - 1}) QCOMPARE(image.pixelColor(x, y), kPreviewGrid);
      QCOMPARE(image.pixelColor(0, y - 1), kPreviewBackground);
      QCOMPARE(image.pixelColor(0, y + 1), kPreviewBackground);
    }
    for (int x : {10, width / 2, width - 10}) {
      QCOMPARE(image.pixelColor(x, 0), kPreviewGrid);
      QCOMPARE(image.pixelColor(x, height - 1), kPreviewGrid);
      QCOMPARE(image.pixelColor(x - 1, 0), kPreviewBackground);
      QCOMPARE(image.pixelColor(x + 1, 0), kPreviewBackground);
    }
  }

  void curvePoints_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("leftWave");
    QTest::addColumn<double>("leftAmp");
    QTest::addColumn<QList<double>>("leftHarmonics");
    QTest::addColumn<int>("rightWave");
    QTest::addColumn<double>("rightAmp");
    QTest::addColumn<QList<int>>("points");  // vertex indices i

    const double start = std::pow(10.0, -0.5);
    const QList<double> fundamental = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // n = 456: i = 57 is a quarter period, where the sine peaks.
    QTest::newRow("start state, 476x100")
        << 476 << 100 << int(sorvel::wkSin) << start << fundamental << int(sorvel::wkSin) << start
        << QList<int>{0, 57, 114, 171, 228, 300, 399, 455};
    QTest::newRow("start state, initial size")
        << 479 << 156 << int(sorvel::wkSin) << start << fundamental << int(sorvel::wkSin) << start
        << QList<int>{0, 1, 57, 100, 173, 230, 344, 401, 458};
    QTest::newRow("harmonics 1 and 2 mixed, 0 dB")
        << 300 << 123 << int(sorvel::wkSin) << 1.0
        << QList<double>{0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0} << int(sorvel::wkTri) << 0.5
        << QList<int>{0, 20, 35, 70, 111, 140, 201, 279};
    QTest::newRow("rectangle 0 dB left, sawtooth right")
        << 220 << 90 << int(sorvel::wkRec) << 1.0 << fundamental << int(sorvel::wkNok) << 1.0
        << QList<int>{0, 10, 49, 51, 75, 99, 101, 160, 199};
    QTest::newRow("triangle left, rectangle right, -6 dB")
        << 340 << 151 << int(sorvel::wkTri) << 0.5 << fundamental << int(sorvel::wkRec) << 0.5
        << QList<int>{0, 40, 79, 80, 81, 120, 200, 319};
  }

  // Every listed vertex of both curves lands exactly on its computed pixel.
  void curvePoints() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, leftWave);
    QFETCH(double, leftAmp);
    QFETCH(QList<double>, leftHarmonics);
    QFETCH(int, rightWave);
    QFETCH(double, rightAmp);
    QFETCH(QList<int>, points);

    ToneSettings s = StartSettings();
    s.Wave[0] = leftWave;
    s.Amp[0] = leftAmp;
    for (int k = 0; k < 10; ++k) s.Harm[0][k] = leftHarmonics[k];
    s.Wave[1] = rightWave;
    s.Amp[1] = rightAmp;

    const QImage image = Render(width, height, s, true);
    for (int i : points) {
      QCOMPARE(image.pixelColor(i + 10, ExpectedRow(s, 0, i, width, height)), kPreviewLeftCurve);
      QCOMPARE(image.pixelColor(i + 10, ExpectedRow(s, 1, i, width, height)), kPreviewRightCurve);
    }
  }

  // Rectangle at 0 dB: the curve starts round(H / 5) below the zero line, jumps up in the middle
  // of the period with an unbroken vertical stroke, and holds round(H / 5) above it.
  void rectangleAtZeroDecibels() {
    ToneSettings s = StartSettings();
    s.Wave[0] = sorvel::wkRec;
    s.Amp[0] = 1.0;
    const int width = 220, height = 90;  // n = 200: the first jump is after i = 50
    const QImage image = Render(width, height, s, false);
    const int low = height / 4 + 18, high = height / 4 - 18;  // round(90 / 5) = 18
    QCOMPARE(image.pixelColor(10, low), kPreviewLeftCurve);
    QCOMPARE(image.pixelColor(10 + 50, low), kPreviewLeftCurve);
    QCOMPARE(image.pixelColor(10 + 51, high), kPreviewLeftCurve);
    for (int y = high; y <= low; ++y) {
      const bool stroke = image.pixelColor(60, y) == kPreviewLeftCurve ||
                          image.pixelColor(61, y) == kPreviewLeftCurve;
      QVERIFY2(stroke, qPrintable(QString("gap at y = %1").arg(y)));
    }
    QCOMPARE(image.pixelColor(10 + 75, low), kPreviewBackground);
  }

  // The pen stops short of the last vertex: the grid crossing at (W - 10, H div 4) stays green.
  void lastVertexIsLeftOut() {
    const int width = 476, height = 100;
    const QImage image = Render(width, height, StartSettings(), false);
    const ToneSettings s = StartSettings();
    QCOMPARE(ExpectedRow(s, 0, width - 20, width, height), height / 4);
    QCOMPARE(image.pixelColor(width - 10, height / 4), kPreviewGrid);
    QCOMPARE(image.pixelColor(width - 11, ExpectedRow(s, 0, width - 21, width, height)),
             kPreviewLeftCurve);
  }

  void monoCoversTheLowerHalf_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("initial") << 479 << 156;
    QTest::newRow("odd height") << 101 << 77;
  }

  void monoCoversTheLowerHalf() {
    QFETCH(int, width);
    QFETCH(int, height);
    const QImage mono = Render(width, height, StartSettings(), false);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; x += 7) {
        if (y >= height / 2) QCOMPARE(mono.pixelColor(x, y), kPreviewMonoBlock);
        QVERIFY(mono.pixelColor(x, y) != kPreviewRightCurve);
      }
    }
    QCOMPARE(mono.pixelColor(0, height / 2 - 1), kPreviewBackground);

    const QImage stereo = Render(width, height, StartSettings(), true);
    QVERIFY(!Contains(stereo, kPreviewMonoBlock));
    QCOMPARE(stereo.pixelColor(10, 3 * height / 4), kPreviewRightCurve);
  }

  void tooNarrowToPlot_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("stereo");
    QTest::newRow("W = 20, mono") << 20 << 60 << false;
    QTest::newRow("W = 20, stereo") << 20 << 60 << true;
    QTest::newRow("W = 15, stereo") << 15 << 60 << true;
    QTest::newRow("W = 4, stereo") << 4 << 30 << true;
  }

  // W - 20 <= 0: only the field and the grid (and the grey block in mono).
  void tooNarrowToPlot() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, stereo);
    ToneSettings s = StartSettings();
    s.Wave[0] = sorvel::wkRec;
    s.Wave[1] = sorvel::wkRec;
    s.Amp[0] = s.Amp[1] = 1.0;
    const QImage image = Render(width, height, s, stereo);
    QVERIFY(OnlyColours(image, {kPreviewBackground, kPreviewGrid, kPreviewMonoBlock}));
    QCOMPARE(Contains(image, kPreviewMonoBlock), !stereo);
    for (int x : {10, width / 2, width - 10}) {
      if (x >= 0 && x < width) QCOMPARE(image.pixelColor(x, 0), kPreviewGrid);
    }
  }

  void deviceResolution_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("pen");
    QTest::addColumn<bool>("rectangle");
    // The box is 479 x 156 logical pixels; the canvas is that times the ratio, rounded.
    QTest::newRow("1.5, start state") << 1.5 << 15 << 2 << false;
    QTest::newRow("1.5, rectangle 0 dB") << 1.5 << 15 << 2 << true;
    QTest::newRow("2, start state") << 2.0 << 20 << 2 << false;
    QTest::newRow("2, rectangle 0 dB") << 2.0 << 20 << 2 << true;
    QTest::newRow("3, start state") << 3.0 << 30 << 3 << false;
    QTest::newRow("1.25: pen of 1") << 1.25 << 13 << 1 << false;
  }

  // At a device pixel ratio the picture is computed on the device pixels: lengths scaled, a vertex
  // in every device column, heights rounded to device pixels, lines as wide as the pen.
  void deviceResolution() {
    QFETCH(double, ratio);
    QFETCH(int, margin);
    QFETCH(int, pen);
    QFETCH(bool, rectangle);
    const PreviewPixels pixels = PreviewPixelsAt(ratio);
    QCOMPARE(pixels.margin, margin);
    QCOMPARE(pixels.pen, pen);

    const QSize size = QSize(479, 156) * ratio;
    const int width = size.width(), height = size.height(), back = (pen - 1) / 2;
    ToneSettings s = StartSettings();
    if (rectangle) {
      s.Wave[0] = s.Wave[1] = sorvel::wkRec;
      s.Amp[0] = 1.0;
    }
    const QImage image = Render(width, height, s, true, pixels);
    QVERIFY(OnlyColours(image,
                        {kPreviewBackground, kPreviewGrid, kPreviewLeftCurve, kPreviewRightCurve}));

    // Grid strips exactly `pen` pixels wide, away from the curves.
    for (int y : {height / 4, 3 * height / 4}) {
      QCOMPARE(image.pixelColor(0, y - back - 1), kPreviewBackground);
      for (int t = 0; t < pen; ++t) QCOMPARE(image.pixelColor(0, y - back + t), kPreviewGrid);
      QCOMPARE(image.pixelColor(0, y - back + pen), kPreviewBackground);
    }
    for (int x : {margin, width / 2, width - margin}) {
      QCOMPARE(image.pixelColor(x - back - 1, 1), kPreviewBackground);
      for (int t = 0; t < pen; ++t) QCOMPARE(image.pixelColor(x - back + t, 1), kPreviewGrid);
      QCOMPARE(image.pixelColor(x - back + pen, 1), kPreviewBackground);
    }

    // Every vertex but the last, at its own device column, with the pen's square around it.
    // Vertices at a multiple of pi are left out for the rectangle: which level the jump takes
    // there rests on the last bit of the phase, which this test's arithmetic does not copy.
    const int n = width - 2 * margin;
    bool stepsAtOddColumns = false, stepsAtEvenColumns = false;
    for (int i = 0; i < n; ++i) {
      if (rectangle && (4 * i) % n == 0) continue;
      const int row = ExpectedRow(s, 0, i, width, height, margin);
      for (int t = 0; t < pen; ++t) {
        QCOMPARE(image.pixelColor(margin + i - back + t, row - back + t), kPreviewLeftCurve);
      }
      if (i > 0 && row != ExpectedRow(s, 0, i - 1, width, height, margin)) {
        ((margin + i) % 2 ? stepsAtOddColumns : stepsAtEvenColumns) = true;
      }
      const int right = ExpectedRow(s, 1, i, width, height, margin);
      QCOMPARE(image.pixelColor(margin + i, right), kPreviewRightCurve);
    }
    // A picture drawn in logical pixels and doubled would step only between column pairs; at
    // device resolution the sine steps in single device columns.
    if (!rectangle) QVERIFY(stepsAtOddColumns && stepsAtEvenColumns);
  }

  // The pixels a moving pen covers: each line from its start up to, not including, its end.
  void penLines_data() {
    QTest::addColumn<QPolygon>("vertices");
    QTest::addColumn<QPolygon>("pixels");
    QTest::newRow("right") << Polygon({{0, 0}, {3, 0}}) << Polygon({{0, 0}, {1, 0}, {2, 0}});
    QTest::newRow("up") << Polygon({{0, 3}, {0, 0}}) << Polygon({{0, 3}, {0, 2}, {0, 1}});
    QTest::newRow("steep, then flat")
        << Polygon({{0, 0}, {1, 4}, {2, 4}}) << Polygon({{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}});
    QTest::newRow("shallow down-left")
        << Polygon({{4, 0}, {0, 1}}) << Polygon({{4, 0}, {3, 0}, {2, 1}, {1, 1}});
    QTest::newRow("one point") << Polygon({{5, 5}}) << QPolygon();
    QTest::newRow("zero length") << Polygon({{5, 5}, {5, 5}}) << QPolygon();
  }

  void penLines() {
    QFETCH(QPolygon, vertices);
    QFETCH(QPolygon, pixels);
    const std::vector<QPoint> points(vertices.begin(), vertices.end());
    QCOMPARE(PolylinePixels(points), pixels);
  }
};

QTEST_MAIN(WavePreviewTest)
#include "WavePreviewTest.moc"
