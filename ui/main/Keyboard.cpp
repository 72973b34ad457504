// SPDX-License-Identifier: MIT
#include "ui/main/Keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <initializer_list>

#include "ui/main/SorvelMain.h"

namespace sorvel::ui {
namespace {

// Qt presses a focused button on Enter only inside dialogs (its auto-default buttons); in this
// window Enter would do nothing, so it presses the button as Space does.
class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

// A scroll bar steps back on Up like a vertical one, and Qt gives a horizontal bar the same
// inverted sense, so Left would move its thumb right. Left and Right move the thumb their way;
// Up, Down and the page keys keep the toolkit's meaning.
class ArrowsFollowTheThumb : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
    auto* bar = static_cast<QScrollBar*>(watched);
    const bool towardsMaximum = (key->key() == Qt::Key_Right) != bar->isRightToLeft();
    bar->triggerAction(towardsMaximum ? QAbstractSlider::SliderSingleStepAdd
                                      : QAbstractSlider::SliderSingleStepSub);
    return true;
  }
};

// `keys` press `button`: through click(), so a disabled button ignores them as it ignores the
// mouse.
void PressOn(QWidget& window, QPushButton* button, std::initializer_list<QKeySequence> keys) {
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, &window);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

}  // namespace

void InstallKeyboard(TSorvelMain& w) {
  PressOn(w, w.Bt_Gen, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_P)});
  PressOn(w, w.Button2, {QKeySequence(Qt::CTRL | Qt::Key_S)});
  PressOn(w, w.Button8, {QKeySequence(Qt::CTRL | Qt::Key_W)});
  PressOn(w, w.Button3, {QKeySequence(Qt::CTRL | Qt::Key_Q)});

  auto* enter = new EnterPressesButton(&w);
  for (QPushButton* button : w.findChildren<QPushButton*>()) button->installEventFilter(enter);
  auto* arrows = new ArrowsFollowTheThumb(&w);
  for (Channel c : {kLeft, kRight}) {
    for (QScrollBar* slider : w.HarmonicSliders(c)) slider->installEventFilter(arrows);
  }
}

void InstallPreviewKeys(QWidget& preview) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &preview);
  QObject::connect(escape, &QShortcut::activated, &preview, &QWidget::hide);
}

}  // namespace sorvel::ui
