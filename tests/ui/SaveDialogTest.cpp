// SPDX-License-Identifier: MIT
// The save dialog as a person meets it: a name taken from the completer's suggestions leaves no
// list behind and tooltips keep working, and the dialog's columns show their titles and values
// in full, in Japanese.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "tests/ui/WindowDriver.h"
#include "ui/main/ApplicationSetup.h"

using namespace sorvel::ui::testing;

namespace {

// What a column's values need: QTreeView hides this measure, its base class offers it.
int ColumnNeeds(QAbstractItemView* view, int column) {
  return view->sizeHintForColumn(column);
}

// A folder with one earlier tone in it, for the dialog to list and the completer to suggest.
struct Folder {
  QTemporaryDir dir;
  QString earlier;
  Folder() : earlier(dir.filePath("tone-earlier.wav")) {
    QFile file(earlier);
    if (file.open(QIODevice::WriteOnly)) file.write("RIFF...");  // 7 bytes, the case seen cut
  }
};

QWidget* VisiblePopup() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->windowType() == Qt::Popup) return top;
  }
  return nullptr;
}

// Presses "保存" after a Play and runs `act` on the save dialog, opened on `folder`, once its
// folder is listed (`entries` of them).
void WithSaveDialog(Windows& w, const Folder& folder, std::function<void(QFileDialog*)> act,
                    int entries = 1) {
  Click(w.main.Bt_Gen);
  WhenModal([&](QWidget* modal) {
    [&] {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      dialog->setDirectory(folder.dir.path());
      auto* view = dialog->findChild<QTreeView*>("treeView");
      QVERIFY(view);
      QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) == entries);
      act(dialog);
    }();
    // Whatever failed above, the dialog must close for the test to go on.
    if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
  });
  Click(w.main.Button2);  // returns when the dialog has closed
}

}  // namespace

class SaveDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sorvel::ui::PrepareApplication(*qApp); }

  // Typing the start of a name, taking the suggestion with the arrow and Enter, and Enter again
  // to save: the file is written, no list stays over the main window and the field's hint still
  // shows on hover.
  void suggestionTakenLeavesNoListBehind() {
    Folder folder;
    Windows w;
    w.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.main));
    WithSaveDialog(w, folder, [](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name && name->completer());
      QTRY_VERIFY(dialog->isActiveWindow());
      name->setFocus();
      name->clear();
      QTest::keyClicks(name, "tone-e");
      QAbstractItemView* list = name->completer()->popup();
      QTRY_VERIFY(list->isVisible());
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
      QCOMPARE(name->text(), QStringLiteral("tone-earlier.wav"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QTRY_VERIFY(!dialog->isVisible());
    });
    QCOMPARE(QFileInfo(folder.earlier).size(), qint64(w.ImageBytes().size()));
    QTest::qWait(200);  // anything the dialog left to the event loop
    QVERIFY2(!VisiblePopup(),
             qPrintable(VisiblePopup() ? VisiblePopup()->metaObject()->className() : ""));
    QVERIFY(!QApplication::activePopupWidget());

    w.main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.main));
    QTest::mouseMove(w.L().frequency, {10, 10});
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), w.L().frequency->toolTip());
  }

  // A whole path typed to a new file finds nothing to suggest; the folder's listing that comes in
  // after the dialog has saved the file, and whatever else asks the completer to complete then,
  // opens no list over the main window.
  void lateListingOpensNoList() {
    Folder folder;
    Windows w;
    const QString path = folder.dir.filePath("late.wav");
    QCompleter* completer = nullptr;
    QFileSystemModel* model = nullptr;
    WithSaveDialog(w, folder, [&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name && name->completer());
      completer = name->completer();
      model = qobject_cast<QFileSystemModel*>(completer->model());
      QVERIFY(model);
      name->setFocus();
      name->clear();
      QTest::keyClicks(name, path);
      QVERIFY(!completer->popup()->isVisible());
      QTest::keyClick(name, Qt::Key_Return);
      QTRY_VERIFY(!dialog->isVisible());
    });
    QVERIFY(completer && model);
    QTRY_VERIFY(model->index(path).isValid());
    emit model->directoryLoaded(folder.dir.path());
    completer->complete();
    QTest::qWait(200);
    QVERIFY2(!VisiblePopup(),
             qPrintable(VisiblePopup() ? VisiblePopup()->metaObject()->className() : ""));
    QVERIFY(!QApplication::activePopupWidget());
  }

  // Under a Japanese locale the type column names every kind in Japanese: a file by its type's
  // own name, a folder and, above every folder, the root (Qt's "Folder" and "Drive").
  void typesInJapanese() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    Folder folder;
    QVERIFY(QDir(folder.dir.path()).mkdir("older tones"));
    Windows w;
    QStringList types;
    WithSaveDialog(
        w, folder,
        [&](QFileDialog* dialog) {
          auto* view = dialog->findChild<QTreeView*>("treeView");
          QAbstractItemModel* model = view->model();
          for (int row = 0; row < 2; ++row) {
            types << model->index(row, 2, view->rootIndex()).data().toString();
          }
          const QModelIndex root = model->index(0, 0, QModelIndex());
          QCOMPARE(root.data().toString(), QStringLiteral("/"));
          types << model->index(0, 2, QModelIndex()).data().toString();
        },
        2);
    QLocale::setDefault(before);
    QCOMPARE(types.size(), 3);
    for (const QString& type : types) {
      QVERIFY2(std::any_of(type.begin(), type.end(), [](QChar c) { return c.unicode() >= 0x3040; }),
               qPrintable(types.join(" | ")));
    }
  }

  // Every column of the list is at least as wide as its title and its values need, all in view.
  void columnsShowTitlesAndValuesInFull() {
    Folder folder;
    Windows w;
    WithSaveDialog(w, folder, [](QFileDialog* dialog) {
      auto* view = dialog->findChild<QTreeView*>("treeView");
      QHeaderView* header = view->header();
      QTRY_VERIFY(ColumnNeeds(view, 1) > 0);
      for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        const QString value = view->model()->index(0, column, view->rootIndex()).data().toString();
        const int needed = std::max(header->sectionSizeHint(column), ColumnNeeds(view, column));
        QVERIFY2(header->sectionSize(column) >= needed,
                 qPrintable(QString("%1 / %2: %3 < %4")
                                .arg(title, value)
                                .arg(header->sectionSize(column))
                                .arg(needed)));
        QVERIFY2(view->viewport()->width() >=
                     header->sectionViewportPosition(column) + header->sectionSize(column),
                 qPrintable(title + " runs past the visible list"));
      }
      // A person may still make the dialog narrower; the list then scrolls. On a loaded machine
      // the folder may finish listing (and widen the dialog to fit) only now: wait for that first,
      // as a person would only narrow a dialog they see settled.
      int width = dialog->width();
      for (int unchanged = 0; unchanged < 6;) {
        QTest::qWait(50);
        unchanged = dialog->width() == width ? unchanged + 1 : 0;
        width = dialog->width();
      }
      const int narrower = dialog->width() - 100;
      dialog->resize(narrower, dialog->height());
      QTest::qWait(50);
      QCOMPARE(dialog->width(), narrower);
    });
  }
};

QTEST_MAIN(SaveDialogTest)
#include "SaveDialogTest.moc"
