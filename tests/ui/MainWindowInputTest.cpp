// SPDX-License-Identifier: MIT
// The main window as a person first meets it: the radio groups, the keyboard order, Tab through the
// visible controls, the play-time list, and Qt's own dialogs in Japanese.

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/ui/ControlNames.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

using sorvel::ui::TSorvelMain;
using namespace sorvel::ui::testing;

class MainWindowInputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // A click checks one button and unchecks only the others of its own group.
  void radioGroups_data() {
    QTest::addColumn<QStringList>("group");
    QTest::newRow("sample bits") << QStringList{"Rb_SB08", "Rb_SB16"};
    QTest::newRow("channels") << QStringList{"Rb_Ch1", "Rb_Ch2"};
    QTest::newRow("rate") << QStringList{"Rb_Rate225", "Rb_Rate4410"};
    QTest::newRow("left wave") << QStringList{"Rb_LSIN", "Rb_LNOK", "Rb_LTRI", "Rb_LREC"};
    QTest::newRow("right wave") << QStringList{"Rb_RSIN", "Rb_RNOK", "Rb_RTRI", "Rb_RREC"};
  }

  void radioGroups() {
    QFETCH(QStringList, group);
    TSorvelMain window;
    window.Controls(sorvel::kRight).panel->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto radios = window.findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), 14);
    for (const QString& clicked : group) {
      QHash<QString, bool> before;
      for (auto* radio : radios) before[radio->objectName()] = radio->isChecked();
      auto* target = window.findChild<QRadioButton*>(clicked);
      QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
      for (auto* radio : radios) {
        const QString name = radio->objectName();
        const bool expected =
            name == clicked ? true : (group.contains(name) ? false : before[name]);
        QVERIFY2(radio->isChecked() == expected, qPrintable(clicked + " -> " + name));
      }
    }
  }

  // The focus chain runs through the containers in their order and through each channel panel
  // as listed; the read-only frequency fields are no tab stops.
  void keyboardOrder() {
    TSorvelMain window;
    QStringList expected = {"CB_PlayTime", "Rb_SB08",    "Rb_SB16",    "Rb_Ch1",
                            "Rb_Ch2",      "Rb_Rate225", "Rb_Rate4410"};
    for (const ChannelNames* c : {&kLeftNames, &kRightNames}) {
      for (const char* step : c->steps) expected << step;
      for (const char* wave : c->waves) expected << wave;
      expected << c->level;
      for (int k = 1; k <= 10; ++k) expected << SliderName(*c, k);
    }
    expected << "Bt_Gen"
             << "Button8"
             << "Button2"
             << "Bt_LtoR"
             << "Bt_RtoL"
             << "Button3"
             << "Button17";

    QStringList chain;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
      const QString name = w->objectName();
      if (name.isEmpty() || name.startsWith("Ed_Freq") || w->focusPolicy() == Qt::NoFocus) {
        continue;
      }
      chain << name;
    }
    QCOMPARE(chain, expected);
    QVERIFY(!(window.Controls(sorvel::kLeft).frequency->focusPolicy() & Qt::TabFocus));
    QVERIFY(!(window.Controls(sorvel::kRight).frequency->focusPolicy() & Qt::TabFocus));
  }

  // Tab as a person presses it in the start state: the checked button of each group, the visible
  // controls of the left panel, the visible commands, and round again.
  void tabWalksTheVisibleControls() {
    auto window = ShownWindow();
    QVERIFY(window);
    window->activateWindow();
    QStringList expected = {"CB_PlayTime", "Rb_SB08",  "Rb_Ch1",  "Rb_Rate225",
                            "Button13",    "Button14", "Button4", "Button5",
                            "Button10",    "Button9",  "Rb_LSIN", "Ed_VL"};
    for (int k = 1; k <= 10; ++k) expected << SliderName(kLeftNames, k);
    expected << "Bt_Gen"
             << "Button8"
             << "Button2"
             << "Button3"
             << "Button17"
             << "CB_PlayTime"
             << "Rb_SB08";

    window->CB_PlayTime->setFocus(Qt::OtherFocusReason);
    QStringList visited;
    while (visited.size() < expected.size()) {
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus);
      visited << focus->objectName();
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(visited.join(" "), expected.join(" "));
  }

  // Qt's own dialogs carry Japanese button texts.
  void messageBoxButtonsReadJapanese() {
    QMessageBox box(QMessageBox::Warning, "Sorvel", "", QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("キャンセル"));
  }

  void playTimeList() {
    auto window = ShownWindow();
    QVERIFY(window);
    QComboBox* list = window->CB_PlayTime;
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15", "30"}));
    QVERIFY(!list->isEditable());
    QVERIFY(!list->lineEdit());

    window->activateWindow();
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(list, "abc x");
    QCOMPARE(list->currentText(), QString("3"));
    QCOMPARE(list->count(), 12);
  }
};

QTEST_MAIN(MainWindowInputTest)
#include "MainWindowInputTest.moc"
