// SPDX-License-Identifier: MIT
#include "ui/main/SorvelMain.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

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
  if (preview) InstallPreviewKeys(*preview);
}

bool TSorvelMain::PreviewStereo() const {
  return Rb_Ch2->isChecked();
}

std::array<QScrollBar*, kHarmonicCount> TSorvelMain::HarmonicSliders(Channel c) const {
  if (c == kLeft) {
    return {Sb_VLSin,  Sb_VLSin2, Sb_VLSin3, Sb_VLSin4, Sb_VLSin5,
            Sb_VLSin6, Sb_VLSin7, Sb_VLSin8, Sb_VLSin9, Sb_VLSin10};
  }
  return {Sb_VRSin,  Sb_VRSin2, Sb_VRSin3, Sb_VRSin4, Sb_VRSin5,
          Sb_VRSin6, Sb_VRSin7, Sb_VRSin8, Sb_VRSin9, Sb_VRSin10};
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
