// SPDX-License-Identifier: MIT
// The main window for people who use the keyboard or a screen reader: arrows on the harmonic
// sliders, Enter and Space on buttons, the command keys, Escape in the preview, focus that can be
// seen on every control that takes it, and what a screen reader is told about each control.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <utility>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel;
using namespace sorvel::ui::testing;

namespace {

// Shows the two windows and makes the main one the active window, as shortcuts need.
void Activate(Windows& w) {
  w.main.activateWindow();
  if (!QTest::qWaitForWindowActive(&w.main)) qWarning("main window not active");
}

// Gives `control` the focus the way a keyboard does, so that focus cues are drawn.
void FocusByKeyboard(QWidget* control) {
  control->setFocus(Qt::TabFocusReason);
  control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

double Lightness(QRgb pixel) {
  return (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
}

// The largest change in lightness of any pixel between two pictures of the same control.
double StrongestChange(const QImage& before, const QImage& after) {
  double strongest = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      strongest = std::max(strongest,
                           std::abs(Lightness(before.pixel(x, y)) - Lightness(after.pixel(x, y))));
    }
  }
  return strongest;
}

QString AccessibleText(QWidget* control, QAccessible::Text which) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  return face ? face->text(which) : QString();
}

bool HasJapanese(const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() >= 0x3040) return true;  // kana and kanji
  }
  return false;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // A focused harmonic slider moves by the small step on the arrows, Left towards 0 and Right
  // towards 100, and by the large one on the page keys; every move reaches the harmonic weights.
  void sliderKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Left") << int(Qt::Key_Left) << 29;
    QTest::newRow("Right") << int(Qt::Key_Right) << 31;
    // Up and Down, Page Up and Page Down keep the toolkit's scroll-bar meaning: up is back.
    QTest::newRow("Up") << int(Qt::Key_Up) << 29;
    QTest::newRow("Down") << int(Qt::Key_Down) << 31;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 20;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 40;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 100;
  }

  void sliderKeys() {
    QFETCH(int, key);
    QFETCH(int, expected);
    Windows w;
    Activate(w);
    QScrollBar* slider = w.L().sliders[1];
    slider->setValue(30);
    FocusByKeyboard(slider);
    QTest::keyClick(slider, Qt::Key(key));
    QCOMPARE(slider->value(), expected);
    // Fundamental at 100, second harmonic as moved.
    QCOMPARE(w.main.Tone().settings.Harm[kLeft][1], expected / (100.0 + expected));
  }

  // Enter, the keypad's Enter and Space press the focused button.
  void keysPressTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
  }

  void keysPressTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Windows w;
    Activate(w);
    FocusByKeyboard(w.L().Step(FrequencyStep::kDouble));  // "*2"
    QTest::keyClick(w.L().Step(FrequencyStep::kDouble), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.L().frequency->text(), QStringLiteral("880.00"));
    // Enter with Shift or Ctrl is not a press.
    QTest::keyClick(w.L().Step(FrequencyStep::kDouble), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.L().frequency->text(), QStringLiteral("880.00"));
  }

  // The command keys do what their buttons do, from whichever control has the focus.
  void playKeys_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("F5") << QKeySequence(Qt::Key_F5);
    QTest::newRow("Ctrl+P") << QKeySequence(Qt::CTRL | Qt::Key_P);
  }

  void playKeys() {
    QFETCH(QKeySequence, keys);
    Windows w;
    Activate(w);
    w.L().level->setFocus();
    QTest::keySequence(&w.main, keys);
    QVERIFY(w.main.Tone().settings.Generated);
    QVERIFY(w.main.Tone().WaveStream);
  }

  void playKeyIgnoredWhilePlayIsDisabled() {
    Windows w;
    Activate(w);
    w.main.Bt_Gen->setEnabled(false);
    QTest::keyClick(&w.main, Qt::Key_F5);
    QVERIFY(!w.main.Tone().settings.Generated);
  }

  void saveKeyOpensTheSaveDialogAfterAPlay() {
    Windows w;
    Activate(w);
    QTest::keySequence(&w.main, QKeySequence(Qt::CTRL | Qt::Key_S));  // nothing built: nothing
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    Click(w.main.Bt_Gen);
    Activate(w);
    QString title;
    WhenModal([&](QWidget* dialog) {
      title = dialog->objectName();
      static_cast<QDialog*>(dialog)->reject();
    });
    QTest::keySequence(&w.main, QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(title, QStringLiteral("SaveDialog1"));
  }

  void waveformKeyShowsThePreviewAndEscapeHidesIt() {
    Windows w;
    Activate(w);
    QTest::keySequence(&w.main, QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(w.graph.isVisible());
    w.graph.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.graph));
    QTest::keyClick(&w.graph, Qt::Key_Escape);
    QVERIFY(!w.graph.isVisible());
    QVERIFY(w.main.isVisible());
  }

  // With the preview window active the command keys do what they do in the main window.
  void commandKeysFromThePreview_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("command");
    QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << "play";
    QTest::newRow("Ctrl+P") << QKeySequence(Qt::CTRL | Qt::Key_P) << "play";
    QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << "save";
    QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << "exit";
  }

  void commandKeysFromThePreview() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, command);
    Windows w;
    if (command == "save") Click(w.main.Bt_Gen);  // something to save
    Click(w.main.Button8);
    w.graph.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.graph));
    QString dialog;
    if (command == "save") {
      WhenModal([&](QWidget* modal) {
        dialog = modal->objectName();
        static_cast<QDialog*>(modal)->reject();
      });
    }
    QTest::keySequence(&w.graph, keys);
    if (command == "play") QVERIFY(w.main.Tone().WaveStream);
    if (command == "save") QCOMPARE(dialog, QStringLiteral("SaveDialog1"));
    if (command == "exit") QVERIFY(!w.main.isVisible());
  }

  void exitKeyClosesTheWindow() {
    Windows w;
    Activate(w);
    QTest::keySequence(&w.main, QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(!w.main.isVisible());
  }

  // Focus given by the keyboard changes the control's picture with a contrast a person sees
  // (a quarter of the way from black to white at least), on the teal window as on the panels.
  void focusIsVisible_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"CB_PlayTime", "Rb_SB08", "Rb_Ch1", "Rb_Rate225", "Button13", "Rb_LSIN", "Rb_LTRI",
          "Ed_VL", "Sb_VLSin", "Sb_VLSin10", "Bt_Gen", "Button3", "Button17"}) {
      QTest::newRow(name) << QString(name);
    }
  }

  void focusIsVisible() {
    QFETCH(QString, name);
    Windows w;
    Activate(w);
    auto* control = w.main.findChild<QWidget*>(name);
    QVERIFY(control);
    const QSize size = control->size();
    w.main.Button8->setFocus();
    const QImage before = control->grab().toImage();
    FocusByKeyboard(control);
    QVERIFY(control->hasFocus());
    const QImage after = control->grab().toImage();
    QCOMPARE(control->size(), size);
    QVERIFY2(StrongestChange(before, after) >= 0.25,
             qPrintable(QString("strongest change %1").arg(StrongestChange(before, after))));
  }

  // Every control that takes the focus has a Japanese name and description of its own. A list's
  // name on Linux is its current item (the toolkit's choice, the screen reader takes the title of
  // its group box); its description says what it is.
  void everyFocusableControlIsDescribed() {
    Windows w;
    QStringList names;
    for (QWidget* control : w.main.findChildren<QWidget*>()) {
      if (control->focusPolicy() == Qt::NoFocus || control->objectName().isEmpty()) continue;
      const QString name = AccessibleText(control, QAccessible::Name);
      const QString description = AccessibleText(control, QAccessible::Description);
      QVERIFY2(HasJapanese(description), qPrintable(control->objectName() + ": " + description));
      if (qobject_cast<QComboBox*>(control)) {
        QCOMPARE(name, QStringLiteral("3"));
        QCOMPARE(AccessibleText(control->parentWidget(), QAccessible::Name),
                 QStringLiteral("再生時間"));
        continue;
      }
      QVERIFY2(HasJapanese(name), qPrintable(control->objectName() + ": " + name));
      QVERIFY2(!names.contains(name), qPrintable("twice: " + name));
      names << name;
    }
    QCOMPARE(names.size(), 57);  // 6 + the list in the top row, 22 in each panel, 7 commands
  }

  void namesSayWhatAndWhichChannel_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    const std::pair<const char*, const char*> rows[] = {
        {"Button13", "1Hz上げる（左チャンネル）"},
        {"Button14", "1Hz下げる（左チャンネル）"},
        {"Button4", "半音上げる（左チャンネル）"},
        {"Button5", "半音下げる（左チャンネル）"},
        {"Button10", "オクターブ上げる（左チャンネル）"},
        {"Button9", "オクターブ下げる（左チャンネル）"},
        {"Button6", "半音上げる（右チャンネル）"},
        {"Button11", "オクターブ下げる（右チャンネル）"},
        {"Sb_VLSin", "基本波（左チャンネル）"},
        {"Sb_VRSin2", "第2高調波（右チャンネル）"},
        {"Sb_VLSin10", "第10高調波（左チャンネル）"},
        {"Rb_RNOK", "のこぎり波（右チャンネル）"},
        {"Ed_FreqL", "周波数 Hz（左チャンネル）"},
        {"Ed_VR", "音量 dB（右チャンネル）"},
        {"Bt_Gen", "再生"},
        {"Button2", "保存"},
        {"Rb_SB16", "16ビット"},
    };
    for (const auto& [control, name] : rows) {
      QTest::newRow(control) << QString(control) << QString::fromUtf8(name);
    }
  }

  void namesSayWhatAndWhichChannel() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Windows w;
    auto* widget = w.main.findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(AccessibleText(widget, QAccessible::Name), name);
  }

  // The preview window and its drawing say in Japanese what they are and what they show.
  void previewIsDescribed() {
    Windows w;
    for (QWidget* part :
         {static_cast<QWidget*>(&w.graph), static_cast<QWidget*>(w.graph.Pb_Graph)}) {
      const QString name = AccessibleText(part, QAccessible::Name);
      const QString description = AccessibleText(part, QAccessible::Description);
      QVERIFY2(HasJapanese(name), qPrintable(part->objectName() + ": " + name));
      QVERIFY2(HasJapanese(description), qPrintable(part->objectName() + ": " + description));
    }
  }

  // Screen readers name the application as people know it.
  void applicationIsCalledSorvel() {
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    QCOMPARE(application->text(QAccessible::Name), QStringLiteral("Sorvel"));
  }

  // The name stays while the Play button's caption reads "生成中" during a build.
  void playKeepsItsNameWhileGenerating() {
    Windows w;
    w.main.SetPlayCaption(PlayCaption::kGenerating);
    QCOMPARE(AccessibleText(w.main.Bt_Gen, QAccessible::Name), QStringLiteral("再生"));
  }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
