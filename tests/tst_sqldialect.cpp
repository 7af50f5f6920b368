// The SQL forms per engine, without a database (the engine suites run them on real servers).
#include "db/SqlDialect.h"
#include "util/Errors.h"

#include <QTest>

using db::SqlDialect;

// Each private slot with a _data twin is run once per row of that table, and QTEST compares a
// value against the row's column of the same name, so a new engine needs only a new row.
class TestSqlDialect : public QObject {
    Q_OBJECT

private slots:
    void textForms_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("firstOfYear");
        QTest::addColumn<QString>("limited");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("like");
        // Four entries where the rollback also releases, three for MSSQL, whose release is an
        // empty string, and an empty list where the engine has no savepoints.
        QTest::addColumn<QStringList>("savepointSql");  // begin, rollback..., release
        // The same for every engine: from O'B%_! the quote is doubled, %, _ and ! each get a
        // leading !, and a trailing % makes it a prefix match under escape '!'.
        const QString like = QStringLiteral("meno like 'O''B!%!_!!%' escape '!'");
        QTest::newRow("SQLite") << "SQLite" << "julianday('2024-03-05')" << "julianday(printf('%04d-01-01', 2024 - z.lehota))" << "select distinct a from t LIMIT 5"
                                << "'O''B\\x'" << like
                                << QStringList{"SAVEPOINT s", "ROLLBACK TO SAVEPOINT s", "RELEASE SAVEPOINT s", "RELEASE SAVEPOINT s"};
        // Only MySQL doubles the backslash: the input O'B\x comes back as 'O''B\\x' in SQL, while
        // the other rows keep the single backslash.
        QTest::newRow("MySQL") << "MySQL" << "'2024-03-05'" << "MAKEDATE(2024 - z.lehota, 1)" << "select distinct a from t LIMIT 5"
                               << "'O''B\\\\x'" << like
                               << QStringList{"SAVEPOINT s", "ROLLBACK TO SAVEPOINT s", "RELEASE SAVEPOINT s", "RELEASE SAVEPOINT s"};
        // MSSQL and MSAccess put TOP 5 right after distinct instead of appending a clause at the
        // end.
        QTest::newRow("MSSQL") << "MSSQL" << "'2024-03-05'" << "DATEFROMPARTS(2024 - z.lehota, 1, 1)" << "select distinct TOP 5 a from t"
                               << "'O''B\\x'" << like << QStringList{"SAVE TRANSACTION s", "ROLLBACK TRANSACTION s", ""};
        // An empty savepoint list means hasSavepoints must be false, and no savepoint statement is
        // asked for.
        QTest::newRow("MSAccess") << "MSAccess" << "'2024-03-05'" << "DateSerial(2024 - z.lehota, 1, 1)" << "select distinct TOP 5 a from t"
                                  << "'O''B\\x'" << like << QStringList{};
        QTest::newRow("Firebird") << "Firebird" << "'2024-03-05'" << "CAST((2024 - z.lehota) || '-01-01' AS DATE)" << "select distinct a from t ROWS 5"
                                  << "'O''B\\x'" << like
                                  << QStringList{"SAVEPOINT s", "ROLLBACK TO SAVEPOINT s", "RELEASE SAVEPOINT s", "RELEASE SAVEPOINT s"};
        // A driver name not in the table gets SQLite's forms in every column.
        QTest::newRow("unknown driver: SQLite's forms") << "Paradox" << "julianday('2024-03-05')" << "julianday(printf('%04d-01-01', 2024 - z.lehota))"
                                                       << "select distinct a from t LIMIT 5" << "'O''B\\x'" << like
                                                       << QStringList{"SAVEPOINT s", "ROLLBACK TO SAVEPOINT s", "RELEASE SAVEPOINT s", "RELEASE SAVEPOINT s"};
    }
    void textForms()
    {
        QFETCH(QString, driver);
        const SqlDialect d = SqlDialect::fromDriver(driver);
        QTEST(d.date(QDate(2024, 3, 5)), "date");
        QTEST(d.firstOfYear(QStringLiteral("2024 - z.lehota")), "firstOfYear");
        QTEST(d.limit(QStringLiteral("select distinct a from t"), 5), "limited");
        QTEST(d.quoteText(QStringLiteral("O'B\\x")), "quoted");
        QTEST(d.likePrefix(QStringLiteral("meno"), QStringLiteral("O'B%_!")), "like");
        QFETCH(QStringList, savepointSql);
        // Ties hasSavepoints to whether the row lists any statements, so the three calls below are
        // made only for engines that claim savepoints.
        QCOMPARE(d.hasSavepoints(), !savepointSql.isEmpty());
        if (d.hasSavepoints()) {
            const QString name = QStringLiteral("s");
            // rollbackToSavepoint can give more than one statement, for example ROLLBACK TO plus
            // RELEASE on SQLite, so its list is spliced between the single begin and release
            // statements.
            QCOMPARE(QStringList{d.savepoint(name)} + d.rollbackToSavepoint(name) + QStringList{d.releaseSavepoint(name)},
                     savepointSql);
        }
    }

    void duplicateKeys_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("primaryKey");
        // SQLite's codes tell a unique index from a primary key, so each such code answers true
        // for one KeyKind only, and another constraint code answers neither.
        QTest::newRow("SQLite unique index") << "SQLite" << 2067 << true << false;
        QTest::newRow("SQLite primary key") << "SQLite" << 1555 << false << true;
        QTest::newRow("SQLite other constraint") << "SQLite" << 1299 << false << false;
        // Here one code answers both kinds.
        QTest::newRow("MySQL") << "MySQL" << 1062 << true << true;
        // Codes are read per engine: SQLite's unique-index code means nothing under MySQL.
        QTest::newRow("MySQL not a SQLite code") << "MySQL" << 2067 << false << false;
        QTest::newRow("MSSQL constraint") << "MSSQL" << 2627 << true << true;
        QTest::newRow("MSSQL index") << "MSSQL" << 2601 << true << true;
        QTest::newRow("Firebird") << "Firebird" << 335544665 << true << true;
    }
    void duplicateKeys()
    {
        QFETCH(QString, driver);
        QFETCH(int, code);
        const SqlDialect d = SqlDialect::fromDriver(driver);
        // Only the code changes between rows; the message is the same in each.
        const EDatabaseError error(QStringLiteral("duplicate"), code);
        QTEST(d.isDuplicateKey(error, SqlDialect::KeyKind::Unique), "unique");
        QTEST(d.isDuplicateKey(error, SqlDialect::KeyKind::PrimaryKey), "primaryKey");
    }
};

// Runs without a GUI, as none of these checks opens a window.
QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
