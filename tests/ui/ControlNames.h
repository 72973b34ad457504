// SPDX-License-Identifier: MIT
#pragma once
// The names the main window's controls carry, channel by channel, as the window's description gives
// them, for the widget tests that look controls up by name.

#include <QString>
#include <QTest>
#include <memory>

#include "ui/main/SorvelMain.h"

namespace sorvel::ui::testing {

struct ChannelNames {
  const char* panel;
  const char* letter;
  const char* letterText;
  const char* frequency;
  const char* hertz;
  const char* steps[6];  // in keyboard order, the steps of kStepOrder
  const char* waves[4];  // in keyboard order, the waveforms of kWaveOrder
  const char* level;
  const char* decibels;
  const char* harmonics;
  const char* sliderPrefix;
};

// The steps of the buttons "+1", "-1", "♯", "♭", "*2", "/2", and the waveforms of the buttons
// sine, sawtooth, triangle, rectangle: each channel panel's keyboard order.
inline constexpr FrequencyStep kStepOrder[6] = {FrequencyStep::kPlusOne, FrequencyStep::kMinusOne,
                                                FrequencyStep::kSharp,   FrequencyStep::kFlat,
                                                FrequencyStep::kDouble,  FrequencyStep::kHalve};
inline constexpr TWaveKind kWaveOrder[4] = {wkSin, wkNok, wkTri, wkRec};

inline const ChannelNames kLeftNames = {
    "Pl_L",
    "Label1",
    "L",
    "Ed_FreqL",
    "Label2",
    {"Button13", "Button14", "Button4", "Button5", "Button10", "Button9"},
    {"Rb_LSIN", "Rb_LNOK", "Rb_LTRI", "Rb_LREC"},
    "Ed_VL",
    "Label7",
    "Pl_LSIN",
    "Sb_VLSin"};
inline const ChannelNames kRightNames = {
    "Pl_R",
    "Label3",
    "R",
    "Ed_FreqR",
    "Label4",
    {"Button16", "Button15", "Button6", "Button7", "Button12", "Button11"},
    {"Rb_RSIN", "Rb_RNOK", "Rb_RTRI", "Rb_RREC"},
    "Ed_VR",
    "Label9",
    "Pl_RSIN",
    "Sb_VRSin"};

inline QString SliderName(const ChannelNames& c, int k) {
  return k == 1 ? QString(c.sliderPrefix) : QString("%1%2").arg(c.sliderPrefix).arg(k);
}

// The window created and on screen; nullptr when it could not be shown.
inline std::unique_ptr<TSorvelMain> ShownWindow() {
  auto window = std::make_unique<TSorvelMain>();
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  return window;
}

}  // namespace sorvel::ui::testing
