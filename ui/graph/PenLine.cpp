// SPDX-License-Identifier: MIT
#include "ui/graph/PenLine.h"

#include <algorithm>
#include <cstdlib>

namespace sorvel::ui {
namespace {

// round(step * minor / major) for 0 <= step < major, halves away from zero: in the direction of
// the line's end.
int RoundedShare(int step, int minor, int major) {
  // Adding `major` before dividing by 2 * major rounds halves up: step 1, minor 1, major 2 gives
  // (2 + 2) / 4 = 1. The sign is put back afterwards, so minor -1 gives -1.
  const int magnitude = (2 * step * std::abs(minor) + major) / (2 * major);
  return minor < 0 ? -magnitude : magnitude;
}

}  // namespace

void AppendLinePixels(QPoint from, QPoint to, QPolygon& pixels) {
  const int dx = to.x() - from.x();
  const int dy = to.y() - from.y();
  const int major = std::max(std::abs(dx), std::abs(dy));
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const int stepX = dx < 0 ? -1 : 1;
  const int stepY = dy < 0 ? -1 : 1;
  // With equal ends `major` is 0, so the loop does not run and RoundedShare never divides by zero.
  for (int step = 0; step < major; ++step) {
    if (alongX) {
      pixels.append(QPoint(from.x() + step * stepX, from.y() + RoundedShare(step, dy, major)));
    } else {
      pixels.append(QPoint(from.x() + RoundedShare(step, dx, major), from.y() + step * stepY));
    }
  }
}

QPolygon PolylinePixels(std::span<const QPoint> points) {
  QPolygon pixels;
  // Each inner vertex is appended once, as the start of the next line, because AppendLinePixels
  // leaves out the end.
  for (size_t i = 1; i < points.size(); ++i) AppendLinePixels(points[i - 1], points[i], pixels);
  return pixels;
}

}  // namespace sorvel::ui
