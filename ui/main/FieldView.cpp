// SPDX-License-Identifier: MIT
#include "ui/main/FieldView.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

namespace sorvel::ui {
namespace {

// A line edit keeps its cursor where the last edit left it, at the end of a text set from code,
// and scrolls so that the cursor is visible: a value wider than the field would show its last
// digits ("760.00" for 1760.00). Putting the cursor at the start shows the first ones instead.
class ScrollToStartOnFocusOut : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      static_cast<QLineEdit*>(watched)->setCursorPosition(0);
    }
    return false;
  }
};

}  // namespace

void ShowFromFirstCharacter(QLineEdit* field) {
  field->setCursorPosition(0);
  field->installEventFilter(new ScrollToStartOnFocusOut(field));
  // setText puts the cursor at the end even when the text does not change, without a textChanged.
  QObject::connect(field, &QLineEdit::cursorPositionChanged, field, [field](int, int now) {
    if (now != 0 && !field->hasFocus()) field->setCursorPosition(0);
  });
}

}  // namespace sorvel::ui
