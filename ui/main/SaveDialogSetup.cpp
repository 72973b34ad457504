// SPDX-License-Identifier: MIT
#include "SaveDialogSetup.h"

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
// need; the dialog grows by whatever the list then lacks.
void FitColumns(QFileDialog& dialog, QTreeView& view) {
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
  if (lacking > 0) dialog.resize(dialog.width() + lacking, dialog.height());
}

// Runs FitColumns whenever the dialog is shown or the list is resized.
class ColumnFitter : public QObject {
 public:
  ColumnFitter(QFileDialog& dialog, QTreeView& view)
      : QObject(&dialog), dialog_(dialog), view_(view) {
    dialog.installEventFilter(this);
    view.viewport()->installEventFilter(this);
  }

  void Fit() { FitColumns(dialog_, view_); }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
      QTimer::singleShot(0, this, [this] { Fit(); });
    }
    return false;
  }

 private:
  QFileDialog& dialog_;
  QTreeView& view_;
};

}  // namespace

void MendSaveDialog(QFileDialog& dialog) {
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    auto* fitter = new ColumnFitter(dialog, *view);
    if (auto* model = qobject_cast<QFileSystemModel*>(view->model())) {
      QObject::connect(model, &QFileSystemModel::directoryLoaded, fitter,
                       [fitter] { QTimer::singleShot(0, fitter, [fitter] { fitter->Fit(); }); });
    }
  }
  // A suggestion taken with Enter can leave the completer's list open after the dialog has gone,
  // over the main window; while it is open no tooltip shows. Closing the dialog closes the list.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
      if (completer->popup()) completer->popup()->hide();
    }
  });
}

}  // namespace sorvel::ui
