// SPDX-License-Identifier: MIT
#include "ui/graph/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace sorvel::ui {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // Every pixel comes from the canvas: Qt need not clear the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PaintBox::CanvasSize() const {
  return size() * devicePixelRatio();
}

QImage& PaintBox::Canvas() {
  const QSize wanted = CanvasSize();
  if (canvas_.size() != wanted) {
    canvas_ = wanted.isEmpty() ? QImage() : QImage(wanted, QImage::Format_RGB32);
    canvas_.fill(Qt::black);
  }
  return canvas_;
}

void PaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit paintRequested();
}

void PaintBox::paintEvent(QPaintEvent*) {
  // Resize events come first, so this only catches a size (or, after a move to another screen,
  // a pixel ratio) the owner has not drawn for yet.
  if (canvas_.size() != CanvasSize()) emit paintRequested();
  const QImage& canvas = Canvas();
  if (canvas.isNull()) return;
  // The owner draws in device pixels, so the canvas itself has a ratio of 1; a view of its pixels
  // that carries the box's ratio is drawn one canvas pixel to one device pixel.
  QImage shown(canvas.constBits(), canvas.width(), canvas.height(), canvas.bytesPerLine(),
               canvas.format());
  shown.setDevicePixelRatio(devicePixelRatio());
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), shown);
}

}  // namespace sorvel::ui
