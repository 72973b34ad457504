// SPDX-License-Identifier: MIT
#include "ui/main/SorvelStyle.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

namespace sorvel::ui {
namespace {

constexpr int kIndicatorSize = 13;    // pixels, radio and check indicators
constexpr int kIndicatorSpacing = 3;  // pixels between an indicator and its caption

// The controls whose focus frame this style draws; item views and the rest keep Fusion's.
bool TakesSolidFocusFrame(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QScrollBar*>(widget);
}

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

void SorvelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameFocusRect && TakesSolidFocusFrame(widget)) {
    if (option->state & State_KeyboardFocusChange) {
      QCommonStyle::drawPrimitive(element, option, painter, widget);
    }
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

namespace {

// The focus frame of `option`'s control, drawn around `rect`.
void DrawFocusFrame(const QStyle& style, const QStyleOption& option, const QRect& rect,
                    QPainter* painter, const QWidget* widget) {
  QStyleOptionFocusRect frame;
  frame.QStyleOption::operator=(option);
  frame.rect = rect;
  style.drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
}

}  // namespace

void SorvelStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element == CE_PushButton && (option->state & State_HasFocus)) {
    // Along the edge, inside the outline: the step buttons are too small for a frame around
    // their captions.
    DrawFocusFrame(*this, *option, option->rect, painter, widget);
  }
}

void SorvelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if (!(option->state & State_HasFocus)) return;
  if (control == CC_ScrollBar) {
    DrawFocusFrame(*this, *option, option->rect, painter, widget);
  } else if (control == CC_ComboBox) {
    DrawFocusFrame(*this, *option,
                   subControlRect(CC_ComboBox, option, SC_ComboBoxEditField, widget), painter,
                   widget);
  }
}

}  // namespace sorvel::ui
