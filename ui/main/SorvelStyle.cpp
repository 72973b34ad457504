#include "SorvelStyle.h"

namespace sorvel::ui {
namespace {

constexpr int kIndicatorSize = 13;    // pixels, radio and check indicators
constexpr int kIndicatorSpacing = 3;  // pixels between an indicator and its caption

}  // namespace

SorvelStyle::SorvelStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

int SorvelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
  switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return kIndicatorSize;
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
      return kIndicatorSpacing;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace sorvel::ui
