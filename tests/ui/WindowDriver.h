// SPDX-License-Identifier: MIT
#pragma once
// Driving the two windows as a person does, for the widget tests: clicks, typing, and the dialogs
// a command opens.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/graph/SorvelGraph.h"
#include "ui/main/SorvelMain.h"

namespace sorvel::ui::testing {

// The two windows wired as the start-up routine wires them, the main one on screen.
struct Windows {
  TSorvelMain main;
  TSorvelGraph graph{main};
  Windows() {
    main.AttachPreview(&graph);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) qWarning("main window not exposed");
  }
  // The left and the right channel panel's controls.
  const ChannelControls& L() const { return main.Controls(kLeft); }
  const ChannelControls& R() const { return main.Controls(kRight); }
  QColor Preview(int x, int y) { return graph.Pb_Graph->Canvas().pixelColor(x, y); }
  QByteArray ImageBytes() const {
    const auto& image = *main.Tone().WaveStream;
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
  }
};

inline void Click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton);
}

inline void Type(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

// Runs `act` on the next modal dialog once it is up; gives up after five seconds.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && started->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    if (modal) act(modal);
  });
  timer->start(20);
}

// Answers the next save dialog with `path`, typed whole into its name field.
inline void SaveAs(const QString& path) {
  WhenModal([path](QWidget* modal) {
    if (auto* name = modal->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
    static_cast<QDialog*>(modal)->accept();
  });
}

// Presses "保存", answers the save dialog with `path`, and returns what the file then holds (empty
// when there is none).
inline QByteArray SaveAndReadBack(Windows& w, const QString& path) {
  SaveAs(path);
  Click(w.main.Button2);  // returns once the dialog is closed and the file written
  QFile saved(path);
  return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
}

// Presses "保存", answers the save dialog with `path` typed whole into its name field, and returns
// the text of the error box that follows, closing it; empty when none came.
inline QString SaveThroughWindow(Windows& w, const QString& path) {
  QString message;
  QTimer responder;
  QObject::connect(&responder, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      message = box->text();
    } else if (auto* name = modal->findChild<QLineEdit*>("fileNameEdit")) {
      // A person's typing deselects what the list still has selected from the last save; text
      // set from here does not, and the dialog would return that old selection instead.
      if (auto* list = modal->findChild<QAbstractItemView*>("listView")) list->clearSelection();
      name->setText(path);
    }
    static_cast<QDialog*>(modal)->accept();
  });
  responder.start(20);
  Click(w.main.Button2);  // returns once the dialog and any error box are closed
  return message;
}

}  // namespace sorvel::ui::testing
