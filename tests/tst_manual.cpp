// The user manual: manual.pdf beside the program holds every chapter and its pictures, and the
// main window's "Manuál" hands that file to the desktop's opener, whatever folder the program was
// started from.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "journal/Kolvar1.h"
#include "platform/Shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a command prints, or an empty text when it fails.
QString output(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text with every run of white space made one blank, so a title broken over two lines
// still reads as one.
QString manualText()
{
    static const QString text =
        output(QStringLiteral("pdftotext"), {QStringLiteral(KOLVAR_MANUAL_PDF), QStringLiteral("-")})
            .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return text;
}

QString manualSource()
{
    QFile f(QStringLiteral(KOLVAR_MANUAL_TEXT));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A stand-in for xdg-open early on PATH: it writes down the arguments it was given, one a line.
struct FakeOpener {
    FakeOpener() : savedPath(qgetenv("PATH"))
    {
        const QString script = dir.filePath(QStringLiteral("xdg-open"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in opener");
        f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + savedPath);
    }
    ~FakeOpener() { qputenv("PATH", savedPath); }

    // The arguments once the opener has run, each a list item (the count first).
    QStringList arguments() const
    {
        QFile f(dir.filePath(QStringLiteral("xdg-open.args")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;
    QByteArray savedPath;
};

}  // namespace

class TestManual : public QObject {
    Q_OBJECT

private slots:
    void manualHoldsEveryChapter_data()
    {
        QTest::addColumn<QString>("title");
        // What a clerk and the administrator must find in it.
        for (const char *title : {"Úvod a hlavné okno", "Evidencia došlej, odoslanej a internej pošty",
                                  "Kópia, súvisiaci záznam a odpoveď", "Prílohy, e-mail a skenovanie",
                                  "Vyhľadávanie záznamov", "Rýchle filtre", "Nevybavené záznamy", "Farby v zozname",
                                  "Spisy", "Tlač a export", "História záznamu", "Nastavenia a výmaz starých záznamov",
                                  "Kontrola denníka", "Kontrola z príkazového riadka", "Viac pracovísk na serveri",
                                  "Inštalácia a správa", "Chybové hlásenia a čo robiť"})
            QTest::newRow(title) << QString::fromUtf8(title);
        // And whatever chapter the text has besides.
        const QRegularExpression heading(QStringLiteral("^#{1,2} (.+)$"), QRegularExpression::MultilineOption);
        for (auto it = heading.globalMatch(manualSource()); it.hasNext();) {
            const QString title = it.next().captured(1).trimmed();
            QTest::newRow(qPrintable(QStringLiteral("text: ") + title)) << title;
        }
    }

    void manualHoldsEveryChapter()
    {
        QFETCH(QString, title);
        QVERIFY2(QFile::exists(QStringLiteral(KOLVAR_MANUAL_PDF)), "manual.pdf is not beside the program");
        QVERIFY2(!manualText().isEmpty(), "pdftotext could not read manual.pdf");
        QVERIFY2(manualText().contains(title), qPrintable(title));
    }

    void manualShowsEveryPicture()
    {
        const QString source = manualSource();
        const qsizetype pictures = source.count(QStringLiteral("]("));
        QVERIFY(pictures >= 10);
        // pdfimages lists two header lines, then one line per picture placed.
        const QStringList lines = output(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral(KOLVAR_MANUAL_PDF)})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() - 2 >= pictures, qPrintable(QStringLiteral("%1 pictures in the PDF, %2 in the text")
                                                            .arg(lines.size() - 2)
                                                            .arg(pictures)));
    }

    void manualCommandOpensTheProgramFoldersManual()
    {
        FakeOpener opener;
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QStringLiteral("[Prilohy]\nAdresar=Databaza\n"));
        TKolvar1Form form(f.create());
        // Started from elsewhere, as from a desktop menu.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.dir.path()));
        QAction *manual = form.findChild<QAction *>(QStringLiteral("tbPomoc"));
        QVERIFY(manual);
        QCOMPARE(manual->text(), QStringLiteral("Manuál"));
        manual->trigger();
        QDir::setCurrent(before);

        QTRY_VERIFY_WITH_TIMEOUT(!opener.arguments().isEmpty(), 10000);
        QCOMPARE(opener.arguments(),
                 (QStringList{QStringLiteral("1"), QCoreApplication::applicationDirPath() + QStringLiteral("/manual.pdf")}));
    }

    void shellGetsTheNameAsOneArgument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "Žiadosť o stavebné povolenie.pdf";
        QTest::newRow("quotes") << "Rozhodnutie \"B\" a 'C'.pdf";
        QTest::newRow("shell command") << "$(touch pwned) `touch pwned2`; rm x.pdf";
        QTest::newRow("leading dash") << "--help.pdf";
    }

    void shellGetsTheNameAsOneArgument()
    {
        QFETCH(QString, name);
        FakeOpener opener;
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        writeFile(path, "obsah");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        const bool started = platform::shellOpen(name);
        QDir::setCurrent(before);

        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(!opener.arguments().isEmpty(), 10000);
        QCOMPARE(opener.arguments(), (QStringList{QStringLiteral("1"), path}));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("pwned2"))));
    }
};

KOLVAR_TEST_MAIN(TestManual)
#include "tst_manual.moc"
