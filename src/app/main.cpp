#include "app/AuditCommand.h"
#include "app/KolvarApplication.h"
#include "data/KolvarDM.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    // The journal audit runs without a window, so a nightly job needs no display.
    if (auditcli::requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return auditcli::run(QCoreApplication::arguments(), TDMRSetup(), out, err);
    }

    // Without a display Qt aborts with a page of plugin messages; one line that says what to do is kinder.
    const QString noDisplay = KolvarApplication::missingDisplayMessage(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 2;
    }

    KolvarApplication app(argc, argv);
    // The data module reads the INI file and opens the database; it reports its own errors.
    TDMR dataModule;

    // Placeholder until the journal window exists.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kolvar"));
    window.resize(1000, 680);
    window.show();
    return app.exec();
}
