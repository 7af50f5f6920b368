// The built program on a virtual X display with a window manager, as a desktop has, driven by
// synthetic key presses alone: start-up on a fresh demo database, Ctrl+N, the sender typed,
// Ctrl+Enter, then the database file is read; the pages switched and the filter run by keys, and
// what each list showed exported.
#include "DataModuleFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace {

// Plain letters: xdotool now and then loses an accented letter on its way to the program (seen as
// "Mestsk úrad Senec" and "Mestský rad Senec", typed as text, a letter at a time or by the key's
// name alike), which would fail the test for the tool's sake. Accented texts are stored and read
// back by the window and data tests.
const QString Sender = QStringLiteral("Mestsky urad Senec");

// Runs a tool to its end; its standard output.
QString run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Ends a process that still runs: asked first, killed when it does not end.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace

class TestE2eKeyboard : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QProcess m_windowManager;
    QProcess m_kolvar;
    QProcessEnvironment m_env;

    // The built program in a program folder of its own with a fresh demo database, under the
    // given locale (empty: the test's own); its main window's id, empty when it did not appear.
    QString startKolvar(const QTemporaryDir &folder, const QString &locale = QString())
    {
        const QString program = programFolder(folder, 200);
        if (program.isEmpty())
            return QString();
        QProcessEnvironment env = m_env;
        if (!locale.isEmpty()) {
            env.insert(QStringLiteral("LANG"), locale);
            env.insert(QStringLiteral("LC_ALL"), locale);
        }
        // No scanner probing on the test machine.
        writeFile(folder.filePath(QStringLiteral("sane/dll.conf")), QByteArray());
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), folder.filePath(QStringLiteral("sane")));
        if (m_kolvar.state() != QProcess::NotRunning) {
            m_kolvar.kill();
            m_kolvar.waitForFinished();
        }
        m_kolvar.setProcessEnvironment(env);
        m_kolvar.setWorkingDirectory(folder.path());
        m_kolvar.start(program, {});
        if (!m_kolvar.waitForStarted())
            return QString();
        const QString mainWindow = window(QStringLiteral("Kolvar"));
        if (mainWindow.isEmpty())
            return QString();
        return activate(mainWindow) ? mainWindow : QString();
    }
    // Makes the window the active one, as a click on it would, and waits until it is.
    bool activate(const QString &id)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            if (run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, m_env) == id) {
                // The window gives the focus to its first control once it is active.
                QTest::qWait(400);
                return true;
            }
            QTest::qWait(200);
        }
        return false;
    }
    void keys(const QStringList &names)
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + names);
        QTest::qWait(300);
    }
    // Exports the list the window shows through the menu, by keys, to a JSON file; its rows.
    QJsonArray exportByKeys(const QString &path)
    {
        keys({QStringLiteral("alt+p"), QStringLiteral("e"), QStringLiteral("s")});
        const QString dialog = window(QStringLiteral("Uložiť registratúrne záznamy do súboru:"));
        if (dialog.isEmpty() || !activate(dialog))
            return {};
        // The name field has the focus and proposes a name: replaced by the full path.
        keys({QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), path});
        keys({QStringLiteral("Return")});
        QElapsedTimer t;
        t.start();
        while (QFileInfo(path).size() < 2 && t.elapsed() < 20000)
            QTest::qWait(200);
        QTest::qWait(300);
        return QJsonDocument::fromJson(readFile(path)).array();
    }

    // The first visible window with exactly this title, waiting for it up to timeoutMs.
    QString window(const QString &title, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QString ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
                                    m_env);
            if (!ids.isEmpty())
                return ids.section(QLatin1Char('\n'), 0, 0);
            QTest::qWait(200);
        }
        return QString();
    }
    void xdotool(const QStringList &arguments)
    {
        run(QStringLiteral("xdotool"), arguments, m_env);
        QTest::qWait(150);
    }

    // The program copied into folder with a fresh demo database of that many records beside it;
    // the executable's path, empty when either failed.
    QString programFolder(const QTemporaryDir &folder, int records)
    {
        const QString executable = folder.filePath(QStringLiteral("kolvar"));
        if (!QFile::copy(QStringLiteral(KOLVAR_EXECUTABLE), executable))
            return QString();
        QProcessEnvironment demoEnv = QProcessEnvironment::systemEnvironment();
        demoEnv.insert(QStringLiteral("KOLVAR_GENERATE"), QStringLiteral(KOLVAR_GENERATE_EXECUTABLE));
        demoEnv.insert(QStringLiteral("KOLVAR_DEMO_RECORDS"), QString::number(records));
        QProcess demo;
        demo.setProcessEnvironment(demoEnv);
        demo.start(QStringLiteral("bash"), {QStringLiteral(KOLVAR_SOURCE_DIR "/scripts/make-demo-db.sh"), folder.path()});
        if (!demo.waitForFinished(60000) || demo.exitCode() != 0)
            return QString();
        return executable;
    }
    // Copies the program into folder with a fresh demo database beside it and starts it there.
    bool startOnDemoDatabase(QProcess &program, const QTemporaryDir &folder, const QProcessEnvironment &env)
    {
        const QString executable = programFolder(folder, 50);
        if (executable.isEmpty())
            return false;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(executable, {});
        return program.waitForStarted();
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "setxkbmap", "openbox", "xdotool", "bash"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing; scripts/install-deps.sh installs it").arg(QLatin1String(tool))));
        }
        // Xvfb picks a free display itself and says which.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 20000);
        const QString display = QString::fromLatin1(m_xvfb.readLine()).trimmed();
        QVERIFY(!display.isEmpty());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        // A Slovak keyboard, as in the office. Its accented letters sit on keys of their own, so
        // xdotool types them as they are; for a letter missing from the layout it maps a spare key
        // for the moment of one key press, and the program, busy, may read the key after the
        // mapping is gone and lose the letter.
        QProcess layout;
        layout.setProcessEnvironment(m_env);
        layout.start(QStringLiteral("setxkbmap"), {QStringLiteral("sk")});
        QVERIFY(layout.waitForFinished(20000));
        QCOMPARE(layout.exitCode(), 0);
        // A window manager decides focus and activation, as on a clerk's desktop.
        m_windowManager.setProcessEnvironment(m_env);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted());
        QTest::qWait(1000);
        QVERIFY2(m_windowManager.state() == QProcess::Running, "openbox did not start");
    }

    void cleanupTestCase()
    {
        for (QProcess *p : {&m_kolvar, &m_windowManager, &m_xvfb})
            stop(*p);
    }

    void registerIncomingLetterWithTheKeyboard()
    {
        // A program folder of its own: the executable, its INI file and a fresh demo database.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString mainWindow = startKolvar(folder);
        QVERIFY2(!mainWindow.isEmpty(), "the main window did not appear");
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
        const QString dialog = window(QStringLiteral("Došlá pošta"));
        QVERIFY2(!dialog.isEmpty(), "Ctrl+N did not open \"Došlá pošta\"");
        // Keys go to the window with the input focus; the dialog takes it when it has settled.
        QVERIFY(activate(dialog));
        // The dialog starts on the record's identity; the sender is three fields on.
        xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), Sender});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")});
        QTRY_VERIFY_WITH_TIMEOUT(window(QStringLiteral("Došlá pošta"), 0).isEmpty(), 20000);
        QVERIFY(m_kolvar.state() == QProcess::Running);

        // What the program wrote, read by a data module of the test on the same file (committed
        // changes may still lie in its journal beside it).
        DataModuleFixture f;
        f.writeIni(QStringLiteral("[Konfiguracia]\nDatabaza=%1\n[Zaznamy]\nKontrolnyKod=1\n")
                       .arg(folder.filePath(QStringLiteral("Kolvar.sdb"))));
        TDMR &dm = f.create();
        SetSQL(dm.QKolvar, QStringLiteral("select * from Kolvar where odosielatel='%1'").arg(Sender));
        dm.QKolvar.Open();
        if (dm.QKolvar.RecordCount() != 1) {
            // What did arrive, to tell keys lost on the way from a record stored wrong.
            db::Query last(&dm.DBR);
            last.setSQLText(QStringLiteral("select id_posty, odosielatel, adresat, vec, kto_zapis from Kolvar where c_podatelne=1 order by c_posty desc"));
            last.Open();
            QStringList newest;
            for (int i = 0; i < last.FieldCount(); ++i)
                newest << last.Fields(i).FieldName() + QLatin1Char('=') + last.Fields(i).AsString();
            QFAIL(qPrintable(QStringLiteral("%1 records with the sender typed; the newest: %2")
                                 .arg(dm.QKolvar.RecordCount())
                                 .arg(newest.join(QStringLiteral(", ")))));
        }
        const QString id = dm.QKolvar.FieldByName(QStringLiteral("id_posty")).AsString();
        QCOMPARE(dm.QKolvar.FieldByName(QStringLiteral("typ_posty1")).AsString(), QStringLiteral("D"));
        QCOMPARE(dm.QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date(), QDate::currentDate());
        // The next number of its office after the demo records of this year.
        const int cPosty = dm.QKolvar.FieldByName(QStringLiteral("c_posty")).AsInteger();
        QCOMPARE(id, QStringLiteral("A-%1-").arg(cPosty, 6, 10, QLatin1Char('0')));
        db::Query q(&dm.DBR);
        q.setSQLText(QStringLiteral("select count(*) from Kolvar where c_podatelne=1 and c_posty/10000=%1 and c_posty>=%2")
                         .arg(cPosty / 10000)
                         .arg(cPosty));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 1);
        q.Close();
        q.setSQLText(QStringLiteral("select count(*) from KolvarZmeny where akcia=0 and id_posty='%1'").arg(id));
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 1);
        QVERIFY(!dm.QKolvar.FieldByName(QStringLiteral("kontrolny_kod")).AsString().isEmpty());
        QVERIFY(dm.KontrolnyKodOK());
    }

    // The pages switch by keys whatever has the focus, each shows its own list, and Enter in the
    // filter's first date edit applies the filter: what the lists showed is exported by keys.
    void pagesAndFilterByKeyboard()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A clerk's desktop in Slovak: the filter reads the dates typed in the Slovak form.
        const QString mainWindow = startKolvar(folder, QStringLiteral("sk_SK.UTF-8"));
        QVERIFY2(!mainWindow.isEmpty(), "the main window did not appear");
        const QString user = run(QStringLiteral("id"), {QStringLiteral("-un")}, m_env);

        // From the journal grid, which has the focus at start, to "Nevybavené".
        keys({QStringLiteral("ctrl+Next")});
        const QJsonArray unresolved = exportByKeys(folder.filePath(QStringLiteral("nevybavene.json")));
        // To the dossier page and back on the journal page by its Alt key: today's journal again.
        keys({QStringLiteral("ctrl+Prior"), QStringLiteral("ctrl+Prior"), QStringLiteral("alt+r")});
        const QJsonArray today = exportByKeys(folder.filePath(QStringLiteral("dnes.json")));
        // Najdi, a date in the first date edit, Enter there.
        keys({QStringLiteral("alt+n")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("01012000")});
        keys({QStringLiteral("Return")});
        const QJsonArray filtered = exportByKeys(folder.filePath(QStringLiteral("filter.json")));
        QVERIFY(m_kolvar.state() == QProcess::Running);

        DataModuleFixture f;
        f.writeIni(QStringLiteral("[Konfiguracia]\nDatabaza=%1\n").arg(folder.filePath(QStringLiteral("Kolvar.sdb"))));
        TDMR &dm = f.create();
        const QDate day = QDate::currentDate();
        const int ownUnresolved = dm.QueryInt(QStringLiteral("select count(*) from Kolvar where c_podatelne=1 and komu_pridel='%1' "
                                                             "and d_vybav is null and d_posty>%2")
                                                  .arg(user, dm.SQLDate(day.addDays(-31))));
        QVERIFY2(ownUnresolved > 0, "the demo journal gives the clerk no unresolved records");
        QCOMPARE(unresolved.size(), ownUnresolved);
        for (const QJsonValue &row : unresolved)
            QCOMPARE(row.toObject().value(QStringLiteral("komu_pridel")).toString(), user);
        QCOMPARE(today.size(), dm.QueryInt(QStringLiteral("select count(*) from Kolvar where c_podatelne=1 and d_posty=%1").arg(dm.SQLDate(day))));
        QCOMPARE(filtered.size(), dm.QueryInt(QStringLiteral("select count(*) from Kolvar where c_podatelne=1")));
        QVERIFY(filtered.size() > today.size());
    }

    // Debian's default locale C.UTF-8 gives the program's Slovak formats: a letter whose issue
    // date is typed with a four-digit year over the date the dialog proposes keeps that year.
    void registerLetterWithAFourDigitYearUnderCLocale()
    {
        // Alone on the display, so its windows are the only ones of their titles.
        stop(m_kolvar);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QTemporaryDir sane;
        writeFile(sane.filePath(QStringLiteral("dll.conf")), QByteArray());
        env.insert(QStringLiteral("SANE_CONFIG_DIR"), sane.path());
        QProcess kolvar;
        const auto stopped = qScopeGuard([&kolvar] { stop(kolvar); });
        QVERIFY(startOnDemoDatabase(kolvar, folder, env));

        const QString mainWindow = window(QStringLiteral("Kolvar"));
        QVERIFY2(!mainWindow.isEmpty(), "the main window did not appear");
        QTest::qWait(500);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
        const QString dialog = window(QStringLiteral("Došlá pošta"));
        QVERIFY2(!dialog.isEmpty(), "Ctrl+N did not open \"Došlá pošta\"");
        QTest::qWait(500);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        // The sender, then "odoslal dňa" right after it, over the date proposed there.
        // Accented typing is the first test's concern; this one is about the year, so its sender is
        // plain letters that no keymap change can lose.
        const QString sender = QStringLiteral("Obecny urad Pezinok");
        const QDate issued = QDate::currentDate().addDays(-3);
        xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), sender});
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), issued.toString(QStringLiteral("dd.MM.yyyy"))});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")});
        QTRY_VERIFY_WITH_TIMEOUT(window(QStringLiteral("Došlá pošta"), 0).isEmpty(), 20000);
        QVERIFY(kolvar.state() == QProcess::Running);

        DataModuleFixture f;
        f.writeIni(QStringLiteral("[Konfiguracia]\nDatabaza=%1\n").arg(folder.filePath(QStringLiteral("Kolvar.sdb"))));
        TDMR &dm = f.create();
        SetSQL(dm.QKolvar, QStringLiteral("select * from Kolvar where odosielatel='%1'").arg(sender));
        dm.QKolvar.Open();
        QCOMPARE(dm.QKolvar.RecordCount(), 1);
        QCOMPARE(dm.QKolvar.FieldByName(QStringLiteral("d_vystav")).AsDateTime().date(), issued);
        QCOMPARE(dm.QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date(), QDate::currentDate());
    }
};

QTEST_GUILESS_MAIN(TestE2eKeyboard)
#include "tst_e2e_keyboard.moc"
