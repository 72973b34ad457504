// SPDX-License-Identifier: MIT
// The start-up routine: the application, the main window, the hidden preview window and the event
// loop. Closing the main window ends the loop; the windows are then destroyed, the main window
// last, and its FormDestroy releases the current image.

#include <QApplication>

#include <iostream>
#include <span>
#include <vector>

#include "app/CommandLine.h"
#include "app/StartupProbe.h"
#include "ui/graph/SorvelGraph.h"
#include "ui/main/ApplicationSetup.h"
#include "ui/main/SorvelMain.h"

int main(int argc, char* argv[]) {
  const std::span arguments(argv, argc);
  if (const auto status = sorvel::AnswerInformationOptions(arguments, std::cout)) return *status;
  // Refused before QApplication opens the display, so that a mistyped option gets its usage on a
  // text console too.
  if (const auto status = sorvel::RefuseUnknownArguments(arguments, std::cerr)) return *status;
  // QApplication takes its own options out of the list; the window takes none of its own.
  std::vector<char*> qtArguments = sorvel::ArgumentsForQt(arguments);
  int qtArgc = static_cast<int>(qtArguments.size()) - 1;
  QApplication app(qtArgc, qtArguments.data());
  if (const auto status =
          sorvel::RefuseLeftoverArguments(std::span(qtArguments.data(), qtArgc), std::cerr)) {
    return *status;
  }
  sorvel::ui::PrepareApplication(app);

  sorvel::ui::TSorvelMain SorvelMain;
  sorvel::ui::TSorvelGraph SorvelGraph(SorvelMain);
  SorvelMain.AttachPreview(&SorvelGraph);

  sorvel::InstallStartupProbe(SorvelMain);
  SorvelMain.show();
  return QApplication::exec();
}
