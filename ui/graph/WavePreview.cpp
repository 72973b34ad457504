#include "WavePreview.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <vector>

#include "PenLine.h"
#include "Waveforms.h"

// Pixel semantics. The picture is defined in terms of a pen that moves over pixel
// coordinates: a filled rectangle from (l, t) to (r, b) covers the pixels l..r-1 x t..b-1, and a
// line from one point to another covers the pixels from the first up to, but not including, the
// second, so a polyline leaves out its very last vertex. With a 1-pixel pen and no antialiasing
// Qt puts an integer point (x, y) on pixel (x, y), but its stroker includes or excludes line ends
// depending on the cap style and the direction of the line, and it may shift a vertex by a pixel
// where segments of different slope meet. So:
// - rectangles are filled with fillRect over exactly the covered pixels;
// - grid lines are drawn with a flat cap, which for a line running right or down covers exactly
//   the start up to the end exclusive;
// - each curve is turned into its pixels by PolylinePixels and drawn point by point, so every
//   vertex lands where the arithmetic puts it and the last one is left out.

namespace sorvel::ui {
namespace {

constexpr int kMargin = 10;  // pixels between the picture's sides and the plot area

QPen OnePixelPen(const QColor& colour, Qt::PenCapStyle cap) {
  QPen pen(colour, 1);
  pen.setCosmetic(true);
  pen.setCapStyle(cap);
  return pen;
}

// The rectangle from (left, top) to (right, bottom) filled with pen and brush of one colour.
void FillRectangle(QPainter& painter, int left, int top, int right, int bottom,
                   const QColor& colour) {
  painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

void DrawGrid(QPainter& painter, int width, int height) {
  painter.setPen(OnePixelPen(kPreviewGrid, Qt::FlatCap));
  for (int y : {height / 4, (3 * height) / 4}) painter.drawLine(0, y, width, y);
  for (int x : {kMargin, width / 2, width - kMargin}) painter.drawLine(x, 0, x, height);
}

// The curve of channel c as n + 1 vertices around the line y = zeroLine.
void DrawCurve(QPainter& painter, const ToneSettings& settings, Channel c, int n, int zeroLine,
               int height, const QColor& colour) {
  std::vector<QPoint> vertices;
  vertices.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    vertices.emplace_back(i + kMargin, zeroLine - CurveOffset(settings, c, i, n, height));
  }
  // A point drawn with a flat cap has no extent, so the pixels take the default square cap.
  painter.setPen(OnePixelPen(colour, Qt::SquareCap));
  painter.drawPoints(PolylinePixels(vertices));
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

void DrawWavePreview(QPainter& painter, int width, int height, const ToneSettings& settings,
                     bool stereo) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  FillRectangle(painter, 0, 0, width, height, kPreviewBackground);
  DrawGrid(painter, width, height);

  const int n = width - 2 * kMargin;
  if (n > 0) {
    DrawCurve(painter, settings, kLeft, n, height / 4, height, kPreviewLeftCurve);
  }
  if (!stereo) {
    FillRectangle(painter, 0, height / 2, width, height, kPreviewMonoBlock);
  } else if (n > 0) {
    DrawCurve(painter, settings, kRight, n, (3 * height) / 4, height, kPreviewRightCurve);
  }
  painter.restore();
}

}  // namespace sorvel::ui
