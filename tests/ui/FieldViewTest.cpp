// SPDX-License-Identifier: MIT
// What the text fields show of a value wider than the field: its first characters, whether the
// value came from a step button, from a build or from typing, as a read-only field on any desktop
// shows it. Checked on the pixels the field paints.

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <functional>
#include <iterator>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using sorvel::FrequencyStep;
using namespace sorvel::ui::testing;

namespace {

// Whether `field` paints its text from the first character on: the columns that a field showing
// only that character paints, up to the last one the character inks, must look the same. A field
// scrolled to its end shows another character there.
bool ShowsFirstCharacter(QLineEdit* field) {
  const QString text = field->text();
  const QImage whole = field->grab().toImage();
  const QSignalBlocker quiet(field);  // the one-character text must not reach any handler
  field->setText(text.left(1));
  field->setCursorPosition(0);
  const QImage first = field->grab().toImage();
  field->setText(text);

  const QRgb background = first.pixel(first.width() / 2, first.height() / 2);
  int lastInk = -1;
  for (int x = 1; x < first.width() - 1; ++x) {
    for (int y = 1; y < first.height() - 1; ++y) {
      if (first.pixel(x, y) != background) lastInk = x;
    }
  }
  if (lastInk < 0) return false;  // the character drew nothing: nothing to compare
  return whole.copy(0, 0, lastInk + 1, whole.height()) ==
         first.copy(0, 0, lastInk + 1, first.height());
}

// The widest text a field of the window is expected to show, and how it gets there.
struct LongValue {
  const char* name;
  std::function<QLineEdit*(Windows&)> produce;
  const char* shown;
};

}  // namespace

class FieldViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  void longValueShowsFromItsStart_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kValues)); ++row) {
      QTest::newRow(kValues[row].name) << row;
    }
  }

  void longValueShowsFromItsStart() {
    QFETCH(int, row);
    Windows w;
    QLineEdit* field = kValues[row].produce(w);
    QCOMPARE(field->text(), QString::fromUtf8(kValues[row].shown));
    QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) > field->width(),
             "the value fits the field: nothing to scroll");
    QVERIFY(!field->hasFocus());
    QVERIFY(ShowsFirstCharacter(field));
  }

  // While a person types, the field follows the cursor to the end as usual.
  void typingKeepsTheCursorInView() {
    Windows w;
    w.main.activateWindow();
    Type(w.L().level, QStringLiteral("-3.14159265358979"));
    QVERIFY(w.L().level->hasFocus());
    QCOMPARE(w.L().level->cursorPosition(), w.L().level->text().size());
    QVERIFY(!ShowsFirstCharacter(w.L().level));
  }

  // Every play time fits the list's text area; none is shortened.
  void playTimesFit() {
    Windows w;
    QComboBox* list = w.main.CB_PlayTime;
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect text = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i) {
      QVERIFY2(list->fontMetrics().horizontalAdvance(list->itemText(i)) <= text.width(),
               qPrintable(list->itemText(i)));
    }
  }

 private:
  static inline const LongValue kValues[] = {
      {"left frequency after two doublings",
       [](Windows& w) {
         Click(w.L().Step(FrequencyStep::kDouble));
         Click(w.L().Step(FrequencyStep::kDouble));
         return w.L().frequency;
       },
       "1760.00"},
      {"right frequency after five doublings and a sharp",
       [](Windows& w) {
         Click(w.main.Rb_Ch2);
         for (int i = 0; i < 5; ++i) Click(w.R().Step(FrequencyStep::kDouble));
         Click(w.R().Step(FrequencyStep::kSharp));
         return w.R().frequency;
       },
       "14917.24"},
      {"left frequency rewritten by a build",
       [](Windows& w) {
         Click(w.L().Step(FrequencyStep::kSharp));  // 466.16
         for (int i = 0; i < 5; ++i) Click(w.L().Step(FrequencyStep::kDouble));
         w.main.GenWave();
         return w.L().frequency;
       },
       "14917.24"},
      {"left level typed, then the focus moved on",
       [](Windows& w) {
         w.main.activateWindow();
         Type(w.L().level, QStringLiteral("-3.14159265358979"));
         QTest::keyClick(w.L().level, Qt::Key_Tab);
         return w.L().level;
       },
       "-3.14159265358979"},
      {"right level copied from the left one",
       [](Windows& w) {
         Click(w.main.Rb_Ch2);
         w.L().level->setText(QStringLiteral("-12.3456789"));
         Click(w.main.Bt_LtoR);
         return w.R().level;
       },
       "-12.3456789"},
  };
};

QTEST_MAIN(FieldViewTest)
#include "FieldViewTest.moc"
