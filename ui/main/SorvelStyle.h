// SPDX-License-Identifier: MIT
#pragma once
// The program's widget style: Fusion, which honours the controls' own colours on every desktop,
// with the compact radio and check indicators of the classic desktop controls, so that the
// captions fit the controls' fixed sizes, and focus cues that show on the teal window as well as
// on the grey panels.

#include <QProxyStyle>

namespace sorvel::ui {

class SorvelStyle : public QProxyStyle {
 public:
  // Fusion underneath.
  SorvelStyle();

  // Fusion's metrics, but 13-pixel indicators 3 pixels from their captions.
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

  // Fusion's focus frame is a faint tint of the highlight colour, lost on teal; buttons, radio
  // buttons and lists get the common style's solid frame in their own text colour instead, shown
  // once the keyboard has been used, as Fusion shows its own.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

  // Fusion marks a focused push button by a darker outline only, hard to see on teal; it gets the
  // frame just inside its outline as well.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

  // Fusion draws no focus on a scroll bar at all, and on a list only its outline; a focused one
  // gets the frame, around the scroll bar and around the list's text.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
};

}  // namespace sorvel::ui
