// The start-up routine: the application, the main window, the hidden preview window and the event
// loop. Closing the main window ends the loop; the windows are then destroyed, the main window
// last, and its FormDestroy releases the current image.

#include <QApplication>

#include "ApplicationSetup.h"
#include "SorvelGraph.h"
#include "SorvelMain.h"
#include "StartupProbe.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  sorvel::ui::PrepareApplication(app);

  sorvel::ui::TSorvelMain SorvelMain;
  sorvel::ui::TSorvelGraph SorvelGraph(SorvelMain);
  SorvelMain.AttachPreview(&SorvelGraph);

  sorvel::InstallStartupProbe(SorvelMain);
  SorvelMain.show();
  return QApplication::exec();
}
