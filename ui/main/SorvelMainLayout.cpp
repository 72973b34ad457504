// SPDX-License-Identifier: MIT
// The main window's layout: every control with its name, kind, place, text, font, colours and
// initial state, and the keyboard order. Positions are relative to the parent control.

#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/ToneSettings.h"
#include "ui/main/Accessibility.h"
#include "ui/main/FieldView.h"
#include "ui/main/JapaneseLocale.h"
#include "ui/main/Keyboard.h"
#include "ui/main/SorvelMain.h"

namespace sorvel::ui {
namespace {

const QColor kTeal(0, 128, 128);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// A control's place to be stored and its objectName, the name of that place: SORVEL_NAMED(Bt_Gen)
// stands for `Bt_Gen, "Bt_Gen"`.
#define SORVEL_NAMED(member) member, #member

// Creates a control of kind W named `name` in `parent` at `geometry` and stores it in `out`.
template <class W>
W* Place(W*& out, const char* name, QWidget* parent, const QRect& geometry) {
  auto* control = new W(parent);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(geometry);
  out = control;
  return control;
}

// Gives `widget` the listed colours; every other role follows its parent.
void SetColours(QWidget* widget,
                std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
  QPalette palette;
  for (const auto& [role, colour] : colours) palette.setColor(role, colour);
  widget->setPalette(palette);
}

QPushButton* PlaceButton(QPushButton*& out, const char* name, QWidget* parent,
                         const QRect& geometry, const QString& text) {
  auto* button = Place(out, name, parent, geometry);
  button->setText(text);
  return button;
}

// The Gothic face installed here sets Latin letters and digits wider than the face the layout was
// drawn for: "22.05KHz" needs 56 of the 66 pixels, too many beside an indicator. A caption that
// would be clipped has its letters drawn closer together, just enough to fit.
void FitCaption(QRadioButton* radio) {
  const QStyle* style = radio->style();
  const int available = radio->width() -
                        style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) -
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
  const qreal excess = QFontMetricsF(radio->font()).horizontalAdvance(radio->text()) - available;
  if (excess <= 0) return;
  QFont font = radio->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -(excess + 0.5) / radio->text().size());
  radio->setFont(font);
}

QRadioButton* PlaceRadio(QRadioButton*& out, const char* name, QWidget* parent,
                         const QRect& geometry, const QString& text, bool checked = false) {
  auto* radio = Place(out, name, parent, geometry);
  radio->setText(text);
  radio->setChecked(checked);
  FitCaption(radio);
  return radio;
}

// A group box of the top row: white caption, white texts inside.
QGroupBox* PlaceGroupBox(QGroupBox*& out, const char* name, QWidget* parent, const QRect& geometry,
                         const QString& title) {
  auto* box = Place(out, name, parent, geometry);
  box->setTitle(title);
  SetColours(box, {{QPalette::WindowText, kWhite}});
  return box;
}

// A raised panel in the standard face colour, whatever its parent's background.
QFrame* PlacePanel(QFrame*& out, const char* name, QWidget* parent, const QRect& geometry) {
  auto* panel = Place(out, name, parent, geometry);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);
  SetColours(panel, {{QPalette::Window, QPalette().color(QPalette::Button)}});
  return panel;
}

// A label sized to its text, its left top corner at `topLeft`.
QLabel* PlaceLabel(QLabel*& out, const char* name, QWidget* parent, QPoint topLeft,
                   const QString& text, const QFont& font) {
  auto* label = Place(out, name, parent, QRect(topLeft, QSize()));
  label->setFont(font);
  label->setText(text);
  label->adjustSize();
  label->move(topLeft);
  return label;
}

// A single-line field drawn flat: a thin dark border instead of a sunken frame.
QLineEdit* PlaceField(QLineEdit*& out, const char* name, QWidget* parent, const QRect& geometry,
                      const QString& text) {
  auto* field = Place(out, name, parent, geometry);
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; padding: 0px; }"));
  field->setText(text);
  ShowFromFirstCharacter(field);
  return field;
}

// What differs between the left and the right channel panel: the names, the letter, and three
// places a few pixels apart.
struct ChannelPanelLayout {
  const char* panel;
  int panelLeft;
  const char* letter;
  const char* letterText;
  QColor letterColour;
  const char* frequency;
  const char* hertz;
  const char* level;
  int levelWidth;
  const char* decibels;
  int decibelsLeft;
  const char* harmonics;
  int harmonicsLeft;
  const char* slider;  // of the fundamental; harmonic k > 1 adds the digits of k
};

const ChannelPanelLayout kChannelPanels[kChannelCount] = {
    {"Pl_L", 5, "Label1", "L", kBlue, "Ed_FreqL", "Label2", "Ed_VL", 41, "Label7", 160, "Pl_LSIN",
     5, "Sb_VLSin"},
    {"Pl_R", 275, "Label3", "R", kRed, "Ed_FreqR", "Label4", "Ed_VR", 46, "Label9", 165, "Pl_RSIN",
     10, "Sb_VRSin"},
};

// A button of each channel panel: caption, place, what it stands for (a step or a waveform), and
// the left and the right channel's button.
template <class Role>
struct ButtonLayout {
  const char* caption;  // UTF-8
  QRect geometry;
  Role role;
  const char* names[kChannelCount];
};

// The step buttons in keyboard order. A press runs the handler named after the button
// (Button13Click for Button13, ...), which is StepClick with the button's channel and step.
const ButtonLayout<FrequencyStep> kStepButtons[kStepButtonCount] = {
    {"+1", {125, 5, 21, 16}, FrequencyStep::kPlusOne, {"Button13", "Button16"}},
    {"-1", {125, 25, 21, 16}, FrequencyStep::kMinusOne, {"Button14", "Button15"}},
    {"♯", {150, 5, 21, 16}, FrequencyStep::kSharp, {"Button4", "Button6"}},
    {"♭", {150, 25, 21, 16}, FrequencyStep::kFlat, {"Button5", "Button7"}},
    {"*2", {175, 5, 21, 16}, FrequencyStep::kDouble, {"Button10", "Button12"}},
    {"/2", {175, 25, 21, 16}, FrequencyStep::kHalve, {"Button9", "Button11"}},
};

// The waveform buttons in keyboard order.
const ButtonLayout<TWaveKind> kWaveButtons[kWaveButtonCount] = {
    {"正弦波(高調波)", {5, 45, 101, 17}, wkSin, {"Rb_LSIN", "Rb_RSIN"}},
    {"のこぎり波", {115, 45, 76, 17}, wkNok, {"Rb_LNOK", "Rb_RNOK"}},
    {"三角波", {5, 60, 56, 17}, wkTri, {"Rb_LTRI", "Rb_RTRI"}},
    {"矩形波", {115, 60, 56, 17}, wkRec, {"Rb_LREC", "Rb_RREC"}},
};

// "基本波" for the fundamental, "第k高調波" for harmonic k.
QString HarmonicCaption(int k) {
  if (k == 1) return QStringLiteral("基本波");
  return QStringLiteral("第%1高調波").arg(k);
}

// The objectName of the slider of harmonic k: the fundamental's name, then with k for k > 1.
QByteArray SliderName(const ChannelPanelLayout& layout, int k) {
  QByteArray name(layout.slider);
  if (k > 1) name += QByteArray::number(k);
  return name;
}

// The harmonic panel's ten rows: a right-aligned caption ending at x = 66 and a slider.
void BuildHarmonicRows(ChannelControls& controls, const ChannelPanelLayout& layout) {
  const QFont captionFont = PixelFont(kFixedGothic, 12);
  for (int k = 1; k <= kHarmonicCount; ++k) {
    const int top = 5 + 15 * (k - 1);
    auto* caption = new QLabel(HarmonicCaption(k), controls.harmonicPanel);
    caption->setFont(captionFont);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->adjustSize();
    caption->move(66 - caption->width(), top);
    controls.sliderCaptions[k - 1] = caption;

    auto* slider = Place(controls.sliders[k - 1], SliderName(layout, k).constData(),
                         controls.harmonicPanel, QRect(70, top, 116, 16));
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    // Qt ties the thumb's length to the large step; the thumb stays at the style's minimum.
    slider->setPageStep(10);
    slider->setValue(k == 1 ? 100 : 0);
    slider->setFocusPolicy(Qt::StrongFocus);
  }
}

// The focusable controls of a channel panel in keyboard order.
void AppendChannelKeyboardOrder(const ChannelControls& controls, std::vector<QWidget*>& order) {
  for (const auto& button : kStepButtons) order.push_back(controls.Step(button.role));
  for (const auto& button : kWaveButtons) order.push_back(controls.Wave(button.role));
  order.push_back(controls.level);
  order.insert(order.end(), controls.sliders.begin(), controls.sliders.end());
}

}  // namespace

void TSorvelMain::BuildLayout() {
  BuildWindow();
  BuildTopRow();
  BuildCommandColumn();
  BuildChannelPanels();
  SetKeyboardOrder();
  InstallKeyboard(*this);
  DescribeControls(*this);
}

void TSorvelMain::BuildWindow() {
  setObjectName(QStringLiteral("SorvelMain"));
  setWindowTitle(QStringLiteral("Sorvel Ver0.8"));
  // A fixed border with a close box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  SetColours(this, {{QPalette::Window, kTeal}});
  move(207, 128);
  resize(480, 320);
}

void TSorvelMain::BuildTopRow() {
  PlaceGroupBox(SORVEL_NAMED(GroupBox4), this, {5, 5, 71, 41}, QStringLiteral("再生時間"));
  auto* playTime = Place(SORVEL_NAMED(CB_PlayTime), GroupBox4, {5, 15, 61, 20});
  playTime->setEditable(false);  // selection only
  for (std::string_view seconds : kPlayTimeItems) {
    playTime->addItem(QLatin1String(seconds.data(), static_cast<qsizetype>(seconds.size())));
  }
  playTime->setCurrentIndex(kDefaultPlayTimeItem);
  SetColours(playTime, {{QPalette::Button, kTeal},
                        {QPalette::Base, kTeal},
                        {QPalette::Window, kTeal},
                        {QPalette::ButtonText, kWhite},
                        {QPalette::Text, kWhite},
                        {QPalette::WindowText, kWhite}});

  PlaceGroupBox(SORVEL_NAMED(GroupBox3), this, {80, 5, 106, 41},
                QStringLiteral(" サンプルビット "));
  PlaceRadio(SORVEL_NAMED(Rb_SB08), GroupBox3, {5, 15, 41, 17}, QStringLiteral("8Bit"), true);
  PlaceRadio(SORVEL_NAMED(Rb_SB16), GroupBox3, {50, 15, 46, 17}, QStringLiteral("16Bit"));

  PlaceGroupBox(SORVEL_NAMED(GroupBox1), this, {190, 5, 136, 41}, QStringLiteral(" チャンネル "));
  PlaceRadio(SORVEL_NAMED(Rb_Ch1), GroupBox1, {4, 14, 61, 17}, QStringLiteral("モノラル"), true);
  PlaceRadio(SORVEL_NAMED(Rb_Ch2), GroupBox1, {69, 14, 61, 17}, QStringLiteral("ステレオ"));

  PlaceGroupBox(SORVEL_NAMED(GroupBox2), this, {330, 5, 146, 41},
                QStringLiteral(" サンプリングレート "));
  PlaceRadio(SORVEL_NAMED(Rb_Rate225), GroupBox2, {5, 15, 66, 16}, QStringLiteral("22.05KHz"),
             true);
  PlaceRadio(SORVEL_NAMED(Rb_Rate4410), GroupBox2, {75, 15, 66, 16}, QStringLiteral("44.10KHz"));
}

void TSorvelMain::BuildCommandColumn() {
  auto* progress = Place(SORVEL_NAMED(ProgressBar1), this, {210, 50, 61, 11});
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);  // a plain continuous fill

  PlaceButton(SORVEL_NAMED(Bt_Gen), this, {210, 65, 61, 21}, QStringLiteral("再生"));
  PlaceButton(SORVEL_NAMED(Button8), this, {210, 90, 61, 21}, QStringLiteral("波形表示"));
  PlaceButton(SORVEL_NAMED(Button2), this, {210, 115, 61, 21}, QStringLiteral("保存"));
  PlaceButton(SORVEL_NAMED(Bt_LtoR), this, {210, 170, 61, 21}, QStringLiteral("コピー →"))->hide();
  PlaceButton(SORVEL_NAMED(Bt_RtoL), this, {210, 195, 61, 21}, QStringLiteral("← コピー"))->hide();
  PlaceButton(SORVEL_NAMED(Button3), this, {210, 250, 61, 36}, QStringLiteral("終了"));
  auto* web = PlaceButton(SORVEL_NAMED(Button17), this, {210, 290, 61, 26}, QStringLiteral("WEB"));
  SetColours(web, {{QPalette::ButtonText, kBlack}});
}

void TSorvelMain::BuildChannelPanels() {
  for (Channel c : {kLeft, kRight}) BuildChannelPanel(c);
  channels_[kRight].panel->hide();  // shown only in stereo
}

void TSorvelMain::BuildChannelPanel(Channel c) {
  const ChannelPanelLayout& layout = kChannelPanels[c];
  ChannelControls& controls = channels_[c];
  QFrame* panel = PlacePanel(controls.panel, layout.panel, this, {layout.panelLeft, 50, 201, 266});

  auto* letter = PlaceLabel(controls.letter, layout.letter, panel, {5, 5},
                            QString::fromUtf8(layout.letterText), PixelFont(kSerif, 32, true));
  SetColours(letter, {{QPalette::WindowText, layout.letterColour}});

  auto* frequency = PlaceField(controls.frequency, layout.frequency, panel, {40, 10, 51, 21},
                               QStringLiteral("440"));
  frequency->setFont(PixelFont(kFixedGothic, 16));
  frequency->setReadOnly(true);
  frequency->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  frequency->setToolTip(QStringLiteral("読み込み専用です。右のボタンで操作してください。"));

  PlaceLabel(controls.hertz, layout.hertz, panel, {95, 15}, QStringLiteral("[Hz]"),
             PixelFont(kProportionalGothic, 16));

  for (const auto& button : kStepButtons) {
    PlaceButton(controls.steps[static_cast<size_t>(button.role)], button.names[c], panel,
                button.geometry, QString::fromUtf8(button.caption));
  }
  // The four buttons share the panel as their parent and so form one exclusive group.
  for (const auto& button : kWaveButtons) {
    PlaceRadio(controls.waves[button.role], button.names[c], panel, button.geometry,
               QString::fromUtf8(button.caption), button.role == wkSin);
  }

  PlaceField(controls.level, layout.level, panel, {115, 80, layout.levelWidth, 16},
             QStringLiteral("-10"));
  PlaceLabel(controls.decibels, layout.decibels, panel, {layout.decibelsLeft, 80},
             QStringLiteral("[dB]"), PixelFont(kProportionalGothic, 16));

  PlacePanel(controls.harmonicPanel, layout.harmonics, panel,
             {layout.harmonicsLeft, 100, 191, 161});
  BuildHarmonicRows(controls, layout);
}

void TSorvelMain::SetKeyboardOrder() {
  // Group boxes, panels and the progress bar take no focus themselves: the order runs through
  // their focusable contents in the order of the containers.
  std::vector<QWidget*> order = {CB_PlayTime, Rb_SB08,    Rb_SB16,    Rb_Ch1,
                                 Rb_Ch2,      Rb_Rate225, Rb_Rate4410};
  for (const ChannelControls& controls : channels_) AppendChannelKeyboardOrder(controls, order);
  order.insert(order.end(), {Bt_Gen, Button8, Button2, Bt_LtoR, Bt_RtoL, Button3, Button17});
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace sorvel::ui
