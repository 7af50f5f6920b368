#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "admin/Localize.h"
#include "app/AuditCommand.h"
#include "app/FirstPaintExit.h"
#include "app/SealCommand.h"
#include "app/StartupSeal.h"
#include "app/KolvarApplication.h"
#include "data/KolvarDM.h"
#include "detail/KolvarD.h"
#include "journal/Kolvar1.h"
#include "platform/Scanner.h"
#include "widgets/DialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    // The journal audit and the sealing run without a window, so a nightly job needs no display.
    if (audit::commandRequested(argc, argv) || sealcli::requested(argc, argv)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (sealcli::requested(argc, argv))
            return sealcli::run(QCoreApplication::arguments(), TDMRSetup(), out, err);
        return audit::runCommand(QCoreApplication::arguments(), TDMRSetup(), out, err);
    }

    // Without a display Qt aborts with a page of plugin messages; one line that says what to do is kinder.
    const QString noDisplay = KolvarApplication::missingDisplayMessage(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 2;
    }

    KolvarApplication app(argc, argv);
    // A scanner library that is there but cannot be loaded stops the start (Windows only).
    if (const QString error = platform::loadScannerLibrary(); !error.isEmpty()) {
        widgets::showError(error);
        return 1;
    }
    // The data module reads the INI file and opens the database; a connection that failed has
    // been reported already, and no window is worth showing over it.
    TDMR dataModule;
    if (dataModule.ConnectionFailed)
        return 1;

    // Created once, in this order; the main window sets the others up when it is first shown.
    TKolvar1Form mainWindow(dataModule);
    TKolvarDForm detailForm(dataModule, &mainWindow);
    TRSpisForm dossierForm(dataModule, &mainWindow);
    TKolvarSettingsForm settingsForm(dataModule, &mainWindow);
    mainWindow.setDetailForm(&detailForm);
    mainWindow.setSettingsForm(&settingsForm);
    mainWindow.setDossierForm(&dossierForm);
    // A faulty translation is reported; the lines before the faulty one stay applied.
    widgets::showingErrors(LocalizeForms);
    // KOLVAR_EXIT_AFTER_FIRST_PAINT: the start-up benchmark's switch (see FirstPaintExit.h).
    if (startup::exitAfterFirstPaintRequested())
        startup::exitAfterFirstPaint(&mainWindow, started);
    else
        startup::sealAfterFirstPaint(dataModule, &mainWindow);
    mainWindow.show();
    return app.exec();
}
