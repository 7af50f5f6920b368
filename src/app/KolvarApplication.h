#pragma once

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QString>
#include <exception>

// The application object: names the program and turns every
// exception that escapes an event handler into the standard error box, so the window stays usable.
class KolvarApplication : public QApplication {
    Q_OBJECT

public:
    KolvarApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error box for an error that escaped a handler (widgets::showError), and only one at
    // a time: an error raised while the box is open goes to the log.
    static void showException(std::exception_ptr error);

    // Qt's own texts (standard buttons, file, print and preview dialogs) in the language of the
    // locale, from Qt's catalogues in folder (Qt's translations folder when empty). Our own texts
    // are Slovak already; without a catalogue for the language Qt keeps its English. False then.
    bool installQtTranslations(const QLocale &locale, const QString &folder = QString());
    // The program's icon in every size it is drawn at.
    static QIcon applicationIcon();

    // Checked before the application object exists. The single line to print when Qt would
    // start on xcb without any X or Wayland display (argv may pick the platform with
    // "-platform"); empty when start-up can go on.
    static QString missingDisplayMessage(int argc, char **argv);
};
