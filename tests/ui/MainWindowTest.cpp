// SPDX-License-Identifier: MIT
// The main window as built: every control's name, kind, parent, place, text, looks and initial
// state, the window itself, and the settings it starts and ends with.

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <memory>

#include "tests/ui/ControlNames.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

using sorvel::ui::TSorvelMain;
using namespace sorvel::ui::testing;

namespace {

// Builds the real main window and compares what it finds with literal values, so that a changed
// name, place, text or look shows up as a failing row. AddRow fills the controls table for the
// shared controls and AddChannelRows fills it once per side; controls() then reads each control
// back through TextOf and StateOf. namedControlsAreTheMembers completes this by counting the named
// widgets and tying the members to their names. Fonts and colours have a table of their own, read
// by looks(). The remaining tests cover the captions, the shown window, the starting settings and
// the release of the image.
const QColor kTeal(0, 128, 128);

// The text a control shows: caption, title, field text or selected item.
QString TextOf(const QWidget* w) {
  // QRadioButton derives from QAbstractButton, so this one cast covers push buttons and radio
  // buttons alike.
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* field = qobject_cast<const QLineEdit*>(w)) return field->text();
  if (auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
  if (auto* list = qobject_cast<const QComboBox*>(w)) return list->currentText();
  // Frames, scroll bars and the progress bar end here. A null string compares equal to an empty
  // one, so a row may give either "" or QString().
  return {};
}

// The state worth checking, as "hidden", "checked", "readonly", "value=N" or "index=N", joined.
QString StateOf(const QWidget* w) {
  // The order of the checks is the order in the joined text, so a row with several facts must list
  // them the same way. A control with nothing to report gives an empty text.
  QStringList facts;
  // isHidden() is about the widget's own state. isVisible() would be false for every control in
  // controls(), which never shows its window, and would also report the contents of the hidden
  // right panel.
  if (w->isHidden()) facts << "hidden";
  if (auto* radio = qobject_cast<const QRadioButton*>(w); radio && radio->isChecked()) {
    facts << "checked";
  }
  if (auto* field = qobject_cast<const QLineEdit*>(w); field && field->isReadOnly()) {
    facts << "readonly";
  }
  if (auto* bar = qobject_cast<const QScrollBar*>(w))
    facts << QString("value=%1").arg(bar->value());
  if (auto* bar = qobject_cast<const QProgressBar*>(w)) {
    facts << QString("value=%1").arg(bar->value());
  }
  if (auto* list = qobject_cast<const QComboBox*>(w)) {
    facts << QString("index=%1").arg(list->currentIndex());
  }
  return facts.join(',');
}

// Labels are sized by their text: only their position is given.
QRect At(int x, int y) {
  // The empty size is a signal: on seeing it, controls() compares the position alone.
  return QRect(x, y, 0, 0);
}

// The control's name is also the row's tag, so a failure says which control it is about.
void AddRow(const char* name, const char* kind, const char* parent, QRect geometry,
            const QString& text, const char* state = "") {
  QTest::newRow(name) << QString(name) << QString(kind) << QString(parent) << geometry << text
                      << QString(state);
}

// Adds the 27 rows of one channel, 17 single controls and 10 sliders. The two panels have the same
// layout except for the last three arguments: on the right the level field is 5 pixels wider, and
// the [dB] label and the harmonic frame sit 5 pixels further right.
void AddChannelRows(const ChannelNames& c, int panelLeft, const char* panelState, int levelWidth,
                    int decibelsLeft, int harmonicsLeft) {
  AddRow(c.panel, "QFrame", "SorvelMain", {panelLeft, 50, 201, 266}, "", panelState);
  AddRow(c.letter, "QLabel", c.panel, At(5, 5), c.letterText);
  AddRow(c.frequency, "QLineEdit", c.panel, {40, 10, 51, 21}, "440", "readonly");
  AddRow(c.hertz, "QLabel", c.panel, At(95, 15), "[Hz]");
  // Entry i of these rectangles, of the captions below and of c.steps describes one button. They
  // run column by column, upper before lower, so the three lists must be reordered together.
  const QRect steps[6] = {{125, 5, 21, 16},  {125, 25, 21, 16}, {150, 5, 21, 16},
                          {150, 25, 21, 16}, {175, 5, 21, 16},  {175, 25, 21, 16}};
  const char* stepTexts[6] = {"+1", "-1", "♯", "♭", "*2", "/2"};
  for (int i = 0; i < 6; ++i) {
    AddRow(c.steps[i], "QPushButton", c.panel, steps[i], QString::fromUtf8(stepTexts[i]));
  }
  AddRow(c.waves[0], "QRadioButton", c.panel, {5, 45, 101, 17}, "正弦波(高調波)", "checked");
  AddRow(c.waves[1], "QRadioButton", c.panel, {115, 45, 76, 17}, "のこぎり波");
  AddRow(c.waves[2], "QRadioButton", c.panel, {5, 60, 56, 17}, "三角波");
  AddRow(c.waves[3], "QRadioButton", c.panel, {115, 60, 56, 17}, "矩形波");
  AddRow(c.level, "QLineEdit", c.panel, {115, 80, levelWidth, 16}, "-10");
  AddRow(c.decibels, "QLabel", c.panel, At(decibelsLeft, 80), "[dB]");
  AddRow(c.harmonics, "QFrame", c.panel, {harmonicsLeft, 100, 191, 161}, "");
  // Sliders are 16 pixels high but only 15 apart, so neighbours share one pixel row: the first
  // covers y = 5 to 20 and the second starts at 20. The tenth starts at 5 + 15 * 9 = 140. Only the
  // fundamental starts at 100.
  for (int k = 1; k <= 10; ++k) {
    const QByteArray name = SliderName(c, k).toUtf8();
    QTest::newRow(name.constData()) << QString(name) << QString("QScrollBar")
                                    << QString(c.harmonics) << QRect(70, 5 + 15 * (k - 1), 116, 16)
                                    << QString() << QString(k == 1 ? "value=100" : "value=0");
  }
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before it fills any table, so the default palette read in looks_data is
  // the one left by this preparation.
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // controls() fetches these columns by name and type, so both places must change together.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("state");

    AddRow("GroupBox4", "QGroupBox", "SorvelMain", {5, 5, 71, 41}, "再生時間");
    // The index counts from 0: index=2 is the third entry, whose text is 3.
    AddRow("CB_PlayTime", "QComboBox", "GroupBox4", {5, 15, 61, 20}, "3", "index=2");
    AddRow("GroupBox3", "QGroupBox", "SorvelMain", {80, 5, 106, 41}, " サンプルビット ");
    AddRow("Rb_SB08", "QRadioButton", "GroupBox3", {5, 15, 41, 17}, "8Bit", "checked");
    AddRow("Rb_SB16", "QRadioButton", "GroupBox3", {50, 15, 46, 17}, "16Bit");
    AddRow("GroupBox1", "QGroupBox", "SorvelMain", {190, 5, 136, 41}, " チャンネル ");
    AddRow("Rb_Ch1", "QRadioButton", "GroupBox1", {4, 14, 61, 17}, "モノラル", "checked");
    AddRow("Rb_Ch2", "QRadioButton", "GroupBox1", {69, 14, 61, 17}, "ステレオ");
    AddRow("GroupBox2", "QGroupBox", "SorvelMain", {330, 5, 146, 41}, " サンプリングレート ");
    AddRow("Rb_Rate225", "QRadioButton", "GroupBox2", {5, 15, 66, 16}, "22.05KHz", "checked");
    AddRow("Rb_Rate4410", "QRadioButton", "GroupBox2", {75, 15, 66, 16}, "44.10KHz");

    AddRow("ProgressBar1", "QProgressBar", "SorvelMain", {210, 50, 61, 11}, "", "value=0");
    AddRow("Bt_Gen", "QPushButton", "SorvelMain", {210, 65, 61, 21}, "再生");
    AddRow("Button8", "QPushButton", "SorvelMain", {210, 90, 61, 21}, "波形表示");
    AddRow("Button2", "QPushButton", "SorvelMain", {210, 115, 61, 21}, "保存");
    // Both copy buttons start hidden along with the right panel, which matches the checked mono
    // button above.
    AddRow("Bt_LtoR", "QPushButton", "SorvelMain", {210, 170, 61, 21}, "コピー →", "hidden");
    AddRow("Bt_RtoL", "QPushButton", "SorvelMain", {210, 195, 61, 21}, "← コピー", "hidden");
    AddRow("Button3", "QPushButton", "SorvelMain", {210, 250, 61, 36}, "終了");
    AddRow("Button17", "QPushButton", "SorvelMain", {210, 290, 61, 26}, "WEB");

    AddChannelRows(kLeftNames, 5, "", 41, 160, 5);
    AddChannelRows(kRightNames, 275, "hidden", 46, 165, 10);
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, state);

    TSorvelMain window;
    // Collecting all matches instead of taking the first catches two controls that share a name.
    // The count must be checked before front(), which needs a list that is not empty.
    const auto matches = window.findChildren<QWidget*>(name);
    QCOMPARE(matches.size(), 1);
    const QWidget* control = matches.front();
    // className() gives the most derived class that declares Q_OBJECT, so a control swapped for
    // such a subclass fails here even if it looks the same.
    QCOMPARE(QString(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // This branch takes the rows made with At(). The label's size depends on its font and text, so
    // it only has to be something other than empty.
    if (geometry.size().isEmpty()) {
      QCOMPARE(control->pos(), geometry.topLeft());
      QVERIFY(!control->size().isEmpty());
    } else {
      QCOMPARE(control->geometry(), geometry);
    }
    QCOMPARE(TextOf(control), text);
    QCOMPARE(StateOf(control), state);
  }

  // Every named control of the window is in the table above, and each member, or field of a
  // channel's controls, is the control of its name.
  void namedControlsAreTheMembers() {
    TSorvelMain window;
    int namedCount = 0;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
      // Qt gives some inner widgets of its own controls names that start with qt_; they are not
      // part of the form.
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) ++namedCount;
    }
    // 19 shared controls and 27 per channel make 73, the number of rows in controls_data. A new
    // named control has to be added to the table and to this sum. The slider captions are not
    // counted, so giving one a name would break the test.
    QCOMPARE(namedCount, 19 + 2 * 27);

    QCOMPARE(window.Bt_Gen, window.findChild<QPushButton*>("Bt_Gen"));
    QCOMPARE(window.Rb_Rate4410, window.findChild<QRadioButton*>("Rb_Rate4410"));
    for (sorvel::Channel c : {sorvel::kLeft, sorvel::kRight}) {
      const ChannelNames& names = c == sorvel::kLeft ? kLeftNames : kRightNames;
      const sorvel::ui::ChannelControls& controls = window.Controls(c);
      const auto named = [&](const char* name) { return window.findChild<QWidget*>(name); };
      QCOMPARE(controls.panel, named(names.panel));
      QCOMPARE(controls.letter, named(names.letter));
      QCOMPARE(controls.frequency, named(names.frequency));
      QCOMPARE(controls.hertz, named(names.hertz));
      // The i-th name in the list stands for kStepOrder[i], and below for kWaveOrder[i], so a
      // button stored under the wrong enumerator fails here.
      for (int i = 0; i < 6; ++i) QCOMPARE(controls.Step(kStepOrder[i]), named(names.steps[i]));
      for (int i = 0; i < 4; ++i) QCOMPARE(controls.Wave(kWaveOrder[i]), named(names.waves[i]));
      QCOMPARE(controls.level, named(names.level));
      QCOMPARE(controls.decibels, named(names.decibels));
      QCOMPARE(controls.harmonicPanel, named(names.harmonics));
      for (int k = 1; k <= 10; ++k) {
        QCOMPARE(controls.sliders[k - 1], named(SliderName(names, k).toUtf8().constData()));
        // The captions are not looked up by name, so only their parent is checked here;
        // harmonicCaptions checks their text and place.
        QCOMPARE(controls.sliderCaptions[k - 1]->parentWidget(), controls.harmonicPanel);
      }
    }
  }

  void looks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");  // as resolved on this machine
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    // Holds a QPalette::ColorRole as an int; looks() casts it back.
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");

    const QColor white(255, 255, 255);
    // The default palette decides this colour, so the panels are expected to follow the
    // application's button colour and not a fixed value.
    const QColor face = QPalette().color(QPalette::Button);
    // The tag is separate from the control's name because one control can need several rows, one
    // per colour role: the window and the play-time list have two each.
    auto row = [](const char* tag, const char* name, const char* family, int size, bool bold,
                  QPalette::ColorRole role, QColor colour) {
      QTest::newRow(tag) << QString(name) << QString(family) << size << bold << int(role) << colour;
    };
    row("window", "SorvelMain", "IPAPGothic", 12, false, QPalette::Window, kTeal);
    row("window text", "SorvelMain", "IPAPGothic", 12, false, QPalette::WindowText,
        QPalette().color(QPalette::WindowText));
    row("L", "Label1", "Liberation Serif", 32, true, QPalette::WindowText, QColor(0, 0, 255));
    row("R", "Label3", "Liberation Serif", 32, true, QPalette::WindowText, QColor(255, 0, 0));
    row("frequency L", "Ed_FreqL", "IPAGothic", 16, false, QPalette::Base, white);
    row("frequency R", "Ed_FreqR", "IPAGothic", 16, false, QPalette::Base, white);
    row("Hz", "Label2", "IPAPGothic", 16, false, QPalette::WindowText, Qt::black);
    row("dB", "Label9", "IPAPGothic", 16, false, QPalette::WindowText, Qt::black);
    row("level", "Ed_VL", "IPAPGothic", 12, false, QPalette::Text, Qt::black);
    row("group caption", "GroupBox2", "IPAPGothic", 12, false, QPalette::WindowText, white);
    row("group contents", "Rb_Rate4410", "IPAPGothic", 12, false, QPalette::WindowText, white);
    row("group background", "GroupBox1", "IPAPGothic", 12, false, QPalette::Window, kTeal);
    row("list background", "CB_PlayTime", "IPAPGothic", 12, false, QPalette::Button, kTeal);
    row("list text", "CB_PlayTime", "IPAPGothic", 12, false, QPalette::ButtonText, white);
    row("play", "Bt_Gen", "IPAPGothic", 12, false, QPalette::ButtonText, Qt::black);
    row("web", "Button17", "IPAPGothic", 12, false, QPalette::ButtonText, Qt::black);
    row("left panel", "Pl_L", "IPAPGothic", 12, false, QPalette::Window, face);
    row("right panel", "Pl_R", "IPAPGothic", 12, false, QPalette::Window, face);
    row("harmonic panel", "Pl_RSIN", "IPAPGothic", 12, false, QPalette::Window, face);
    row("wave button", "Rb_LNOK", "IPAPGothic", 12, false, QPalette::WindowText, Qt::black);
  }

  void looks() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(int, role);
    QFETCH(QColor, colour);

    TSorvelMain window;
    // findChild searches descendants only, so the window itself needs its own case.
    const QWidget* control = name == "SorvelMain" ? &window : window.findChild<QWidget*>(name);
    QVERIFY(control);
    // QFontInfo describes the font Qt really matched, while QFont holds the request, so a font
    // that is not installed fails on the family. The pixel size is read from the request and would
    // be -1 if it had been set in points.
    const QFontInfo font(control->font());
    QCOMPARE(font.family(), family);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(control->palette().color(QPalette::ColorRole(role)), colour);
  }

  void panelsAreRaised() {
    TSorvelMain window;
    for (const char* name : {"Pl_L", "Pl_R", "Pl_LSIN", "Pl_RSIN"}) {
      const auto* panel = window.findChild<QFrame*>(name);
      QCOMPARE(panel->frameShape(), QFrame::Panel);
      QCOMPARE(panel->frameShadow(), QFrame::Raised);
      // Without this flag a child frame does not paint its palette's Window colour, and the colour
      // checked in looks() would not appear on screen.
      QVERIFY(panel->autoFillBackground());
    }
  }

  // Ten captions per harmonic panel, right-aligned at x = 66, one row every 15 pixels.
  void harmonicCaptions() {
    TSorvelMain window;
    for (const char* panelName : {"Pl_LSIN", "Pl_RSIN"}) {
      // Children are returned in the order the panel holds them, so captions[k - 1] is harmonic k
      // only while the window adds them from 1 to 10.
      const auto captions =
          window.findChild<QWidget*>(panelName)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
      QCOMPARE(captions.size(), 10);
      for (int k = 1; k <= 10; ++k) {
        const QLabel* caption = captions[k - 1];
        QCOMPARE(caption->text(), k == 1 ? QString("基本波") : QString("第%1高調波").arg(k));
        // x + width is the first pixel past the caption, one more than QRect::right() would give.
        // That leaves 4 pixels before the sliders at x = 70.
        QCOMPARE(caption->x() + caption->width(), 66);
        QCOMPARE(caption->y(), 5 + 15 * (k - 1));
        QCOMPARE(QFontInfo(caption->font()).family(), QString("IPAGothic"));
        QCOMPARE(caption->font().pixelSize(), 12);
        QVERIFY(caption->alignment() & Qt::AlignRight);
      }
    }
  }

  // Needs a window that is really shown, since the isVisible() checks at the end would be false
  // for every child of an unshown one.
  void windowFrameAndPlace() {
    auto window = ShownWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Sorvel Ver0.8"));
    // Without a window manager the client area is exactly here; with one, the frame is.
    QCOMPARE(window->pos(), QPoint(207, 128));
    // Equal current, minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(window->size(), QSize(480, 320));
    QCOMPARE(window->minimumSize(), QSize(480, 320));
    QCOMPARE(window->maximumSize(), QSize(480, 320));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QCOMPARE(window->Controls(sorvel::kLeft).frequency->toolTip(),
             QString("読み込み専用です。右のボタンで操作してください。"));
    QCOMPARE(window->Controls(sorvel::kRight).frequency->toolTip(),
             window->Controls(sorvel::kLeft).frequency->toolTip());
    // isVisible() requires every ancestor to be shown as well, so this also covers the left panel.
    QVERIFY(window->Controls(sorvel::kLeft).level->isVisible());
    QVERIFY(!window->Controls(sorvel::kRight).panel->isVisible());
    QVERIFY(!window->Bt_LtoR->isVisible());
  }

  // FormCreate leaves settings that agree with the controls: 440 Hz, -10 dB, sine, fundamental.
  void startSettings() {
    TSorvelMain window;
    const sorvel::ToneSettings& s = window.Tone().settings;
    for (int c = 0; c < 2; ++c) {
      QCOMPARE(s.Freq[c], 440.0);
      // As an amplitude ratio, -10 dB is 10^(-10/20), about 0.316.
      QCOMPARE(s.Amp[c], std::pow(10.0, -10.0 / 20.0));
      QCOMPARE(s.Wave[c], int32_t{sorvel::wkSin});
      QCOMPARE(s.Harm[c][0], 1.0);
      // QCOMPARE's tolerance for doubles is relative, so against 0.0 nothing but zero passes.
      for (int k = 1; k < 10; ++k) QCOMPARE(s.Harm[c][k], 0.0);
    }
    QVERIFY(!s.Generated);
    QVERIFY(!window.Tone().WaveStream);
  }

  void formDestroyReleasesTheImage() {
    TSorvelMain window;
    // The window becomes the only owner: make_shared's result is a temporary, and the weak pointer
    // below does not keep the image alive.
    window.Tone().WaveStream = std::make_shared<sorvel::WaveImage>(sorvel::WaveFormat{});
    std::weak_ptr<const sorvel::WaveImage> image = window.Tone().WaveStream;
    window.FormDestroy();
    // The window still exists at this point, so the last reference must have been dropped by
    // FormDestroy and not by the destructor.
    QVERIFY(image.expired());
  }
};

// The generated main creates the QApplication that initTestCase reaches through qApp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
