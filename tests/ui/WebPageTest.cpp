// SPDX-License-Identifier: MIT
// The address "WEB" opens: the page installed with the program, found from the program's folder,
// or the configured host's page.

#include <QFileInfo>
#include <QTest>

#include "ui/main/WebPage.h"

using sorvel::ui::WebPageUrl;

// Checks the address WebPageUrl returns, first against a table of fixed folders and hosts by
// comparing URLs alone, then with the build's own paths, where the page must also exist on disk.
class WebPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with address() by the _data suffix and runs that test once per row; column
  // names and types must match its QFETCH lines.
  void address_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("pageFromProgramDir");
    QTest::addColumn<QUrl>("expected");
    const QString installed = "../share/sorvel/FromSorvel.html";
    QTest::newRow("installed under /usr")
        << ""
        << "/usr/bin" << installed << QUrl("file:///usr/share/sorvel/FromSorvel.html");
    QTest::newRow("any prefix") << ""
                                << "/opt/tools/x y/bin" << installed
                                << QUrl::fromLocalFile(
                                       "/opt/tools/x y/share/sorvel/FromSorvel.html");
    // Two steps up from /usr/local/bin reach /usr, so the expected URL has no ".." left in it.
    QTest::newRow("deeper binary folder")
        << ""
        << "/usr/local/bin"
        << "../../share/sorvel/FromSorvel.html" << QUrl("file:///usr/share/sorvel/FromSorvel.html");
    // The folder arguments stay filled in here, to show that a given host overrides them.
    QTest::newRow("configured host")
        << "tones.example.net"
        << "/usr/bin" << installed << QUrl("http://tones.example.net/FromSorvel.html");
  }

  void address() {
    QFETCH(QString, host);
    QFETCH(QString, programDir);
    QFETCH(QString, pageFromProgramDir);
    QFETCH(QUrl, expected);
    QCOMPARE(WebPageUrl(host, programDir, pageFromProgramDir), expected);
  }

  // The program run from the build tree opens the page built beside it.
  void theBuildTreeHasThePage() {
    const QUrl url = WebPageUrl("", SORVEL_APP_DIR, SORVEL_WEB_PAGE_FROM_BINDIR);
    QVERIFY(url.isLocalFile());
    // isFile() is false for a missing path and for a folder; the failure message prints the path
    // tried.
    QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toLocalFile()));
    QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QString("FromSorvel.html"));
  }
};

QTEST_MAIN(WebPageTest)
#include "WebPageTest.moc"
