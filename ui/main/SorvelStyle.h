#pragma once
// The program's widget style: Fusion, which honours the controls' own colours on every desktop,
// with the compact radio and check indicators of the classic desktop controls, so that the
// captions fit the controls' fixed sizes.

#include <QProxyStyle>

namespace sorvel::ui {

class SorvelStyle : public QProxyStyle {
 public:
  // Fusion underneath.
  SorvelStyle();

  // Fusion's metrics, but 13-pixel indicators 3 pixels from their captions.
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace sorvel::ui
