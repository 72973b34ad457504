// SPDX-License-Identifier: MIT
#pragma once
// The pixels a pen covers when it draws a chain of lines with move-to and line-to.

#include <QPoint>
#include <QPolygon>
#include <span>

namespace sorvel::ui {

// Appends the pixels of the line from `from` to `to`: `from` included, `to` excluded, one pixel
// per step along the longer axis, the other coordinate rounded to the nearest pixel with halves
// rounded towards `to`. A line of zero length covers no pixel.
void AppendLinePixels(QPoint from, QPoint to, QPolygon& pixels);

// The pixels of the polyline through `points` as move-to points[0] then line-to each later point:
// every vertex but the last is covered. Fewer than two points cover nothing.
QPolygon PolylinePixels(std::span<const QPoint> points);

}  // namespace sorvel::ui
