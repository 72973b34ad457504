// SPDX-License-Identifier: MIT
#include "ui/main/Keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <functional>
#include <initializer_list>
#include <utility>

#include "ui/main/SorvelMain.h"

namespace sorvel::ui {
namespace {

// Runs `onKey` for every key pressed in a watched object without a modifier (the keypad's aside);
// a key it takes goes no further.
class PlainKeys : public QObject {
 public:
  using OnKey = std::function<bool(QObject* watched, int key)>;
  PlainKeys(QObject* parent, OnKey onKey) : QObject(parent), onKey_(std::move(onKey)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    return onKey_(watched, key->key());
  }

 private:
  OnKey onKey_;
};

// Qt presses a focused button on Enter only inside dialogs (its auto-default buttons); in this
// window Enter would do nothing, so it presses the button as Space does.
bool EnterPressesButton(QObject* button, int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  static_cast<QPushButton*>(button)->click();
  return true;
}

// A scroll bar steps back on Up like a vertical one, and Qt gives a horizontal bar the same
// inverted sense, so Left would move its thumb right. Left and Right move the thumb their way;
// Up, Down and the page keys keep the toolkit's meaning.
bool ArrowsFollowTheThumb(QObject* slider, int key) {
  if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
  auto* bar = static_cast<QScrollBar*>(slider);
  const bool towardsMaximum = (key == Qt::Key_Right) != bar->isRightToLeft();
  bar->triggerAction(towardsMaximum ? QAbstractSlider::SliderSingleStepAdd
                                    : QAbstractSlider::SliderSingleStepSub);
  return true;
}

// `keys` press `button`: through click(), so a disabled button ignores them as it ignores the
// mouse.
void PressOn(QWidget& window, QPushButton* button, std::initializer_list<QKeySequence> keys) {
  for (const QKeySequence& key : keys) {
    auto* shortcut = new QShortcut(key, &window);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

// Play, Save and Exit from `window`, either of the two.
void CommandKeysOn(QWidget& window, TSorvelMain& w) {
  PressOn(window, w.Bt_Gen, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_P)});
  PressOn(window, w.Button2, {QKeySequence(Qt::CTRL | Qt::Key_S)});
  PressOn(window, w.Button3, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

}  // namespace

void InstallKeyboard(TSorvelMain& w) {
  CommandKeysOn(w, w);
  PressOn(w, w.Button8, {QKeySequence(Qt::CTRL | Qt::Key_W)});

  auto* enter = new PlainKeys(&w, EnterPressesButton);
  for (QPushButton* button : w.findChildren<QPushButton*>()) button->installEventFilter(enter);
  auto* arrows = new PlainKeys(&w, ArrowsFollowTheThumb);
  for (Channel c : {kLeft, kRight}) {
    for (QScrollBar* slider : w.Controls(c).sliders) slider->installEventFilter(arrows);
  }
}

void InstallPreviewKeys(TSorvelMain& w, QWidget& preview) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &preview);
  QObject::connect(escape, &QShortcut::activated, &preview, &QWidget::hide);
  // Someone watching the waveform plays, saves or quits without going back to the main window.
  CommandKeysOn(preview, w);
}

}  // namespace sorvel::ui
