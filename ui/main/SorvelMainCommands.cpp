// The main window's commands: what each control does, and the generator's view of the controls.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

#include <array>
#include <string>
#include <utility>

#include "ImageSaver.h"
#include "SaveDialogSetup.h"
#include "SorvelGraph.h"
#include "SorvelMain.h"
#include "WebPage.h"

namespace sorvel::ui {
namespace {

const QString kPlayCaption = QStringLiteral("再生");
const QString kGeneratingCaption = QStringLiteral("生成中");

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Wiring. Every handler runs on the same signals whether a person or the code changes the
// control: a text or a slider position set from code fires it, and so does a radio button
// checked from code (the copy buttons rely on all three).

void TSorvelMain::ConnectHandlers() {
  connect(Bt_Gen, &QPushButton::clicked, this, &TSorvelMain::Bt_GenClick);
  connect(Button8, &QPushButton::clicked, this, &TSorvelMain::Button8Click);
  connect(Button2, &QPushButton::clicked, this, &TSorvelMain::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TSorvelMain::Button3Click);
  connect(Button17, &QPushButton::clicked, this, &TSorvelMain::Button17Click);
  connect(Bt_LtoR, &QPushButton::clicked, this, &TSorvelMain::Bt_LtoRClick);
  connect(Bt_RtoL, &QPushButton::clicked, this, &TSorvelMain::Bt_RtoLClick);
  OnChecked(Rb_Ch1, &TSorvelMain::Rb_Ch1Click);
  OnChecked(Rb_Ch2, &TSorvelMain::Rb_Ch2Click);
  ConnectWaveButtons();
  for (Channel c : {kLeft, kRight}) {
    for (QScrollBar* slider : HarmonicSliders(c)) {
      connect(slider, &QScrollBar::valueChanged, this, &TSorvelMain::SetSB);
    }
    connect(LevelField(c), &QLineEdit::textChanged, this, &TSorvelMain::SetSB);
  }
  ConnectStepButtons();
}

void TSorvelMain::OnChecked(QRadioButton* radio, void (TSorvelMain::*handler)()) {
  connect(radio, &QRadioButton::toggled, this, [this, handler](bool checked) {
    if (checked) (this->*handler)();
  });
}

void TSorvelMain::ConnectWaveButtons() {
  for (Channel c : {kLeft, kRight}) {
    for (QRadioButton* radio : WaveButtons(c)) OnChecked(radio, &TSorvelMain::SetRB);
  }
}

void TSorvelMain::ConnectStepButtons() {
  const std::pair<QPushButton*, void (TSorvelMain::*)()> steps[] = {
      {Button13, &TSorvelMain::Button13Click}, {Button14, &TSorvelMain::Button14Click},
      {Button4, &TSorvelMain::Button4Click},   {Button5, &TSorvelMain::Button5Click},
      {Button10, &TSorvelMain::Button10Click}, {Button9, &TSorvelMain::Button9Click},
      {Button16, &TSorvelMain::Button16Click}, {Button15, &TSorvelMain::Button15Click},
      {Button6, &TSorvelMain::Button6Click},   {Button7, &TSorvelMain::Button7Click},
      {Button12, &TSorvelMain::Button12Click}, {Button11, &TSorvelMain::Button11Click},
  };
  for (const auto& [button, handler] : steps) connect(button, &QPushButton::clicked, this, handler);
}

std::array<QRadioButton*, 4> TSorvelMain::WaveButtons(Channel c) const {
  if (c == kLeft) return {Rb_LSIN, Rb_LTRI, Rb_LNOK, Rb_LREC};
  return {Rb_RSIN, Rb_RTRI, Rb_RNOK, Rb_RREC};
}

// Play, save, exit, web.

void TSorvelMain::Bt_GenClick() {
  SetSB();
  GenWave();
  PlayWave();
}

void TSorvelMain::GenWave() {
  sorvel::GenWave(tone_, *this);
}

void TSorvelMain::PlayWave() {
  SetCommandsEnabled(false);
  if (tone_.WaveStream) player_.Play(tone_.WaveStream);
  SetCommandsEnabled(true);
}

void TSorvelMain::Button8Click() {
  if (!SorvelGraph) return;
  SorvelGraph->show();
  SorvelGraph->raise();
}

QFileDialog& TSorvelMain::SaveDialog() {
  if (!SaveDialog1) {
    // Qt's own dialog: the same look and behaviour on every desktop. No filter and no default
    // suffix, so a name typed without an extension is used as typed.
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // An existing file is replaced without a further question.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->selectFile(QStringLiteral("tmp.wav"));
    MendSaveDialog(*SaveDialog1);
  }
  return *SaveDialog1;
}

void TSorvelMain::Button2Click() {
  if (!tone_.settings.Generated || !tone_.WaveStream) return;
  QFileDialog& dialog = SaveDialog();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString message = SaveImage(*tone_.WaveStream, dialog.selectedFiles().first());
  if (message.isEmpty()) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sorvel"), message, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("SaveErrorBox"));
  box.exec();
}

void TSorvelMain::Button3Click() {
  close();
}

QUrl TSorvelMain::WebPage() {
  // Found from the program's own folder, so the page installed beside it opens under any prefix.
  return WebPageUrl(QStringLiteral(SORVEL_WEB_HOST), QCoreApplication::applicationDirPath(),
                    QStringLiteral(SORVEL_WEB_PAGE_FROM_BINDIR));
}

void TSorvelMain::Button17Click() {
  // Returns at once; whether a browser took the address is not the program's concern.
  QDesktopServices::openUrl(WebPage());
}

// Channel mode, waveform, levels and harmonics.

void TSorvelMain::Rb_Ch1Click() {
  if (Rb_Ch1->isChecked()) {
    Pl_R->hide();
    Bt_RtoL->hide();
    Bt_LtoR->hide();
  }
  RedrawPreview();
}

void TSorvelMain::Rb_Ch2Click() {
  if (Rb_Ch2->isChecked()) {
    Pl_R->show();
    Bt_RtoL->show();
    Bt_LtoR->show();
  }
  RedrawPreview();
}

void TSorvelMain::SetRB() {
  Pl_LSIN->setVisible(Rb_LSIN->isChecked());
  Pl_RSIN->setVisible(Rb_RSIN->isChecked());
  sorvel::WaveButtons buttons[kChannelCount];
  for (Channel c : {kLeft, kRight}) {
    const auto radios = WaveButtons(c);
    buttons[c] = {radios[0]->isChecked(), radios[1]->isChecked(), radios[2]->isChecked(),
                  radios[3]->isChecked()};
  }
  WaveKindsFromButtons(tone_.settings, buttons[kLeft], buttons[kRight]);
  RedrawPreview();
}

void TSorvelMain::SetSB() {
  LevelsFromText(tone_.settings, LevelText(kLeft), LevelText(kRight), DecimalSeparator());
  for (Channel c : {kLeft, kRight}) {
    SliderPositions positions{};
    const auto sliders = HarmonicSliders(c);
    for (int k = 0; k < kHarmonicCount; ++k) positions[k] = sliders[k]->value();
    HarmonicsFromSliders(tone_.settings, c, positions);
  }
  RedrawPreview();
}

// Frequency steps: the field shows the new value with two decimals; the picture does not depend
// on the frequency, so the preview is left alone.

void TSorvelMain::Step(Channel c, FrequencyStep step) {
  FrequencyField(c)->setText(ToQt(StepFrequency(tone_.settings, c, step, DecimalSeparator())));
}

void TSorvelMain::Button13Click() {
  Step(kLeft, FrequencyStep::kPlusOne);
}
void TSorvelMain::Button14Click() {
  Step(kLeft, FrequencyStep::kMinusOne);
}
void TSorvelMain::Button4Click() {
  Step(kLeft, FrequencyStep::kSharp);
}
void TSorvelMain::Button5Click() {
  Step(kLeft, FrequencyStep::kFlat);
}
void TSorvelMain::Button10Click() {
  Step(kLeft, FrequencyStep::kDouble);
}
void TSorvelMain::Button9Click() {
  Step(kLeft, FrequencyStep::kHalve);
}
void TSorvelMain::Button16Click() {
  Step(kRight, FrequencyStep::kPlusOne);
}
void TSorvelMain::Button15Click() {
  Step(kRight, FrequencyStep::kMinusOne);
}
void TSorvelMain::Button6Click() {
  Step(kRight, FrequencyStep::kSharp);
}
void TSorvelMain::Button7Click() {
  Step(kRight, FrequencyStep::kFlat);
}
void TSorvelMain::Button12Click() {
  Step(kRight, FrequencyStep::kDouble);
}
void TSorvelMain::Button11Click() {
  Step(kRight, FrequencyStep::kHalve);
}

// Copying a channel. Each control is set in turn and fires its own handler when its value really
// changes; the frequency field is copied as text, so the target's stored frequency stays until
// the next Play reads the field back.

void TSorvelMain::CopyChannel(Channel from, Channel to) {
  const auto source = HarmonicSliders(from);
  const auto target = HarmonicSliders(to);
  for (int k = 0; k < kHarmonicCount; ++k) target[k]->setValue(source[k]->value());
  const auto sourceWave = WaveButtons(from);
  const auto targetWave = WaveButtons(to);
  for (size_t i = 0; i < targetWave.size(); ++i) {
    targetWave[i]->setChecked(sourceWave[i]->isChecked());
  }
  FrequencyField(to)->setText(FrequencyField(from)->text());
  LevelField(to)->setText(LevelField(from)->text());
  SetRB();
}

void TSorvelMain::Bt_LtoRClick() {
  CopyChannel(kLeft, kRight);
}
void TSorvelMain::Bt_RtoLClick() {
  CopyChannel(kRight, kLeft);
}

// The generator's view of the controls.

char TSorvelMain::DecimalSeparator() const {
  const QString point = QLocale::system().decimalPoint();
  return point.size() == 1 && point.at(0).unicode() < 0x80 ? point.at(0).toLatin1() : '.';
}

std::string TSorvelMain::FrequencyText(Channel c) const {
  return FrequencyField(c)->text().toStdString();
}

void TSorvelMain::SetFrequencyText(Channel c, const std::string& text) {
  FrequencyField(c)->setText(ToQt(text));
}

std::string TSorvelMain::LevelText(Channel c) const {
  return LevelField(c)->text().toStdString();
}

void TSorvelMain::SetLevelText(Channel c, const std::string& text) {
  LevelField(c)->setText(ToQt(text));  // fires SetSB when the text changes
}

FormatControls TSorvelMain::Format() const {
  return {Rb_Ch1->isChecked(), Rb_Rate4410->isChecked(), Rb_Rate225->isChecked(),
          Rb_SB08->isChecked(), CB_PlayTime->currentText().toStdString()};
}

void TSorvelMain::SetCommandsEnabled(bool enabled) {
  Bt_Gen->setEnabled(enabled);
  Button3->setEnabled(enabled);
}

// The build blocks the event loop, so the caption and the bar are painted at once rather than
// left for a paint event that would only come after the build.
void TSorvelMain::SetPlayCaption(PlayCaption caption) {
  Bt_Gen->setText(caption == PlayCaption::kGenerating ? kGeneratingCaption : kPlayCaption);
  Bt_Gen->repaint();
}

void TSorvelMain::SetProgress(int percent) {
  if (ProgressBar1->value() == percent) return;
  ProgressBar1->setValue(percent);
  ProgressBar1->repaint();
}

}  // namespace sorvel::ui
