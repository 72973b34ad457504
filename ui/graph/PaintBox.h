// SPDX-License-Identifier: MIT
#pragma once
// A widget that shows an image its owner draws: the owner may draw at any time, shown or hidden,
// and is asked for a new picture whenever the box changes size or device pixel ratio.

#include <QImage>
#include <QSize>
#include <QWidget>

namespace sorvel::ui {

class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent = nullptr);

  // The drawing surface in device pixels: the box's size times its device pixel ratio, rounded
  // as Qt rounds the window's own surface, so each canvas pixel lands on one pixel of the screen
  // (null while the box has no area). What is drawn on it shows once Present is called.
  QImage& Canvas();
  // Schedules the canvas to be shown.
  void Present() { update(); }

 signals:
  // The canvas has a new size and needs a complete picture.
  void paintRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize CanvasSize() const;

  QImage canvas_;
};

}  // namespace sorvel::ui
