// SPDX-License-Identifier: MIT
// The window and the headless panel are two front ends of one set of commands: the same script of
// a person's actions, run through the real window and through the panel the renderer drives, must
// leave the same texts, positions, checked states and visibility after every action, the same
// settings, and byte for byte the same images at every Play.

#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "panel/HeadlessPanel.h"
#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

// One action of a script: "stereo", "mono", "play", "copy L>R", "copy R>L", "step L sharp",
// "wave R saw", "slider L 2 30" (harmonic 2 to position 30), "level R -6" (the rest of the line is
// typed, blanks included), "bits 16", "rate 44100", "seconds 2".
struct Action {
  // Both Run functions compare this with the same fixed words. A new verb has to be added to both,
  // because a word that neither knows does nothing on either side.
  std::string verb;
  // Stays left for verbs that name no side.
  Channel c = kLeft;
  // For a slider this is its index from 0, written as text; for a level it is the text to type,
  // which may be empty.
  std::string arg;
  int position = 0;
};

// Splits at semicolons and keeps the script's order. For example, "slider L 2 30" becomes verb
// "slider", the left channel, arg "1" and position 30.
std::vector<Action> Parse(const QString& script) {
  std::vector<Action> actions;
  for (const QString& part : script.split(';')) {
    // Blanks around a part are dropped and those inside it stay: "level L  -3.5" types " -3.5"
    // with its leading blank, and "level L" types an empty text.
    std::istringstream in(part.trimmed().toStdString());
    Action a;
    in >> a.verb;
    if (a.verb == "step" || a.verb == "wave" || a.verb == "slider" || a.verb == "level") {
      std::string side;
      in >> side;
      a.c = side == "R" ? kRight : kLeft;
    }
    if (a.verb == "slider") {
      int k = 0;
      in >> k >> a.position;
      // Scripts count harmonics from 1, while the slider arrays of both front ends count from 0.
      a.arg = std::to_string(k - 1);
    } else if (a.verb == "level") {
      std::getline(in, a.arg);
      if (!a.arg.empty()) a.arg.erase(0, 1);  // the blank after the side
    } else {
      in >> a.arg;
    }
    actions.push_back(a);
  }
  return actions;
}

// Looked up with at(), which throws std::out_of_range on a misspelt word instead of skipping the
// action. The same holds for kWaves.
const std::map<std::string, FrequencyStep> kSteps = {
    {"sharp", FrequencyStep::kSharp}, {"flat", FrequencyStep::kFlat},
    {"*2", FrequencyStep::kDouble},   {"/2", FrequencyStep::kHalve},
    {"+1", FrequencyStep::kPlusOne},  {"-1", FrequencyStep::kMinusOne}};
const std::map<std::string, TWaveKind> kWaves = {
    {"sine", wkSin}, {"tri", wkTri}, {"saw", wkNok}, {"rect", wkRec}};

// The enumerator's value is the index, so both lists must follow the order of FrequencyStep. The
// button numbers follow no common pattern: Button13 and Button14 on the left correspond to
// Button16 and Button15 on the right.
QAbstractButton* StepButton(const sorvel::ui::TSorvelMain& main, Channel c, FrequencyStep step) {
  const char* left[] = {"Button4", "Button5", "Button10", "Button9", "Button13", "Button14"};
  const char* right[] = {"Button6", "Button7", "Button12", "Button11", "Button16", "Button15"};
  const char* name = (c == kLeft ? left : right)[static_cast<int>(step)];
  return main.findChild<QAbstractButton*>(name);
}

// Acts on the window's own widgets, so their signals and handlers take part in the comparison.
void RunInWindow(Windows& w, const Action& a) {
  auto& m = w.main;
  if (a.verb == "stereo") Click(m.Rb_Ch2);
  if (a.verb == "mono") Click(m.Rb_Ch1);
  if (a.verb == "play") Click(m.Bt_Gen);
  if (a.verb == "copy") Click(a.arg == "L>R" ? m.Bt_LtoR : m.Bt_RtoL);
  if (a.verb == "step") Click(StepButton(m, a.c, kSteps.at(a.arg)));
  if (a.verb == "wave") Click(m.Controls(a.c).Wave(kWaves.at(a.arg)));
  if (a.verb == "slider") m.Controls(a.c).sliders[std::stoi(a.arg)]->setValue(a.position);
  if (a.verb == "level") Type(m.Controls(a.c).level, QString::fromStdString(a.arg));
  if (a.verb == "bits") Click(a.arg == "8" ? m.Rb_SB08 : m.Rb_SB16);
  if (a.verb == "rate") Click(a.arg == "22050" ? m.Rb_Rate225 : m.Rb_Rate4410);
  // On a list that is not editable, setCurrentText does nothing for a text it does not contain,
  // whereas the panel stores any text. Scripts must therefore use seconds from the list.
  if (a.verb == "seconds") m.CB_PlayTime->setCurrentText(QString::fromStdString(a.arg));
}

// Carries out the same action through the panel's own calls. Where the window has a format
// control, the panel has a plain field, which is set directly.
void RunInPanel(HeadlessPanel& p, const Action& a) {
  if (a.verb == "stereo") p.ClickStereo();
  if (a.verb == "mono") p.ClickMono();
  // A failing QVERIFY returns from this helper only; the test records the failure, and its calling
  // function carries on.
  if (a.verb == "play") QVERIFY(!p.Play());
  if (a.verb == "copy") a.arg == "L>R" ? p.Bt_LtoRClick() : p.Bt_RtoLClick();
  if (a.verb == "step") p.Step(a.c, kSteps.at(a.arg));
  if (a.verb == "wave") p.ClickWave(a.c, kWaves.at(a.arg));
  if (a.verb == "slider") p.MoveSlider(a.c, std::stoi(a.arg), a.position);
  if (a.verb == "level") p.TypeLevel(a.c, a.arg);
  if (a.verb == "bits") p.format.eightBitChecked = a.arg == "8";
  if (a.verb == "rate") {
    // No radio group keeps these two flags apart, so both are set together. Scripts use only 22050
    // and 44100, the two rates that RunInWindow tells apart.
    p.format.rate44100Checked = a.arg == "44100";
    p.format.rate22050Checked = !p.format.rate44100Checked;
  }
  if (a.verb == "seconds") p.format.playTimeText = a.arg;
}

// Everything a person can see of the two channels, as text, in the same words for both.
QString Shown(const sorvel::ui::TSorvelMain& m) {
  QStringList parts;
  for (Channel c : {kLeft, kRight}) {
    const SliderPositions sliders = m.Sliders(c);
    const WaveButtons wave = m.WaveButtonStates(c);
    parts << QString::fromStdString(m.FrequencyText(c)) << QString::fromStdString(m.LevelText(c));
    for (int s : sliders) parts << QString::number(s);
    // Each flag prints as 1 or 0, so a sine channel reads "wave 1000". The overload for the panel
    // must use the same words in the same order, since the two texts are compared whole.
    parts << QString("wave %1%2%3%4")
                 .arg(wave.sine)
                 .arg(wave.triangle)
                 .arg(wave.sawtooth)
                 .arg(wave.rectangle);
    parts << QString("harmonics shown %1").arg(!m.Controls(c).harmonicPanel->isHidden());
  }
  // Three separate widgets are read here, where the panel has one flag that it prints three times.
  // The texts agree only if the window shows and hides its right panel and both copy buttons
  // together.
  parts << QString("right shown %1%2%3")
               .arg(!m.Controls(kRight).panel->isHidden())
               .arg(!m.Bt_LtoR->isHidden())
               .arg(!m.Bt_RtoL->isHidden());
  return parts.join(" | ");
}

QString Shown(const HeadlessPanel& p) {
  QStringList parts;
  for (Channel c : {kLeft, kRight}) {
    const WaveButtons& wave = p.waveButtons[c];
    parts << QString::fromStdString(p.freqText[c]) << QString::fromStdString(p.levelText[c]);
    for (int s : p.sliders[c]) parts << QString::number(s);
    parts << QString("wave %1%2%3%4")
                 .arg(wave.sine)
                 .arg(wave.triangle)
                 .arg(wave.sawtooth)
                 .arg(wave.rectangle);
    parts << QString("harmonics shown %1").arg(p.harmonicPanelVisible[c]);
  }
  const int right = p.rightChannelVisible;
  parts << QString("right shown %1%2%3").arg(right).arg(right).arg(right);
  return parts.join(" | ");
}

// Compares the numbers exactly, without a tolerance: both front ends are expected to reach
// identical values, not merely close ones.
bool SameSettings(const ToneSettings& a, const ToneSettings& b) {
  for (Channel c : {kLeft, kRight}) {
    if (a.Freq[c] != b.Freq[c] || a.Amp[c] != b.Amp[c] || a.Wave[c] != b.Wave[c] ||
        a.Harm[c] != b.Harm[c]) {
      return false;
    }
  }
  return a.Generated == b.Generated;
}

}  // namespace

class OneWiringTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void sameScriptSameResult_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("defaults, played twice") << "play; play";
    QTest::newRow("steps on both sides, plays between")
        << "stereo; seconds 1; step L sharp; step L sharp; play; step L sharp; step R /2; "
           "step R -1; play; step R *2; step L flat; step L +1; play";
    QTest::newRow("copy right after changes, then back")
        << "stereo; seconds 1; step L sharp; wave L saw; level L -6; slider L 2 30; copy L>R; "
           "play; wave R tri; level R -12; slider R 1 0; copy R>L; play";
    QTest::newRow("copy onto equal controls fires nothing new")
        << "stereo; seconds 1; copy L>R; copy R>L; play; copy L>R; play";
    QTest::newRow("copy a stored frequency, step from it")
        << "stereo; seconds 1; step L sharp; copy L>R; step R sharp; play; step R sharp; play";
    // 1e400 is larger than a double can hold, and -7000 dB would be 10^(-7000/20) = 10^-350, below
    // the smallest positive double. "--5" goes to the right channel while the window is still
    // mono.
    QTest::newRow("level texts, junk included")
        << "seconds 1; level L abc; play; level L 6; play; level L 3; play; level L  -3.5 ; "
           "play; level L 1e400; play; level L -7000; play; level L ; play; level R --5; "
           "stereo; play";
    // Only the fundamental starts above zero, so moving slider 1 to 0 makes the first image one
    // with all harmonics at zero.
    QTest::newRow("sliders, all to zero and back")
        << "seconds 1; slider L 1 0; play; slider L 3 100; slider L 2 50; play; slider L 1 100; "
           "wave L tri; play; wave L sine; play";
    QTest::newRow("format changes")
        << "seconds 1; play; bits 16; play; stereo; play; rate 44100; play; mono; wave R rect; "
           "play; bits 8; seconds 2; play; rate 22050; play";
    QTest::newRow("mono hides, stereo shows, right keeps its settings")
        << "stereo; level R -20; wave R rect; mono; seconds 1; play; stereo; copy R>L; play";
  }

  // Runs each action on both sides before comparing, so a difference is reported at the action
  // that caused it and not at the end of the script.
  void sameScriptSameResult() {
    QFETCH(QString, script);
    Windows w;
    ToneState headlessState;
    // The panel works on headlessState, which is read directly below. It gets the window's decimal
    // separator so that both sides read typed levels by the same convention.
    HeadlessPanel panel(headlessState, w.main.DecimalSeparator());
    QCOMPARE(Shown(panel), Shown(w.main));

    int step = 0;
    for (const Action& action : Parse(script)) {
      // Names the action in the QVERIFY2 messages, counting from 1.
      const QString where = QString("action %1 (%2 %3)")
                                .arg(++step)
                                .arg(QString::fromStdString(action.verb))
                                .arg(QString::fromStdString(action.arg));
      // These are copies of the pointers, not references. They keep the old images alive, so a
      // newly built image cannot reuse the old address and pass for the same one.
      const auto windowImageBefore = w.main.Tone().WaveStream;
      const auto panelImageBefore = headlessState.WaveStream;
      RunInWindow(w, action);
      RunInPanel(panel, action);

      QCOMPARE(Shown(w.main), Shown(panel));
      QVERIFY2(SameSettings(w.main.Tone().settings, headlessState.settings), qPrintable(where));
      const auto& windowImage = w.main.Tone().WaveStream;
      const auto& panelImage = headlessState.WaveStream;
      // Both build, or both reuse the image they have.
      QCOMPARE(windowImage != windowImageBefore, panelImage != panelImageBefore);
      // Either both sides have an image or neither has, which lets the block below test one
      // pointer and use both.
      QCOMPARE(bool(windowImage), bool(panelImage));
      if (windowImage) {
        // The sizes are compared first because this form of std::equal takes its length from the
        // first range and would read past the end of a shorter second one.
        QVERIFY2(windowImage->bytes().size() == panelImage->bytes().size() &&
                     std::equal(windowImage->bytes().begin(), windowImage->bytes().end(),
                                panelImage->bytes().begin()),
                 qPrintable(where));
      }
    }
    // The window's buttons, caption and progress are back, as the panel's are.
    QVERIFY(w.main.Bt_Gen->isEnabled() && w.main.Button3->isEnabled() && panel.commandsEnabled);
    QCOMPARE(w.main.ProgressBar1->value(), panel.progress);
  }
};

QTEST_MAIN(OneWiringTest)
#include "OneWiringTest.moc"
