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

// A control member of the main window and the objectName it carries: always the member's name.
template <class W>
struct Slot {
  W* TSorvelMain::*member;
  const char* name;
};
template <class W>
Slot(W* TSorvelMain::*, const char*) -> Slot<W>;  // for compilers without aggregate deduction
#define SORVEL_SLOT(member) (Slot{&TSorvelMain::member, #member})

// Creates the control of `slot` in `parent` at `geometry` and stores it in its member.
template <class W>
W* Place(TSorvelMain& form, Slot<W> slot, QWidget* parent, const QRect& geometry) {
  auto* control = new W(parent);
  control->setObjectName(QLatin1String(slot.name));
  control->setGeometry(geometry);
  form.*slot.member = control;
  return control;
}

// Gives `widget` the listed colours; every other role follows its parent.
void SetColours(QWidget* widget,
                std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours) {
  QPalette palette;
  for (const auto& [role, colour] : colours) palette.setColor(role, colour);
  widget->setPalette(palette);
}

QPushButton* PlaceButton(TSorvelMain& form, Slot<QPushButton> slot, QWidget* parent,
                         const QRect& geometry, const QString& text) {
  auto* button = Place(form, slot, parent, geometry);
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

QRadioButton* PlaceRadio(TSorvelMain& form, Slot<QRadioButton> slot, QWidget* parent,
                         const QRect& geometry, const QString& text, bool checked = false) {
  auto* radio = Place(form, slot, parent, geometry);
  radio->setText(text);
  radio->setChecked(checked);
  FitCaption(radio);
  return radio;
}

// A group box of the top row: white caption, white texts inside.
QGroupBox* PlaceGroupBox(TSorvelMain& form, Slot<QGroupBox> slot, const QRect& geometry,
                         const QString& title) {
  auto* box = Place(form, slot, &form, geometry);
  box->setTitle(title);
  SetColours(box, {{QPalette::WindowText, kWhite}});
  return box;
}

// A raised panel in the standard face colour, whatever its parent's background.
QFrame* PlacePanel(TSorvelMain& form, Slot<QFrame> slot, QWidget* parent, const QRect& geometry) {
  auto* panel = Place(form, slot, parent, geometry);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);
  SetColours(panel, {{QPalette::Window, QPalette().color(QPalette::Button)}});
  return panel;
}

// A label sized to its text, its left top corner at `topLeft`.
QLabel* PlaceLabel(TSorvelMain& form, Slot<QLabel> slot, QWidget* parent, QPoint topLeft,
                   const QString& text, const QFont& font) {
  auto* label = Place(form, slot, parent, QRect(topLeft, QSize()));
  label->setFont(font);
  label->setText(text);
  label->adjustSize();
  label->move(topLeft);
  return label;
}

// A single-line field drawn flat: a thin dark border instead of a sunken frame.
QLineEdit* PlaceField(TSorvelMain& form, Slot<QLineEdit> slot, QWidget* parent,
                      const QRect& geometry, const QString& text) {
  auto* field = Place(form, slot, parent, geometry);
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; padding: 0px; }"));
  field->setText(text);
  ShowFromFirstCharacter(field);
  return field;
}

struct Caption {
  const char* text;  // UTF-8
  QRect geometry;
};

// The six step buttons and the four waveform buttons of a channel panel, in keyboard order.
constexpr int kStepCount = 6;
constexpr int kWaveCount = 4;
const Caption kStepButtons[kStepCount] = {{"+1", {125, 5, 21, 16}}, {"-1", {125, 25, 21, 16}},
                                          {"♯", {150, 5, 21, 16}},  {"♭", {150, 25, 21, 16}},
                                          {"*2", {175, 5, 21, 16}}, {"/2", {175, 25, 21, 16}}};
const Caption kWaveButtons[kWaveCount] = {{"正弦波(高調波)", {5, 45, 101, 17}},
                                          {"のこぎり波", {115, 45, 76, 17}},
                                          {"三角波", {5, 60, 56, 17}},
                                          {"矩形波", {115, 60, 56, 17}}};

// What differs between the left and the right channel panel.
struct ChannelPanelLayout {
  Slot<QFrame> panel;
  int panelLeft;
  Slot<QLabel> letter;
  const char* letterText;
  QColor letterColour;
  Slot<QLineEdit> frequency;
  Slot<QLabel> hertz;
  Slot<QPushButton> steps[kStepCount];   // as kStepButtons
  Slot<QRadioButton> waves[kWaveCount];  // as kWaveButtons
  Slot<QLineEdit> level;
  int levelWidth;
  Slot<QLabel> decibels;
  int decibelsLeft;
  Slot<QFrame> harmonics;
  int harmonicsLeft;
  Slot<QScrollBar> sliders[kHarmonicCount];
};

const ChannelPanelLayout kLeftPanel = {
    .panel = SORVEL_SLOT(Pl_L),
    .panelLeft = 5,
    .letter = SORVEL_SLOT(Label1),
    .letterText = "L",
    .letterColour = kBlue,
    .frequency = SORVEL_SLOT(Ed_FreqL),
    .hertz = SORVEL_SLOT(Label2),
    .steps = {SORVEL_SLOT(Button13), SORVEL_SLOT(Button14), SORVEL_SLOT(Button4),
              SORVEL_SLOT(Button5), SORVEL_SLOT(Button10), SORVEL_SLOT(Button9)},
    .waves = {SORVEL_SLOT(Rb_LSIN), SORVEL_SLOT(Rb_LNOK), SORVEL_SLOT(Rb_LTRI),
              SORVEL_SLOT(Rb_LREC)},
    .level = SORVEL_SLOT(Ed_VL),
    .levelWidth = 41,
    .decibels = SORVEL_SLOT(Label7),
    .decibelsLeft = 160,
    .harmonics = SORVEL_SLOT(Pl_LSIN),
    .harmonicsLeft = 5,
    .sliders = {SORVEL_SLOT(Sb_VLSin), SORVEL_SLOT(Sb_VLSin2), SORVEL_SLOT(Sb_VLSin3),
                SORVEL_SLOT(Sb_VLSin4), SORVEL_SLOT(Sb_VLSin5), SORVEL_SLOT(Sb_VLSin6),
                SORVEL_SLOT(Sb_VLSin7), SORVEL_SLOT(Sb_VLSin8), SORVEL_SLOT(Sb_VLSin9),
                SORVEL_SLOT(Sb_VLSin10)},
};

const ChannelPanelLayout kRightPanel = {
    .panel = SORVEL_SLOT(Pl_R),
    .panelLeft = 275,
    .letter = SORVEL_SLOT(Label3),
    .letterText = "R",
    .letterColour = kRed,
    .frequency = SORVEL_SLOT(Ed_FreqR),
    .hertz = SORVEL_SLOT(Label4),
    .steps = {SORVEL_SLOT(Button16), SORVEL_SLOT(Button15), SORVEL_SLOT(Button6),
              SORVEL_SLOT(Button7), SORVEL_SLOT(Button12), SORVEL_SLOT(Button11)},
    .waves = {SORVEL_SLOT(Rb_RSIN), SORVEL_SLOT(Rb_RNOK), SORVEL_SLOT(Rb_RTRI),
              SORVEL_SLOT(Rb_RREC)},
    .level = SORVEL_SLOT(Ed_VR),
    .levelWidth = 46,
    .decibels = SORVEL_SLOT(Label9),
    .decibelsLeft = 165,
    .harmonics = SORVEL_SLOT(Pl_RSIN),
    .harmonicsLeft = 10,
    .sliders = {SORVEL_SLOT(Sb_VRSin), SORVEL_SLOT(Sb_VRSin2), SORVEL_SLOT(Sb_VRSin3),
                SORVEL_SLOT(Sb_VRSin4), SORVEL_SLOT(Sb_VRSin5), SORVEL_SLOT(Sb_VRSin6),
                SORVEL_SLOT(Sb_VRSin7), SORVEL_SLOT(Sb_VRSin8), SORVEL_SLOT(Sb_VRSin9),
                SORVEL_SLOT(Sb_VRSin10)},
};

// "基本波" for the fundamental, "第k高調波" for harmonic k.
QString HarmonicCaption(int k) {
  if (k == 1) return QStringLiteral("基本波");
  return QStringLiteral("第%1高調波").arg(k);
}

// The harmonic panel's ten rows: a right-aligned caption ending at x = 66 and a slider.
void BuildHarmonicRows(TSorvelMain& form, const ChannelPanelLayout& layout, QFrame* panel) {
  const QFont captionFont = PixelFont(kFixedGothic, 12);
  for (int k = 1; k <= kHarmonicCount; ++k) {
    const int top = 5 + 15 * (k - 1);
    auto* caption = new QLabel(HarmonicCaption(k), panel);
    caption->setFont(captionFont);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->adjustSize();
    caption->move(66 - caption->width(), top);

    auto* slider = Place(form, layout.sliders[k - 1], panel, QRect(70, top, 116, 16));
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    // Qt ties the thumb's length to the large step; the thumb stays at the style's minimum.
    slider->setPageStep(10);
    slider->setValue(k == 1 ? 100 : 0);
    slider->setFocusPolicy(Qt::StrongFocus);
  }
}

void BuildChannelPanel(TSorvelMain& form, const ChannelPanelLayout& layout) {
  QFrame* panel = PlacePanel(form, layout.panel, &form, QRect(layout.panelLeft, 50, 201, 266));

  auto* letter = PlaceLabel(form, layout.letter, panel, {5, 5},
                            QString::fromUtf8(layout.letterText), PixelFont(kSerif, 32, true));
  SetColours(letter, {{QPalette::WindowText, layout.letterColour}});

  auto* frequency =
      PlaceField(form, layout.frequency, panel, {40, 10, 51, 21}, QStringLiteral("440"));
  frequency->setFont(PixelFont(kFixedGothic, 16));
  frequency->setReadOnly(true);
  frequency->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  frequency->setToolTip(QStringLiteral("読み込み専用です。右のボタンで操作してください。"));

  PlaceLabel(form, layout.hertz, panel, {95, 15}, QStringLiteral("[Hz]"),
             PixelFont(kProportionalGothic, 16));

  for (int i = 0; i < kStepCount; ++i) {
    PlaceButton(form, layout.steps[i], panel, kStepButtons[i].geometry,
                QString::fromUtf8(kStepButtons[i].text));
  }
  // The four buttons share the panel as their parent and so form one exclusive group.
  for (int i = 0; i < kWaveCount; ++i) {
    PlaceRadio(form, layout.waves[i], panel, kWaveButtons[i].geometry,
               QString::fromUtf8(kWaveButtons[i].text), i == 0);
  }

  PlaceField(form, layout.level, panel, {115, 80, layout.levelWidth, 16}, QStringLiteral("-10"));
  PlaceLabel(form, layout.decibels, panel, {layout.decibelsLeft, 80}, QStringLiteral("[dB]"),
             PixelFont(kProportionalGothic, 16));

  QFrame* harmonics =
      PlacePanel(form, layout.harmonics, panel, {layout.harmonicsLeft, 100, 191, 161});
  BuildHarmonicRows(form, layout, harmonics);
}

// The focusable controls of a channel panel in keyboard order.
void AppendChannelKeyboardOrder(const TSorvelMain& form, const ChannelPanelLayout& layout,
                                std::vector<QWidget*>& order) {
  for (const auto& step : layout.steps) order.push_back(form.*step.member);
  for (const auto& wave : layout.waves) order.push_back(form.*wave.member);
  order.push_back(form.*layout.level.member);
  for (const auto& slider : layout.sliders) order.push_back(form.*slider.member);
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
  PlaceGroupBox(*this, SORVEL_SLOT(GroupBox4), {5, 5, 71, 41}, QStringLiteral("再生時間"));
  auto* playTime = Place(*this, SORVEL_SLOT(CB_PlayTime), GroupBox4, {5, 15, 61, 20});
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

  PlaceGroupBox(*this, SORVEL_SLOT(GroupBox3), {80, 5, 106, 41},
                QStringLiteral(" サンプルビット "));
  PlaceRadio(*this, SORVEL_SLOT(Rb_SB08), GroupBox3, {5, 15, 41, 17}, QStringLiteral("8Bit"), true);
  PlaceRadio(*this, SORVEL_SLOT(Rb_SB16), GroupBox3, {50, 15, 46, 17}, QStringLiteral("16Bit"));

  PlaceGroupBox(*this, SORVEL_SLOT(GroupBox1), {190, 5, 136, 41}, QStringLiteral(" チャンネル "));
  PlaceRadio(*this, SORVEL_SLOT(Rb_Ch1), GroupBox1, {4, 14, 61, 17}, QStringLiteral("モノラル"),
             true);
  PlaceRadio(*this, SORVEL_SLOT(Rb_Ch2), GroupBox1, {69, 14, 61, 17}, QStringLiteral("ステレオ"));

  PlaceGroupBox(*this, SORVEL_SLOT(GroupBox2), {330, 5, 146, 41},
                QStringLiteral(" サンプリングレート "));
  PlaceRadio(*this, SORVEL_SLOT(Rb_Rate225), GroupBox2, {5, 15, 66, 16}, QStringLiteral("22.05KHz"),
             true);
  PlaceRadio(*this, SORVEL_SLOT(Rb_Rate4410), GroupBox2, {75, 15, 66, 16},
             QStringLiteral("44.10KHz"));
}

void TSorvelMain::BuildCommandColumn() {
  auto* progress = Place(*this, SORVEL_SLOT(ProgressBar1), this, {210, 50, 61, 11});
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);  // a plain continuous fill

  PlaceButton(*this, SORVEL_SLOT(Bt_Gen), this, {210, 65, 61, 21}, QStringLiteral("再生"));
  PlaceButton(*this, SORVEL_SLOT(Button8), this, {210, 90, 61, 21}, QStringLiteral("波形表示"));
  PlaceButton(*this, SORVEL_SLOT(Button2), this, {210, 115, 61, 21}, QStringLiteral("保存"));
  PlaceButton(*this, SORVEL_SLOT(Bt_LtoR), this, {210, 170, 61, 21}, QStringLiteral("コピー →"))
      ->hide();
  PlaceButton(*this, SORVEL_SLOT(Bt_RtoL), this, {210, 195, 61, 21}, QStringLiteral("← コピー"))
      ->hide();
  PlaceButton(*this, SORVEL_SLOT(Button3), this, {210, 250, 61, 36}, QStringLiteral("終了"));
  auto* web =
      PlaceButton(*this, SORVEL_SLOT(Button17), this, {210, 290, 61, 26}, QStringLiteral("WEB"));
  SetColours(web, {{QPalette::ButtonText, kBlack}});
}

void TSorvelMain::BuildChannelPanels() {
  BuildChannelPanel(*this, kLeftPanel);
  BuildChannelPanel(*this, kRightPanel);
  Pl_R->hide();  // shown only in stereo
}

void TSorvelMain::SetKeyboardOrder() {
  // Group boxes, panels and the progress bar take no focus themselves: the order runs through
  // their focusable contents in the order of the containers.
  std::vector<QWidget*> order = {CB_PlayTime, Rb_SB08,    Rb_SB16,    Rb_Ch1,
                                 Rb_Ch2,      Rb_Rate225, Rb_Rate4410};
  AppendChannelKeyboardOrder(*this, kLeftPanel, order);
  AppendChannelKeyboardOrder(*this, kRightPanel, order);
  order.insert(order.end(), {Bt_Gen, Button8, Button2, Bt_LtoR, Bt_RtoL, Button3, Button17});
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace sorvel::ui
