// SPDX-License-Identifier: MIT
#pragma once
// The waveform preview window: two periods of each channel as currently set.

#include <QWidget>

#include "ui/graph/PaintBox.h"
#include "ui/graph/PreviewSource.h"

namespace sorvel::ui {

class TSorvelGraph : public QWidget {
  Q_OBJECT

 public:
  // Created hidden, with a 479 x 156 client area; reads the settings from `source`, which must
  // outlive the window.
  explicit TSorvelGraph(const PreviewSource& source, QWidget* parent = nullptr);

  // Moves the window so that its frame starts on the row below `mainFrame` (the main window's
  // frame, in screen coordinates) at x = 207, the main window's own left edge.
  void PlaceBelow(const QRect& mainFrame);

  PaintBox* Pb_Graph;  // fills the client area

  // Draws the complete picture from the current settings onto Pb_Graph, whether the window is
  // shown or not, so that it is right whenever it is shown.
  void Pb_GraphPaint();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Describe();

  const PreviewSource& source_;
};

}  // namespace sorvel::ui
