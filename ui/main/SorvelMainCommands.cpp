// SPDX-License-Identifier: MIT
// The main window's commands: what each control does, and the generator's view of the controls.

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

#include <array>
#include <string>
#include <utility>

#include "ui/graph/SorvelGraph.h"
#include "ui/main/ImageSaver.h"
#include "ui/main/SaveDialogSetup.h"
#include "ui/main/SorvelMain.h"
#include "ui/main/WebPage.h"

namespace sorvel::ui {
namespace {

const QString kPlayCaption = QStringLiteral("再生");
const QString kGeneratingCaption = QStringLiteral("生成中");

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

// Marks a widget change as made by the shared commands for as long as it lasts.
class QuietChange {
 public:
  explicit QuietChange(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~QuietChange() { flag_ = saved_; }
  QuietChange(const QuietChange&) = delete;
  QuietChange& operator=(const QuietChange&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// Wiring. A person's change of a control fires its handler through the widget's signal; a change
// the shared commands make through PanelControls does not, since the commands fire the handler
// themselves, only when the value really changes, exactly as for the headless panel.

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
  for (Channel c : {kLeft, kRight}) ConnectChannel(c);
}

void TSorvelMain::ConnectChannel(Channel c) {
  const ChannelControls& controls = Controls(c);
  for (QRadioButton* radio : controls.waves) OnChecked(radio, &TSorvelMain::SetRB);
  for (QScrollBar* slider : controls.sliders) {
    OnPersonChange(slider, &QScrollBar::valueChanged, &TSorvelMain::SetSB);
  }
  OnPersonChange(controls.level, &QLineEdit::textChanged, &TSorvelMain::SetSB);
  for (size_t i = 0; i < controls.steps.size(); ++i) {
    const auto step = static_cast<FrequencyStep>(i);
    connect(controls.steps[i], &QPushButton::clicked, this,
            [this, c, step] { StepClick(c, step); });
  }
}

template <class Sender, class Signal>
void TSorvelMain::OnPersonChange(Sender* sender, Signal signal, void (TSorvelMain::*handler)()) {
  connect(sender, signal, this, [this, handler] {
    if (!settingFromCommands_) (this->*handler)();
  });
}

void TSorvelMain::OnChecked(QRadioButton* radio, void (TSorvelMain::*handler)()) {
  connect(radio, &QRadioButton::toggled, this, [this, handler](bool checked) {
    if (checked && !settingFromCommands_) (this->*handler)();
  });
}

// Play, save, exit, web.

void TSorvelMain::Bt_GenClick() {
  if (GenWave()) PlayWave();
}

// SetSB and the build run together in the shared commands, so the window builds exactly what the
// headless renderer builds for the same controls.
bool TSorvelMain::GenWave() {
  const auto failure = commands_.Play(render_);
  if (failure) ShowBuildError();
  return !failure;
}

// The machine had no memory for the image: say so, and leave everything as it was. The message is
// the window's own, in one language, as the save errors are.
void TSorvelMain::ShowBuildError() {
  const QString message = QStringLiteral("メモリが足りないため、音を生成できません");
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Sorvel"), message, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("BuildErrorBox"));
  box.exec();
}

void TSorvelMain::PlayWave() {
  SetCommandsEnabled(false);
  if (tone_.WaveStream) player_.Play(tone_.WaveStream);
  SetCommandsEnabled(true);
}

void TSorvelMain::Button8Click() {
  if (!SorvelGraph) return;
  // Below this window, whatever frame the window manager gives it (none without one), so that the
  // waveform hides none of the controls. Only the first time: later it stays where it was.
  if (!previewPlaced_) SorvelGraph->PlaceBelow(frameGeometry());
  previewPlaced_ = true;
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

// Channel mode, waveform, levels, harmonics, steps and copies: the shared commands.

void TSorvelMain::Rb_Ch1Click() {
  commands_.Rb_Ch1Click();
}
void TSorvelMain::Rb_Ch2Click() {
  commands_.Rb_Ch2Click();
}
void TSorvelMain::SetRB() {
  commands_.SetRB();
}
void TSorvelMain::SetSB() {
  commands_.SetSB();
}
void TSorvelMain::Bt_LtoRClick() {
  commands_.Bt_LtoRClick();
}
void TSorvelMain::Bt_RtoLClick() {
  commands_.Bt_RtoLClick();
}

void TSorvelMain::StepClick(Channel c, FrequencyStep step) {
  commands_.Step(c, step);
}

// The controls as the shared commands see them.

char TSorvelMain::DecimalSeparator() const {
  const QString point = QLocale::system().decimalPoint();
  return point.size() == 1 && point.at(0).unicode() < 0x80 ? point.at(0).toLatin1() : '.';
}

std::string TSorvelMain::FrequencyText(Channel c) const {
  return Controls(c).frequency->text().toStdString();
}

void TSorvelMain::SetFrequencyText(Channel c, const std::string& text) {
  QuietChange quiet(settingFromCommands_);
  Controls(c).frequency->setText(ToQt(text));
}

std::string TSorvelMain::LevelText(Channel c) const {
  return Controls(c).level->text().toStdString();
}

void TSorvelMain::SetLevelText(Channel c, const std::string& text) {
  QuietChange quiet(settingFromCommands_);
  Controls(c).level->setText(ToQt(text));
}

SliderPositions TSorvelMain::Sliders(Channel c) const {
  SliderPositions positions{};
  for (int k = 0; k < kHarmonicCount; ++k) positions[k] = Controls(c).sliders[k]->value();
  return positions;
}

void TSorvelMain::SetSlider(Channel c, int k, int position) {
  QuietChange quiet(settingFromCommands_);
  Controls(c).sliders[k]->setValue(position);
}

sorvel::WaveButtons TSorvelMain::WaveButtonStates(Channel c) const {
  const ChannelControls& controls = Controls(c);
  return {controls.Wave(wkSin)->isChecked(), controls.Wave(wkTri)->isChecked(),
          controls.Wave(wkNok)->isChecked(), controls.Wave(wkRec)->isChecked()};
}

void TSorvelMain::CheckWaveButton(Channel c, TWaveKind kind) {
  QuietChange quiet(settingFromCommands_);
  Controls(c).Wave(kind)->setChecked(true);  // auto-exclusive: the channel's others uncheck
}

void TSorvelMain::SetHarmonicPanelVisible(Channel c, bool visible) {
  Controls(c).harmonicPanel->setVisible(visible);
}

void TSorvelMain::SetRightChannelVisible(bool visible) {
  Controls(kRight).panel->setVisible(visible);
  Bt_RtoL->setVisible(visible);
  Bt_LtoR->setVisible(visible);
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
