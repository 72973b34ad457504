// SPDX-License-Identifier: MIT
#include "ui/main/SorvelMain.h"

#include "ui/graph/SorvelGraph.h"
#include "ui/main/Keyboard.h"

namespace sorvel::ui {

TSorvelMain::TSorvelMain(QWidget* parent) : QWidget(parent) {
  // Initial states are set before any handler is connected, so building fires none of them.
  BuildLayout();
  ConnectHandlers();
  FormCreate();
}

TSorvelMain::~TSorvelMain() {
  FormDestroy();
}

void TSorvelMain::AttachPreview(TSorvelGraph* preview) {
  SorvelGraph = preview;
  if (preview) InstallPreviewKeys(*this, *preview);
}

bool TSorvelMain::PreviewStereo() const {
  return Rb_Ch2->isChecked();
}

void TSorvelMain::FormCreate() {
  setFixedSize(480, 320);
  Initialise(tone_.settings);
}

void TSorvelMain::FormDestroy() {
  // The player keeps its own reference to an image it is still playing.
  tone_.WaveStream.reset();
}

void TSorvelMain::RedrawPreview() {
  if (SorvelGraph) SorvelGraph->Pb_GraphPaint();
}

}  // namespace sorvel::ui
