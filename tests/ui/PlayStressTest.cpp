// SPDX-License-Identifier: MIT
// A thousand presses of "再生" in quick succession, each after some other change, while the
// previous sound is still playing through a real (private) sound server: the image changes under
// a playing sound every time. Nothing may crash or hang, and the window must stay usable.

#include <QRandomGenerator>
#include <QTest>
#include <vector>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

class PlayStressTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void aThousandPlaysWithChangingSettings() {
    Windows w;
    ui::TSorvelMain& m = w.main;
    QRandomGenerator random(20261215);
    // Every step and waveform button of both channels.
    std::vector<QPushButton*> steps;
    std::vector<QRadioButton*> waves;
    for (Channel c : {kLeft, kRight}) {
      const ui::ChannelControls& controls = m.Controls(c);
      steps.insert(steps.end(), controls.steps.begin(), controls.steps.end());
      waves.insert(waves.end(), controls.waves.begin(), controls.waves.end());
    }
    const QString levels[] = {"-10", "0", "-3.5", "abc", "", "-7000", "12", "-0.01", "1e999"};
    int builds = 0;
    for (int press = 0; press < 1000; ++press) {
      switch (random.bounded(7)) {
        case 0:
          Click(steps[random.bounded(12)]);
          break;
        case 1:
          waves[random.bounded(8)]->setChecked(true);
          break;
        case 2:
          m.Controls(random.bounded(2) ? kLeft : kRight).level->setText(levels[random.bounded(9)]);
          break;
        case 3:
          (random.bounded(2) ? m.Rb_Ch1 : m.Rb_Ch2)->setChecked(true);
          break;
        case 4:
          (random.bounded(2) ? m.Rb_SB08 : m.Rb_SB16)->setChecked(true);
          break;
        case 5:
          (random.bounded(2) ? m.Rb_Rate225 : m.Rb_Rate4410)->setChecked(true);
          break;
        default:
          m.Controls(random.bounded(2) ? kLeft : kRight)
              .sliders[random.bounded(10)]
              ->setValue(random.bounded(101));
          break;
      }
      m.CB_PlayTime->setCurrentIndex(random.bounded(3));  // 1 to 3 seconds
      const auto before = m.Tone().WaveStream;
      Click(m.Bt_Gen);
      if (m.Tone().WaveStream != before) ++builds;
      QCoreApplication::processEvents();
    }
    qInfo("%d of 1000 presses built a new image", builds);
    QVERIFY(builds > 500);

    // Still usable: the buttons are back, the last image is the one playing, and a change still
    // builds and plays.
    QVERIFY(m.Bt_Gen->isEnabled() && m.Button3->isEnabled());
    QCOMPARE(m.Bt_Gen->text(), QString("再生"));
    QCOMPARE(m.ProgressBar1->value(), 0);
    Click(m.Rb_Ch2);
    m.Controls(kLeft).level->setText("-20");
    Click(m.Bt_Gen);
    QVERIFY(m.Tone().WaveStream);
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) QVERIFY(m.Player().IsPlaying());
    QTest::qWait(200);
    m.Player().Stop();
  }
};

QTEST_MAIN(PlayStressTest)
#include "PlayStressTest.moc"
