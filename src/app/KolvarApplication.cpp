#include "app/KolvarApplication.h"

#include "util/ErrorText.h"
#include "widgets/DialogService.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTranslator>
#include <QtDebug>

namespace {

// Set while the error box is open: an error raised by the events the box itself processes
// (a repaint or a timer that keeps failing) goes to the log instead of piling up boxes.
bool g_showingError = false;

// xcb and wayland both need a display server; anything else (offscreen, vnc, eglfs...) does not.
bool needsDisplayServer(const QString &platforms)
{
    if (platforms.isEmpty())
        return true;  // Qt's default here is xcb
    // A ";"-separated list is tried in order; options follow the name after ":".
    for (const QString &entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return false;
    }
    return true;
}

// Qt 6 asks for the standard button texts in the context "QPlatformTheme", which the catalogues of
// some languages (Slovak among them) still have only under their older context "QDialogButtonBox".
class QtCatalogue final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
        return text;
    }
};

}  // namespace

KolvarApplication::KolvarApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kolvar"));
    setApplicationDisplayName(QStringLiteral("Kolvar"));
    // The locale formats are read by the data module, where its set-up says.

    installQtTranslations(QLocale::system());
    setWindowIcon(applicationIcon());
}

bool KolvarApplication::installQtTranslations(const QLocale &locale, const QString &folder)
{
    auto *translator = new QtCatalogue(this);
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        delete translator;
        return false;
    }
    installTranslator(translator);
    return true;
}

QIcon KolvarApplication::applicationIcon()
{
    // The icons live in the static core library: make sure its resources are linked in.
    Q_INIT_RESOURCE(kolvar);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kolvar-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool KolvarApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

void KolvarApplication::showException(std::exception_ptr error)
{
    const QString text = util::errorText(error);
    if (g_showingError) {
        qCritical().noquote() << "Kolvar: error while the error box was open:" << text;
        return;
    }
    const QScopedValueRollback showing(g_showingError, true);
    // This runs inside notify(): nothing may leave it, not even a failing dialog.
    try {
        widgets::showError(text);
    } catch (...) {
        qCritical().noquote() << "Kolvar: the error box could not be shown:" << text;
    }
}

QString KolvarApplication::missingDisplayMessage(int argc, char **argv)
{
    QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            platforms = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!needsDisplayServer(platforms))
        return QString();
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    const QString program = argc > 0 && argv[0] ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("kolvar");
    return QStringLiteral("kolvar: no display found (DISPLAY is not set); start it on a virtual display: xvfb-run -a ")
        + program;
}
