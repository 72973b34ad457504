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
  }
  return canvas_;
}

void PaintBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit paintRequested();
}

void PaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), Canvas(), event->rect());
}

}  // namespace sorvel::ui
