// Start-up: the statements the main window opens read from an index, and the switch that makes
// the program quit after its first paint for the start-up benchmark.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "journal/Kolvar1.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The temporary directory is a member so it lasts through every slot; its path is handed
        // to withoutScannerBackends once, before any test.
        QVERIFY(m_saneConfig.isValid());
        withoutScannerBackends(m_saneConfig.path());
    }

    // On a large journal a statement that is not answered from an index reads every record.
    void statementsOnStartUseAnIndex_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("search");
        // Each search text is looked for inside the plan's detail lines joined with ';', so it
        // must match one line exactly, with its ? parameters.
        QTest::newRow("today's journal") << "QKolvar" << "USING INDEX KolvarPodatelnaDPosty (c_podatelne=? AND d_posty=?)";
        QTest::newRow("the user's open dossiers")
            << "QRSpisy" << "USING INDEX RSpisyPodatelna (c_podatelne=? AND d_vybav=? AND kto_zapis=?)";
    }
    void statementsOnStartUseAnIndex()
    {
        QFETCH(QString, query);
        QFETCH(QString, search);
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QString());
        TDMR &dm = f.create(QStringLiteral("novak"));
        TKolvar1Form window(dm);
        // FormShow opens both statements; a statement that is not Active would leave no real query
        // to explain.
        window.FormShow();
        const db::Query &opened = query == QLatin1String("QKolvar") ? dm.QKolvar : dm.QRSpisy;
        QVERIFY(opened.Active());
        db::Query plan(&dm.DBR);
        // The prefix makes SQLite return plan rows with a detail column instead of data, for the
        // very text the window opened.
        plan.setSQLText(QStringLiteral("EXPLAIN QUERY PLAN ") + GetSQL(opened));
        plan.Open();
        QStringList steps;
        for (plan.First(); !plan.Eof(); plan.Next())
            steps << plan.FieldByName(QStringLiteral("detail")).AsString();
        // On failure the whole plan is printed, to show which step scans.
        QVERIFY2(steps.join(QLatin1Char(';')).contains(search), qPrintable(steps.join(QLatin1Char(';'))));
    }

    // Only the benchmark sets the variable; without it the program keeps running for the clerk.
    void exitAfterFirstPaint_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("quits");
        QTest::newRow("set") << "1" << true;
        QTest::newRow("unset") << QString() << false;
    }
    void exitAfterFirstPaint()
    {
        QFETCH(QString, value);
        QFETCH(bool, quits);
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QString());
        // The program runs as a copy inside the fixture's folder, beside the database and ini
        // written above.
        const QString program = f.folder() + QStringLiteral("kolvar");
        QVERIFY(QFile::copy(QStringLiteral(KOLVAR_EXECUTABLE), program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen, so the child can paint without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Removed first so a value inherited from the shell cannot make the unset row quit; isNull
        // below separates that row from an empty value.
        env.remove(QStringLiteral("KOLVAR_EXIT_AFTER_FIRST_PAINT"));
        if (!value.isNull())
            env.insert(QStringLiteral("KOLVAR_EXIT_AFTER_FIRST_PAINT"), value);
        QProcess kolvar;
        kolvar.setProcessEnvironment(env);
        kolvar.start(program, {});
        QVERIFY(kolvar.waitForStarted());
        // Finishing is the expected outcome only in the set row, so it gets 30 s; in the unset row
        // still running after 3 s is the pass.
        const bool finished = kolvar.waitForFinished(quits ? 30000 : 3000);
        QCOMPARE(finished, quits);
        if (!quits) {
            // The still-running child is killed and reaped so it does not outlive the test.
            kolvar.kill();
            kolvar.waitForFinished();
            return;
        }
        QCOMPARE(kolvar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kolvar.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(kolvar.readAllStandardOutput());
        // Output must be exactly one line with one decimal, such as first paint: 123.4 ms.
        QVERIFY2(QRegularExpression(QStringLiteral("^first paint: [0-9]+\\.[0-9] ms\\n$")).match(out).hasMatch(), qPrintable(out));
    }

private:
    QTemporaryDir m_saneConfig;
};

KOLVAR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
