// SPDX-License-Identifier: MIT
#pragma once
// The main window: every control of the program, the tone state the controls edit, and the
// window's life from its creation to the end of the run.

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>
#include <array>
#include <string>
#include <utility>

#include "audio/WavePlayer.h"
#include "panel/PanelCommands.h"
#include "ui/graph/PreviewSource.h"

class QFileDialog;

namespace sorvel::ui {

class TSorvelGraph;

constexpr int kStepButtonCount = 6;  // "+1", "-1", "♯", "♭", "*2", "/2"
constexpr int kWaveButtonCount = 4;  // sine, sawtooth, triangle, rectangle

// The controls of one channel panel, the left (Pl_L) and the right (Pl_R) alike. Each control's
// objectName, the name the window's description gives it, is set by the layout
// (SorvelMainLayout.cpp): the left name first below, then the right one.
struct ChannelControls {
  QFrame* panel = nullptr;         // Pl_L, Pl_R
  QLabel* letter = nullptr;        // Label1 "L", Label3 "R"
  QLineEdit* frequency = nullptr;  // Ed_FreqL, Ed_FreqR: read-only, rewritten by the steps
  QLabel* hertz = nullptr;         // Label2, Label4 "[Hz]"
  // By FrequencyStep; the layout's table names them (Button13 is the left "+1", Button6 the right
  // "♯", ...).
  std::array<QPushButton*, kStepButtonCount> steps{};
  // By TWaveKind: Rb_LSIN, Rb_LTRI, Rb_LNOK, Rb_LREC; Rb_RSIN, Rb_RTRI, Rb_RNOK, Rb_RREC.
  std::array<QRadioButton*, kWaveButtonCount> waves{};
  QLineEdit* level = nullptr;       // Ed_VL, Ed_VR: dB
  QLabel* decibels = nullptr;       // Label7, Label9 "[dB]"
  QFrame* harmonicPanel = nullptr;  // Pl_LSIN, Pl_RSIN: shown for the sine only
  // Harmonic k = 1..10 at index k - 1: Sb_VLSin, Sb_VLSin2 ... Sb_VLSin10; Sb_VRSin ... Sb_VRSin10.
  std::array<QScrollBar*, kHarmonicCount> sliders{};
  std::array<QLabel*, kHarmonicCount> sliderCaptions{};  // "基本波", "第2高調波" ... "第10高調波"

  QPushButton* Step(FrequencyStep step) const { return steps[static_cast<size_t>(step)]; }
  QRadioButton* Wave(TWaveKind kind) const { return waves[kind]; }
};

class TSorvelMain : public QWidget, public PreviewSource, public PanelControls {
  Q_OBJECT

 public:
  // Builds the layout, connects the handlers and runs FormCreate; not yet shown.
  explicit TSorvelMain(QWidget* parent = nullptr);
  // Runs FormDestroy.
  ~TSorvelMain() override;

  // The preview window that "波形表示" shows and the handlers redraw; may stay unset.
  void AttachPreview(TSorvelGraph* preview);

  // The settings, the parameters of the last build and the current image.
  ToneState& Tone() { return tone_; }
  const ToneState& Tone() const { return tone_; }

  // PreviewSource: the preview reads the live settings and the stereo button.
  const ToneSettings& PreviewSettings() const override { return tone_.settings; }
  bool PreviewStereo() const override;

  // The controls of channel c's panel.
  const ChannelControls& Controls(Channel c) const { return channels_[c]; }

  // PanelControls: the shared commands read the widgets and show their changes here. Setting a
  // control through them fires none of the window's handlers; the commands decide which to run.
  char DecimalSeparator() const override;
  std::string FrequencyText(Channel c) const override;
  void SetFrequencyText(Channel c, const std::string& text) override;
  std::string LevelText(Channel c) const override;
  void SetLevelText(Channel c, const std::string& text) override;
  SliderPositions Sliders(Channel c) const override;
  void SetSlider(Channel c, int k, int position) override;
  sorvel::WaveButtons WaveButtonStates(Channel c) const override;
  void CheckWaveButton(Channel c, TWaveKind kind) override;
  FormatControls Format() const override;
  void SetHarmonicPanelVisible(Channel c, bool visible) override;
  void SetRightChannelVisible(bool visible) override;
  void RedrawPreview() override;  // what the handlers call as Pb_GraphPaint
  void SetCommandsEnabled(bool enabled) override;
  void SetPlayCaption(PlayCaption caption) override;
  void SetProgress(int percent) override;

  // What builds the images; the fast build unless a test puts another in its place.
  void UseRenderer(ImageRenderer render) { render_ = std::move(render); }

  // The player the Play button hands images to.
  WavePlayer& Player() { return player_; }

  // Handlers.
  void FormCreate();     // client area 480 x 320, tone settings to their start values
  void FormDestroy();    // releases the current image
  void Bt_GenClick();    // "再生": SetSB, GenWave, PlayWave
  void Button8Click();   // "波形表示": shows the preview window
  void Button2Click();   // "保存": writes the last image built to a file the user chooses
  void Button3Click();   // "終了": closes the window, which ends the program
  void Button17Click();  // "WEB": opens the program's web page in the browser
  void Rb_Ch1Click();    // mono: hides the right channel and the copy buttons
  void Rb_Ch2Click();    // stereo: shows them
  void SetRB();          // waveform kinds from the eight waveform buttons
  void SetSB();          // levels and harmonic weights of both channels from the controls
  void Bt_LtoRClick();   // copies the left channel's controls to the right
  void Bt_RtoLClick();   // copies the right channel's controls to the left
  // The twelve step handlers, Button4Click to Button16Click: one frequency step of channel c, as
  // the button of that channel and step (ChannelControls::steps) fires it.
  void StepClick(Channel c, FrequencyStep step);

  // Builds the image if a setting changed since the last build; an error box tells when the
  // machine had no memory for the image. Returns whether the current image is the one the settings
  // ask for.
  bool GenWave();
  // Hands the current image to the player, which plays it in the background.
  void PlayWave();

  // The web page "WEB" opens: the page installed with the program, or the configured host's.
  static QUrl WebPage();

  // The controls of the top row and the middle column; each one's objectName is its member name.
  // The channel panels' controls are in Controls(c). Owned by the window.
  // Top row.
  QGroupBox* GroupBox4 = nullptr;  // "再生時間"
  QComboBox* CB_PlayTime = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // " サンプルビット "
  QRadioButton* Rb_SB08 = nullptr;
  QRadioButton* Rb_SB16 = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // " チャンネル "
  QRadioButton* Rb_Ch1 = nullptr;
  QRadioButton* Rb_Ch2 = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // " サンプリングレート "
  QRadioButton* Rb_Rate225 = nullptr;
  QRadioButton* Rb_Rate4410 = nullptr;

  // Middle column.
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Bt_Gen = nullptr;    // "再生"
  QPushButton* Button8 = nullptr;   // "波形表示"
  QPushButton* Button2 = nullptr;   // "保存"
  QPushButton* Bt_LtoR = nullptr;   // "コピー →"
  QPushButton* Bt_RtoL = nullptr;   // "← コピー"
  QPushButton* Button3 = nullptr;   // "終了"
  QPushButton* Button17 = nullptr;  // "WEB"

 private:
  // Layout (SorvelMainLayout.cpp): creates every control in its initial state.
  void BuildLayout();
  void BuildWindow();
  void BuildTopRow();
  void BuildCommandColumn();
  void BuildChannelPanels();
  void BuildChannelPanel(Channel c);
  void SetKeyboardOrder();

  void ConnectHandlers();
  // The handlers of one channel panel's controls.
  void ConnectChannel(Channel c);
  // Runs `handler` when `radio` becomes checked by a person.
  void OnChecked(QRadioButton* radio, void (TSorvelMain::*handler)());
  // Connects a widget's change signal to `handler`, which then runs for a person's changes only:
  // changes made through PanelControls are the shared commands' to fire.
  template <class Sender, class Signal>
  void OnPersonChange(Sender* sender, Signal signal, void (TSorvelMain::*handler)());
  void ShowBuildError();
  // SaveDialog1, created on first use so that start-up does not pay for it.
  QFileDialog& SaveDialog();

  std::array<ChannelControls, kChannelCount> channels_;
  ToneState tone_;
  PanelCommands commands_{tone_, *this};
  ImageRenderer render_ = RenderFast;
  bool settingFromCommands_ = false;  // a PanelControls setter is changing a widget
  WavePlayer player_;
  QPointer<TSorvelGraph> SorvelGraph;
  bool previewPlaced_ = false;  // the preview has been placed below this window
  QPointer<QFileDialog> SaveDialog1;
};

}  // namespace sorvel::ui
