// SPDX-License-Identifier: MIT
// How long "再生" keeps the window busy for the costliest image (30 s of 16-bit stereo at
// 44100 Hz, all ten harmonics on both channels): from the click to "再生" shown again, with the
// caption and the progress bar painted on the way, median of runs that each build anew.
//
//   scripts/with-xvfb.sh build/bench/bench/ui/sorvel-play-latency [runs]
//   (or QT_QPA_PLATFORM=offscreen; under scripts/with-sound-server.sh it also starts the sound)

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/graph/SorvelGraph.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  sorvel::ui::PrepareApplication(app);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  sorvel::ui::TSorvelMain main;
  sorvel::ui::TSorvelGraph graph(main);
  main.AttachPreview(&graph);
  main.show();
  if (!QTest::qWaitForWindowExposed(&main)) return 1;

  main.CB_PlayTime->setCurrentText("30");
  main.Rb_SB16->setChecked(true);
  main.Rb_Rate4410->setChecked(true);
  main.Rb_Ch2->setChecked(true);
  for (sorvel::Channel c : {sorvel::kLeft, sorvel::kRight}) {
    const auto sliders = main.Controls(c).sliders;
    for (int k = 0; k < sorvel::kHarmonicCount; ++k) sliders[k]->setValue(100 - 10 * k);
  }
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    // A new frequency on each side, so that every press builds.
    QTest::mouseClick(main.Controls(run % 2 ? sorvel::kLeft : sorvel::kRight)
                          .Step(sorvel::FrequencyStep::kPlusOne),
                      Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(main.Bt_Gen, Qt::LeftButton);
    ms.push_back(timer.nsecsElapsed() / 1e6);
    QTest::qWait(50);
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "Play on the largest image until \"再生\" again: median %.1f ms, min %.1f, max %.1f "
      "(%d runs)\n",
      ms[ms.size() / 2], ms.front(), ms.back(), runs);
  return 0;
}
