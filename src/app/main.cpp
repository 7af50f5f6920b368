#include "app/KolvarApplication.h"
#include "data/KolvarDM.h"

#include <QMainWindow>
#include <cstdio>

int main(int argc, char **argv)
{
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
