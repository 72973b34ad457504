#include "PaintBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace sorvel::ui {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
  // Every pixel comes from the canvas: Qt need not clear the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& PaintBox::Canvas() {
  if (canvas_.size() != size()) {
    canvas_ = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_RGB32);
    canvas_.fill(Qt::black);
  }
  return canvas_;
}

void PaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit paintRequested();
}

void PaintBox::paintEvent(QPaintEvent* event) {
  // Resize events come first, so this only catches a size the owner has not drawn for yet.
  if (canvas_.size() != size()) emit paintRequested();
  QPainter painter(this);
  painter.drawImage(event->rect(), Canvas(), event->rect());
}

}  // namespace sorvel::ui
