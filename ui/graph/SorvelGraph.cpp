// SPDX-License-Identifier: MIT
#include "ui/graph/SorvelGraph.h"

#include <QPainter>

#include "ui/graph/WavePreview.h"
#include "ui/main/JapaneseLocale.h"

namespace sorvel::ui {

TSorvelGraph::TSorvelGraph(const PreviewSource& source, QWidget* parent)
    : QWidget(parent), Pb_Graph(new PaintBox(this)), source_(source) {
  setObjectName(QStringLiteral("SorvelGraph"));
  setWindowTitle(QStringLiteral("SorvelGraph"));
  setFont(WindowFont());
  // Only the main window keeps the program running; closing this one merely hides it.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(479, 156);

  Pb_Graph->setObjectName(QStringLiteral("Pb_Graph"));
  Pb_Graph->setGeometry(rect());
  Describe();
  connect(Pb_Graph, &PaintBox::paintRequested, this, &TSorvelGraph::Pb_GraphPaint);
}

void TSorvelGraph::PlaceBelow(const QRect& mainFrame) {
  move(207, mainFrame.y() + mainFrame.height());
}

// What a screen reader says: the window by the caption of the button that opens it, the drawing
// by what it shows.
void TSorvelGraph::Describe() {
  setAccessibleName(QStringLiteral("波形表示"));
  setAccessibleDescription(QStringLiteral(
      "左右のチャンネルの波形を2周期ずつ表示します。Esc で閉じます。F5 または Ctrl+P で再生、"
      "Ctrl+S で保存、Ctrl+Q で終了します。"));
  Pb_Graph->setAccessibleName(QStringLiteral("波形"));
  Pb_Graph->setAccessibleDescription(QStringLiteral(
      "左チャンネルの波形を上半分に青で、右チャンネルの波形を下半分に赤で、音量に合わせた高さで"
      "描きます。モノラルのときは下半分が灰色です。"));
}

void TSorvelGraph::Pb_GraphPaint() {
  QImage& canvas = Pb_Graph->Canvas();
  if (canvas.isNull()) return;
  QPainter painter(&canvas);
  // The canvas is in device pixels: the picture is drawn at the screen's own resolution.
  DrawWavePreview(painter, canvas.width(), canvas.height(), source_.PreviewSettings(),
                  source_.PreviewStereo(), PreviewPixelsAt(Pb_Graph->devicePixelRatio()));
  painter.end();
  Pb_Graph->Present();
}

void TSorvelGraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Pb_Graph->setGeometry(rect());
}

}  // namespace sorvel::ui
