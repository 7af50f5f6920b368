// "Návrh na vyradenie" from the main window: the administrator's command, the office it lists,
// its two parts, the file it saves and the list it prints.
#include "MainWindowFixture.h"
#include "TestMain.h"
#include "WidgetHelpers.h"

#include "admin/KolvarVyradenie.h"
#include "widgets/DBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

using CallKind = widgets::ScriptedDialogService::CallKind;

namespace {

// Fixed clock, 15 March 2024; the summary's "Ku dňu" date comes from it.
const QDateTime Noon(QDate(2024, 3, 15), QTime(12, 0));

// The main window on the demo code tables with a dossier and a record of office 1 (A) and a
// record of office 2 (B) whose retention has run out, office 1 current.
MainWindowSetup proposalSetup(const QStringList &arguments = {QStringLiteral("-a")})
{
    // The seed is written with julianday, so these rows are SQLite SQL.
    const auto day = [](const char *iso) { return QStringLiteral("julianday('%1')").arg(QLatin1String(iso)); };
    MainWindowSetup setup;
    setup.arguments = arguments;
    setup.now = Noon;
    // The dossier was closed in 2012 with retention 10 and the office-1 record in 2016 with
    // retention 5, so both ran out by 2024. The office-2 record, closed in 2010 with 5, ran out
    // too and appears only when office 2 is chosen. The subject with quotes exercises CSV and JSON
    // escaping.
    setup.sql = QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, d_vystav, d_vybav, stav_spisu) "
                               "VALUES (1, 'A-110001-', 'A1-01', 'Organizačný poriadok', %1, %2, 0);\n"
                               "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, znacka, vec, d_vybav) "
                               "VALUES (1, 160003, 'A-160003-', %3, 'A2-10', 'Žiadosť \"o byt\"', %4);\n"
                               "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, znacka, vec, d_vybav) "
                               "VALUES (2, 100001, 'B-100001-', %5, 'A1-05', 'Stavba', %6);\n")
                    .arg(day("2011-02-01"), day("2012-05-10"), day("2016-01-04"), day("2016-02-01"), day("2010-01-04"),
                         day("2010-02-01"));
    return setup;
}

struct Window : MainWindowFixture {
    // Arguments reach the main window's command line; "-a" is the administrator's switch.
    explicit Window(const QStringList &arguments = {QStringLiteral("-a")}) : MainWindowFixture(proposalSetup(arguments)) {}
    QAction *proposal() const { return command(QStringLiteral("mnuNavrhVyradenia")); }
    QString problems() const { return f.dialogs.scriptProblems(); }
};

QString pdfText(const QString &pdf)
{
    // Renders the PDF to text with pdftotext, keeping layout, on standard output ("-"). A timeout
    // after 30 s or a non-zero exit stops the whole run.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext (poppler-utils) failed on %s", qPrintable(pdf));
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestKolvarVyradenie : public QObject {
    Q_OBJECT

private slots:
    // Slovak formats for the whole class: dd.MM.yyyy dates and a no-break space grouping
    // thousands.
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    void partTexts_data()
    {
        QTest::addColumn<int>("dossiers");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("text");
        // Slovak plural forms as the cases show: 1 takes "spis/záznam", 2 to 4 take
        // "spisy/záznamy", and 0 or 5 and more take "spisov/záznamov". 12345 is grouped as 12 345
        // with U+00A0.
        QTest::newRow("none") << 0 << 0 << "0 spisov, 0 záznamov";
        QTest::newRow("one") << 1 << 1 << "1 spis, 1 záznam";
        QTest::newRow("a few") << 4 << 2 << "4 spisy, 2 záznamy";
        QTest::newRow("many") << 5 << 12345 << QStringLiteral("5 spisov, 12\u00A0345 záznamov");
    }
    void partTexts()
    {
        QFETCH(int, dossiers);
        QFETCH(int, records);
        QFETCH(QString, text);
        QCOMPARE(TVyradenieCounts::items(dossiers, records), text);
    }

    // Like the settings, the proposal belongs to the administrator's switch.
    void onlyWithTheAdministratorSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("-a") << QStringList{"-a"} << true;
        QTest::newRow("no switch") << QStringList{} << false;
    }
    void onlyWithTheAdministratorSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        Window w(arguments);
        QCOMPARE(w.proposal()->isVisible(), shown);
        QCOMPARE(w.proposal()->text(), QStringLiteral("Návrh na v&yradenie"));
        // A rejection is queued only when the dialog should open, so no answer is left over when
        // the hidden action does nothing.
        if (shown)
            w.f.dialogs.queueModalResult(QDialog::Rejected);
        w.proposal()->trigger();
        QVERIFY2(w.problems().isEmpty(), qPrintable(w.problems()));
        QCOMPARE(w.f.dialogs.calls(CallKind::Modal).size(), shown ? 1 : 0);
    }

    // The window opens on the current office, lists its two parts, follows the office chosen,
    // saves what it lists like the journal and prints it with a heading before each part.
    void listsSavesAndPrintsAnOffice()
    {
        Window w;
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("navrh.csv"));
        const QString json = out.filePath(QStringLiteral("navrh.json"));
        const QString pdf = out.filePath(QStringLiteral("navrh.pdf"));
        QString title, summary, otherSummary;
        QStringList offices, rows, otherRows;
        // Everything is read and clicked inside this callback because the proposal dialog exists
        // only while it runs modally.
        w.f.dialogs.queueModal([&](QDialog *dlg) {
            title = dlg->windowTitle();
            auto *combo = testing::findWidget<QComboBox>(dlg, QStringLiteral("cbPodatelne"));
            for (int i = 0; i < combo->count(); ++i)
                offices << combo->itemText(i);
            summary = testing::findWidget<QLabel>(dlg, QStringLiteral("lSuhrn"))->text();
            rows = testing::gridRows(*testing::findWidget<widgets::DBGrid>(dlg, QStringLiteral("DBgNavrh")));

            // Each save click consumes one queued file name; the two names differ only in
            // extension, and the files below show a CSV and a JSON result.
            w.f.dialogs.queueSaveFile(csv);
            testing::clickButton(dlg, QStringLiteral("btnUlozit"));
            w.f.dialogs.queueSaveFile(json);
            testing::clickButton(dlg, QStringLiteral("btnUlozit"));
            // The print preview runs as a nested modal. Redirecting its printer to a PDF file and
            // emitting paintRequested renders the list without a real printer.
            w.f.dialogs.queueModal([&](QDialog *preview) {
                auto *dialog = qobject_cast<QPrintPreviewDialog *>(preview);
                dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                dialog->printer()->setOutputFileName(pdf);
                emit dialog->paintRequested(dialog->printer());
                preview->reject();
                return int(QDialog::Rejected);
            });
            testing::clickButton(dlg, QStringLiteral("btnTlac"));

            combo->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, so the signal the dialog follows is emitted
            // by hand.
            emit combo->activated(1);
            otherSummary = testing::findWidget<QLabel>(dlg, QStringLiteral("lSuhrn"))->text();
            otherRows = testing::gridRows(*testing::findWidget<widgets::DBGrid>(dlg, QStringLiteral("DBgNavrh")));
            testing::clickButton(dlg, QStringLiteral("btnZavriet"));
            return int(QDialog::Rejected);
        });
        w.proposal()->trigger();
        QVERIFY2(w.problems().isEmpty(), qPrintable(w.problems()));

        QCOMPARE(title, QStringLiteral("Návrh na vyradenie"));
        QCOMPARE(offices, QStringList({"A Podateľňa mestského úradu", "B Registratúra stavebného úradu"}));
        QVERIFY2(summary.startsWith(QStringLiteral("Ku dňu 15.03.2024 uplynula lehota uloženia: ponúknuť archívu (znak hodnoty „A“) "
                                                   "1 spis, 0 záznamov; zničiť 0 spisov, 1 záznam.")),
                 qPrintable(summary));
        // Columns: archive flag, kind, number, mark, retention in years, made, closed, subject;
        // the archive flag is set only on the dossier row.
        QCOMPARE(rows, QStringList({"A|spis|A-110001-|A1-01|10|01.02.2011|10.05.2012|Organizačný poriadok",
                                    "|záznam|A-160003-|A2-10|5|04.01.2016|01.02.2016|Žiadosť \"o byt\""}));
        QVERIFY2(otherSummary.contains(QStringLiteral("ponúknuť archívu (znak hodnoty „A“) 0 spisov, 0 záznamov; zničiť 0 spisov, 1 záznam.")),
                 qPrintable(otherSummary));
        QCOMPARE(otherRows, QStringList{"|záznam|B-100001-|A1-05|5|04.01.2010|01.02.2010|Stavba"});

        QCOMPARE(w.f.dialogs.calls(CallKind::SaveFile).first().title, QStringLiteral("Uložiť návrh na vyradenie do súboru:"));
        QCOMPARE(w.f.dialogs.calls(CallKind::SaveFile).first().value, QStringLiteral("vyradenie.csv"));
        // Semicolon separated with CRLF line ends; texts quoted with inner quotes doubled, while
        // retention and dates stay unquoted.
        QCOMPARE(QString::fromUtf8(readFile(csv)),
                 QStringLiteral("archiv;druh;cislo;znacka;lehota;d_zalozenia;d_uzavretia;vec\r\n"
                                "\"A\";\"spis\";\"A-110001-\";\"A1-01\";10;01.02.2011;10.05.2012;\"Organizačný poriadok\"\r\n"
                                "\"\";\"záznam\";\"A-160003-\";\"A2-10\";5;04.01.2016;01.02.2016;\"Žiadosť \"\"o byt\"\"\"\r\n"));
        // ISO dates, one object per line, each following object starting with a comma.
        QCOMPARE(QString::fromUtf8(readFile(json)),
                 QStringLiteral("[{\"archiv\":\"A\",\"druh\":\"spis\",\"cislo\":\"A-110001-\",\"znacka\":\"A1-01\",\"lehota\":10,"
                                "\"d_zalozenia\":\"2011-02-01\",\"d_uzavretia\":\"2012-05-10\",\"vec\":\"Organizačný poriadok\"}\r\n"
                                ",{\"archiv\":\"\",\"druh\":\"záznam\",\"cislo\":\"A-160003-\",\"znacka\":\"A2-10\",\"lehota\":5,"
                                "\"d_zalozenia\":\"2016-01-04\",\"d_uzavretia\":\"2016-02-01\",\"vec\":\"Žiadosť \\\"o byt\\\"\"}\r\n]"));

        // The printed list: the office on top, each part after its heading.
        const QString printed = pdfText(pdf);
        const QStringList order{"Kolvar - Návrh na vyradenie", "Registratúra: A Podateľňa mestského úradu",
                                "So znakom hodnoty „A“ – ponúknuť na odovzdanie do archívu: 1 spis, 0 záznamov", "A-110001-",
                                "Organizačný poriadok", "Bez znaku hodnoty – navrhnuté na zničenie: 0 spisov, 1 záznam",
                                "A-160003-", "Žiadosť \"o byt\""};
        // Each text must be found after the end of the previous match, which checks order as well
        // as presence.
        qsizetype at = 0;
        for (const QString &text : order) {
            const qsizetype found = printed.indexOf(text, at);
            QVERIFY2(found >= 0, qPrintable(text + QStringLiteral(" not after ") + QString::number(at) + QStringLiteral(" in:\n") + printed));
            at = found + text.size();
        }
    }
};

KOLVAR_TEST_MAIN(TestKolvarVyradenie)
#include "tst_kolvarvyradenie.moc"
