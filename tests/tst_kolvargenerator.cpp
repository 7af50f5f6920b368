// Generated demo records obey the program's own rules: control codes verify, numbers follow the
// office and year numbering, every record has its change log.
#include "DataModuleFixture.h"

#include "KolvarGenerator.h"

#include <QTest>

class TestKolvarGenerator : public QObject {
    Q_OBJECT

    static QVariant scalar(TDMR &dm, const QString &sql) { return ::scalar(dm.DBR, sql); }

private slots:
    void recordsFollowTheRules_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("demo: six weeks") << 300;
        QTest::newRow("more than a year's numbers per office") << 20000;
    }
    void recordsFollowTheRules()
    {
        QFETCH(int, count);
        const QDate today(2024, 3, 5);
        DataModuleFixture f;
        f.createDatabase();
        f.writeIni(QStringLiteral("[Zaznamy]\nKontrolnyKod=1\n"));
        KolvarGeneratorOptions options;
        options.databasePath = f.folder() + QStringLiteral("Kolvar.sdb");
        options.count = count;
        options.today = today;
        options.users << QStringLiteral("hruska");
        options.clerk = QStringLiteral("hruska");
        QCOMPARE(generateKolvarRecords(options), QString());

        TDMR &dm = f.create(QStringLiteral("hruska"));
        dm.Now = [&] { return QDateTime(today, QTime(12, 0)); };
        auto number = [&](const QString &sql) { return scalar(dm, sql).toInt(); };
        QCOMPARE(number(QStringLiteral("select count(*) from Kolvar")), count);

        // Every control code verifies, and the identity is the office sign and the number.
        SetSQL(dm.QKolvar, QStringLiteral("select * from Kolvar"));
        dm.QKolvar.Open();
        int checked = 0;
        for (dm.QKolvar.First(); !dm.QKolvar.Eof(); dm.QKolvar.Next(), ++checked) {
            QVERIFY2(dm.KontrolnyKodOK(), qPrintable(dm.QKolvar.FieldByName(QStringLiteral("id_posty")).AsString()));
            const int cPosty = dm.QKolvar.FieldByName(QStringLiteral("c_posty")).AsInteger();
            const qint16 office = qint16(dm.QKolvar.FieldByName(QStringLiteral("c_podatelne")).AsInteger());
            QCOMPARE(dm.QKolvar.FieldByName(QStringLiteral("id_posty")).AsString(),
                     QStringLiteral("%1-%2-").arg(dm.ZnakPodatelne(office)).arg(cPosty, 6, 10, QLatin1Char('0')));
            QCOMPARE(cPosty / 10000, dm.QKolvar.FieldByName(QStringLiteral("d_posty")).AsDateTime().date().year() % 100);
        }
        QCOMPARE(checked, count);
        // Per office and year the numbers run from 1 without gaps and stay within four digits.
        QCOMPARE(number(QStringLiteral("select count(*) from (select c_podatelne, c_posty/10000 y, count(*) n, "
                                       "max(c_posty%10000) m, count(distinct c_posty) d from Kolvar group by 1, 2) "
                                       "where n<>m or n<>d or m>9999")),
                 0);
        QVERIFY(number(QStringLiteral("select count(*) from Kolvar where d_posty>julianday('2024-03-05')")) == 0);
        QVERIFY(number(QStringLiteral("select count(*) from Kolvar where d_posty=julianday('2024-03-05')")) > 0);

        // The change log: the registration of each record, and assignment and resolution where done.
        QCOMPARE(number(QStringLiteral("select count(*) from Kolvar k where (select count(*) from KolvarZmeny z "
                                       "where z.id_posty=k.id_posty and z.akcia=0)<>1")),
                 0);
        QCOMPARE(number(QStringLiteral("select count(*) from KolvarZmeny where akcia=2")),
                 number(QStringLiteral("select count(*) from Kolvar where komu_pridel is not null")));
        QCOMPARE(number(QStringLiteral("select count(*) from KolvarZmeny where akcia=4")),
                 number(QStringLiteral("select count(*) from Kolvar where d_vybav is not null")));
        // Every dossier a record names exists in its office.
        QCOMPARE(number(QStringLiteral("select count(*) from Kolvar k where id_spisu is not null and not exists "
                                       "(select 1 from RSpisy s where s.id_spisu=k.id_spisu and s.c_podatelne=k.c_podatelne)")),
                 0);
        // Dossiers of past seasons are closed, with a day after they were opened and a way; this
        // season's stay open.
        QCOMPARE(number(QStringLiteral("select count(*) from RSpisy where d_vybav is not null and "
                                       "(d_vybav<=d_vystav or d_vybav>julianday('2024-03-05') or sposob_vybav is null)")),
                 0);
        QCOMPARE(number(QStringLiteral("select count(*) from RSpisy where d_vybav is not null and "
                                       "d_vystav>julianday('2024-03-05')-120")),
                 0);
        if (count > 5000)
            QVERIFY(number(QStringLiteral("select count(*) from RSpisy where d_vybav is null and d_vystav<julianday('2024-03-05')-120"))
                    < number(QStringLiteral("select count(*) from RSpisy where d_vybav is not null")) / 10);
        // A realistic mix.
        QCOMPARE(number(QStringLiteral("select count(distinct typ_posty1) from Kolvar")), 3);
        QCOMPARE(number(QStringLiteral("select count(distinct c_podatelne) from Kolvar")), 2);
        for (const char *some : {"stav_posty=2", "id_spisu is not null", "d_vybav is not null", "id_rodica is not null",
                                 "kto_zapis='hruska'"})
            QVERIFY2(number(QStringLiteral("select count(*) from Kolvar where ") + QLatin1String(some)) > 0, some);

        // The clerk finds records of his in "Nevybavené" of each office: assigned to him in the
        // last 30 days and not resolved.
        for (int office : {1, 2})
            QVERIFY(number(QStringLiteral("select count(*) from Kolvar where c_podatelne=%1 and komu_pridel='hruska' and "
                                          "d_vybav is null and d_posty>julianday('2024-03-05')-31")
                               .arg(office))
                    >= 3);

        // The program goes on numbering after them.
        dm.SetPodatelna(1);
        QCOMPARE(dm.NextCPosty(1), number(QStringLiteral("select max(c_posty) from Kolvar where c_podatelne=1")) + 1);
    }

    void databaseWithoutOfficesIsRefused()
    {
        DataModuleFixture f;
        f.createDatabase(QString(), false);
        KolvarGeneratorOptions options;
        options.databasePath = f.folder() + QStringLiteral("Kolvar.sdb");
        QVERIFY(generateKolvarRecords(options).contains(QStringLiteral("RPodatelne")));
        options.databasePath = f.folder() + QStringLiteral("missing.sdb");
        QVERIFY(!generateKolvarRecords(options).isEmpty());
        QVERIFY(!QFile::exists(options.databasePath));
    }
};

QTEST_GUILESS_MAIN(TestKolvarGenerator)
#include "tst_kolvargenerator.moc"
