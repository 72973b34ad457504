// SPDX-License-Identifier: MIT
#include "ui/graph/WavePreview.h"

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

#include "synth/windowtone/Waveforms.h"
#include "ui/graph/PenLine.h"

// Pixel semantics. The picture is defined in terms of a pen that moves over pixel coordinates:
// a filled rectangle from (l, t) to (r, b) covers the pixels l..r-1 x t..b-1, and a line from one
// point to another covers the pixels from the first up to, but not including, the second, so a
// polyline leaves out its very last vertex. Qt's stroker includes or excludes line ends depending
// on the cap style and the direction of the line, and it may shift a vertex by a pixel where
// segments of different slope meet; a wide pen's pixels depend on its antialiasing and cap. So
// every pixel is filled as a rectangle: a grid line as one strip as wide as the pen, each curve
// as the pen's square at every pixel PolylinePixels gives, so every vertex lands where the
// arithmetic puts it and the last one is left out.

namespace sorvel::ui {
namespace {

// The square a pen `width` pixels wide covers where a 1-pixel pen covers `pixel`.
QRect PenSquare(QPoint pixel, int width) {
  const int back = (width - 1) / 2;
  return QRect(pixel.x() - back, pixel.y() - back, width, width);
}

// The rectangle from (left, top) to (right, bottom) filled with pen and brush of one colour.
void FillRectangle(QPainter& painter, int left, int top, int right, int bottom,
                   const QColor& colour) {
  painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

// Lines across the whole picture: horizontal ones from (0, y) to (width, y), vertical ones from
// (x, 0) to (x, height).
void DrawGrid(QPainter& painter, int width, int height, PreviewPixels pixels) {
  const int back = (pixels.pen - 1) / 2;
  for (int y : {height / 4, (3 * height) / 4}) {
    painter.fillRect(QRect(0, y - back, width, pixels.pen), kPreviewGrid);
  }
  for (int x : {pixels.margin, width / 2, width - pixels.margin}) {
    painter.fillRect(QRect(x - back, 0, pixels.pen, height), kPreviewGrid);
  }
}

// The curve of channel c as n + 1 vertices around the line y = zeroLine.
void DrawCurve(QPainter& painter, const ToneSettings& settings, Channel c, int n, int zeroLine,
               int height, PreviewPixels pixels, const QColor& colour) {
  std::vector<QPoint> vertices;
  vertices.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    vertices.emplace_back(i + pixels.margin, zeroLine - CurveOffset(settings, c, i, n, height));
  }
  for (const QPoint& pixel : PolylinePixels(vertices)) {
    painter.fillRect(PenSquare(pixel, pixels.pen), colour);
  }
}

// The channel's value at fraction f of two periods, in extended precision.
long double ChannelValue(const ToneSettings& settings, Channel c, long double f) {
  if (settings.Wave[c] != wkSin) {
    return ShapedWave(settings.Wave[c], static_cast<double>(f * 4 * kPi));
  }
  long double sum = 0;
  for (int k = 1; k <= kHarmonicCount; ++k) {
    sum += std::sin(f * k * 4 * kPi) * settings.Harm[c][k - 1];
  }
  return sum;
}

}  // namespace

int CurveOffset(const ToneSettings& settings, Channel c, int i, int n, int height) {
  const long double f = static_cast<long double>(i) / n;
  const long double scale = static_cast<long double>(height) / 5 * settings.Amp[c];
  // Nearest integer with ties to even, in the default rounding mode.
  return static_cast<int>(std::lrint(ChannelValue(settings, c, f) * scale));
}

PreviewPixels PreviewPixelsAt(double devicePixelRatio) {
  const PreviewPixels atOne;
  return {static_cast<int>(std::lround(atOne.margin * devicePixelRatio)),
          std::max(1, static_cast<int>(std::lround(atOne.pen * devicePixelRatio)))};
}

void DrawWavePreview(QPainter& painter, int width, int height, const ToneSettings& settings,
                     bool stereo, PreviewPixels pixels) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  FillRectangle(painter, 0, 0, width, height, kPreviewBackground);
  DrawGrid(painter, width, height, pixels);

  const int n = width - 2 * pixels.margin;
  if (n > 0) {
    DrawCurve(painter, settings, kLeft, n, height / 4, height, pixels, kPreviewLeftCurve);
  }
  if (!stereo) {
    FillRectangle(painter, 0, height / 2, width, height, kPreviewMonoBlock);
  } else if (n > 0) {
    DrawCurve(painter, settings, kRight, n, (3 * height) / 4, height, pixels, kPreviewRightCurve);
  }
  painter.restore();
}

}  // namespace sorvel::ui
