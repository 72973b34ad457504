// SPDX-License-Identifier: MIT
#include "ui/main/SaveDialogSetup.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace sorvel::ui {
namespace {

// What a column's values need: QTreeView hides this measure, its base class offers it.
int ColumnNeeds(QAbstractItemView* view, int column) {
  return view->sizeHintForColumn(column);
}

// The dialog's columns keep the widths of an English dialog: Japanese titles, sizes ("7 バイト")
// and dates are cut to "7…ト". Each column other than the name gets what its title and its values
// need, the name the rest of the list; when `mayWiden`, the dialog grows by whatever the list then
// lacks.
void FitColumns(QFileDialog& dialog, QTreeView& view, bool mayWiden) {
  QHeaderView* header = view.header();
  for (int column = 1; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const int needed = std::max(header->sectionSizeHint(column), ColumnNeeds(&view, column));
    if (header->sectionSize(column) < needed) header->resizeSection(column, needed);
  }
  const int nameNeeded = std::max(header->sectionSizeHint(0), ColumnNeeds(&view, 0));
  const int othersWidth = header->length() - header->sectionSize(0);
  const int room = view.viewport()->width() - othersWidth;
  header->resizeSection(0, std::max(room, nameNeeded));
  const int lacking = header->length() - view.viewport()->width();
  if (mayWiden && lacking > 0) dialog.resize(dialog.width() + lacking, dialog.height());
}

// Runs FitColumns whenever the dialog is shown or a folder listed, widening the dialog if need be,
// and when the list is resized, then leaving the size the person chose alone.
class ColumnFitter : public QObject {
 public:
  ColumnFitter(QFileDialog& dialog, QTreeView& view)
      : QObject(&dialog), dialog_(dialog), view_(view) {
    dialog.installEventFilter(this);
    view.viewport()->installEventFilter(this);
  }

  // After the events in hand, once the list has its new size and contents.
  void FitSoon(bool mayWiden) {
    QTimer::singleShot(0, this, [this, mayWiden] { FitColumns(dialog_, view_, mayWiden); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &dialog_ && event->type() == QEvent::Show) FitSoon(true);
    if (watched != &dialog_ && event->type() == QEvent::Resize) FitSoon(false);
    return false;
  }

 private:
  QFileDialog& dialog_;
  QTreeView& view_;
};

// Whatever route opens the completer's list while the dialog is closed, it is closed again at once:
// a list left open would sit over the main window, take its clicks and keep tooltips away. The
// list cannot be stopped from showing from within its show event, hence the hide after it.
class HiddenWhileDialogIs : public QObject {
 public:
  HiddenWhileDialogIs(QFileDialog& dialog, QWidget& list) : QObject(&list), dialog_(dialog) {
    list.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !dialog_.isVisible()) {
      QTimer::singleShot(0, watched, [list = static_cast<QWidget*>(watched), this] {
        if (!dialog_.isVisible()) list->hide();
      });
    }
    return false;
  }

 private:
  QFileDialog& dialog_;
};

}  // namespace

void MendSaveDialog(QFileDialog& dialog) {
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    auto* fitter = new ColumnFitter(dialog, *view);
    if (auto* model = qobject_cast<QFileSystemModel*>(view->model())) {
      QObject::connect(model, &QFileSystemModel::directoryLoaded, fitter,
                       [fitter] { fitter->FitSoon(true); });
    }
  }
  // A suggestion taken with Enter can leave the completer's list open after the dialog has gone,
  // over the main window; while it is open no tooltip shows. Closing the dialog closes the list,
  // and forgets what was typed: a folder listing that arrives later (the file just saved) would
  // otherwise complete it again and open the list over the main window.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
      completer->setCompletionPrefix(QString());
      if (completer->popup()) completer->popup()->hide();
    }
  });
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) new HiddenWhileDialogIs(dialog, *completer->popup());
  }
}

}  // namespace sorvel::ui
