// The dataset layer: fetching, editing, pending rows and their writing, filters, navigation.
#include "TestDatabase.h"

#include "db/AtomicWrite.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/SqlParams.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QFile>
#include <QTest>

using db::Query;

namespace {

// Three Zaznam rows and four Spis rows that every slot starts from. Zaznam has no primary key,
// only the unique index on id_posty. Each trigger appends "insert", "update" or "delete" plus the
// key to Zapisy, so a slot can see which rows really reached the database and in what order. The
// closing DELETE empties Zapisy of the seed inserts so the log starts empty. Dates are stored as
// julianday reals. In Spis, A-240001- has an empty typ1 and B-240007- a NULL one, which the filter
// cases tell apart.
const char *const Schema = R"(
CREATE TABLE Zaznam (
  c_podatelne SMALLINT, c_posty INTEGER, id_posty VARCHAR(20) NOT NULL, d_posty DATE, vec VARCHAR(100),
  poznamka TEXT, hodnota DOUBLE, d_zmeny DATETIME, data BLOB);
CREATE UNIQUE INDEX ZaznamId ON Zaznam (id_posty);
CREATE TABLE Spis (id_spisu VARCHAR(20) PRIMARY KEY, popis VARCHAR(100), typ1 VARCHAR(1), lehota INTEGER);
CREATE TABLE Zapisy (n INTEGER PRIMARY KEY AUTOINCREMENT, co TEXT);
CREATE TRIGGER ZaznamIns AFTER INSERT ON Zaznam BEGIN INSERT INTO Zapisy (co) VALUES ('insert ' || new.id_posty); END;
CREATE TRIGGER ZaznamUpd AFTER UPDATE ON Zaznam BEGIN INSERT INTO Zapisy (co) VALUES ('update ' || new.id_posty); END;
CREATE TRIGGER ZaznamDel AFTER DELETE ON Zaznam BEGIN INSERT INTO Zapisy (co) VALUES ('delete ' || old.id_posty); END;
INSERT INTO Zaznam (c_podatelne, c_posty, id_posty, d_posty, vec) VALUES (1, 240001, 'A-240001-', julianday('2024-01-31'), 'Žiadosť');
INSERT INTO Zaznam (c_podatelne, c_posty, id_posty, d_posty, vec) VALUES (1, 240002, 'A-240002-', julianday('2024-02-01'), 'Faktúra');
INSERT INTO Zaznam (c_podatelne, c_posty, id_posty, d_posty, vec) VALUES (2, 240001, 'B-240001-', julianday('2024-02-02'), 'faktúra za služby');
INSERT INTO Spis VALUES ('A-240001-', 'Stavebné konanie', '', 10);
INSERT INTO Spis VALUES ('A-240005-', 'Dotácie', 'D', 5);
INSERT INTO Spis VALUES ('B-240001-', 'Kontrola', 'O', 3);
INSERT INTO Spis VALUES ('B-240007-', 'Sťažnosť', NULL, 1);
DELETE FROM Zapisy;
)";

// Reads the trigger log in the order of its autoincrement key, which is the order the rows were
// written. Through a second connection it shows only what the first one has committed.
QStringList writes(db::Connection &c)
{
    Query q(&c);
    q.setSQLText(QStringLiteral("select co from Zapisy order by n"));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

// Opens a query named QZaznam. With the default ordering by id_posty, RecNo 1, 2 and 3 are
// A-240001-, A-240002- and B-240001-, and several slots rely on that.
std::unique_ptr<Query> openJournal(db::Connection &c, const QString &sql = QStringLiteral("select * from Zaznam order by id_posty"))
{
    auto q = std::make_unique<Query>(&c, QStringLiteral("QZaznam"));
    q->setSQLText(sql);
    q->Open();
    return q;
}

// Records the name of each notification it receives. RecordChanged adds the field name, or nothing
// after the space when no field is given.
class RecordingLink : public db::DataLink {
public:
    QStringList events;

protected:
    void ActiveChanged() override { events << QStringLiteral("active"); }
    void DataSetChanged() override { events << QStringLiteral("dataset"); }
    void RecordChanged(db::Field *f) override { events << QStringLiteral("record ") + (f ? f->FieldName() : QString()); }
    void StateChanged() override { events << QStringLiteral("state"); }
};

}  // namespace

// Each slot builds a fresh database from Schema, so no slot sees rows written by another.
class TestDataset : public QObject {
    Q_OBJECT

private slots:
    // Slovak settings give dates as dd.MM.yyyy and a decimal comma, and the expected texts below
    // ("31.01.2024", "12,5") depend on them.
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // SMALLINT and INTEGER both map to Integer, while TEXT becomes Memo and VARCHAR becomes
    // String, so the declared type name rather than the storage class picks the kind.
    void fieldKindsFromDeclaredTypes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::newRow("smallint") << "c_podatelne" << int(db::FieldKind::Integer);
        QTest::newRow("integer") << "c_posty" << int(db::FieldKind::Integer);
        QTest::newRow("varchar") << "id_posty" << int(db::FieldKind::String);
        QTest::newRow("date") << "d_posty" << int(db::FieldKind::Date);
        QTest::newRow("text") << "poznamka" << int(db::FieldKind::Memo);
        QTest::newRow("double") << "hodnota" << int(db::FieldKind::Float);
        QTest::newRow("datetime") << "d_zmeny" << int(db::FieldKind::DateTime);
        QTest::newRow("blob") << "data" << int(db::FieldKind::Blob);
    }
    void fieldKindsFromDeclaredTypes()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        QCOMPARE(int(q->FieldByName(field).DataType()), kind);
    }

    // The seed rows hold julianday values written by SQL, so the dataset must read them and write
    // new ones in the same form.
    void datesAreJulianDaysBothWays()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // Read: a Julian day number written by SQL comes back as the calendar date.
        QCOMPARE(q->FieldByName(QStringLiteral("d_posty")).AsDateTime(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
        QCOMPARE(q->FieldByName(QStringLiteral("d_posty")).AsString(), QStringLiteral("31.01.2024"));

        // Write: a date and a date-time with milliseconds are stored as Julian numbers.
        q->Append();
        q->FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240003-"));
        // A month without a leading zero is accepted, and the leap day checks that the conversion
        // does not go through a plain day count.
        q->FieldByName(QStringLiteral("d_posty")).setAsString(QStringLiteral("29.2.2024"));
        q->FieldByName(QStringLiteral("d_zmeny")).setAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 500)));
        q->Post();
        // ApplyUpdates returns true once every pending row has been written.
        QVERIFY(q->ApplyUpdates());
        auto &c = *t.connection;
        // Exact equality with julianday('2024-02-29') shows that a plain date carries no fraction
        // of a day.
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from Zaznam where d_posty=julianday('2024-02-29')")).toInt(), 1);
        QCOMPARE(scalar(c, QStringLiteral("select d_posty from Zaznam where id_posty='A-240003-'")).toDateTime(),
                 QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        // strftime's %f shows seconds with milliseconds, so "12.500" proves the half second
        // survived the conversion to a Julian real.
        QCOMPARE(scalar(c, QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', d_zmeny) from Zaznam where id_posty='A-240003-'")).toString(),
                 QStringLiteral("2024-02-29 10:11:12.500"));
        // The value is stored as a floating number, not as ISO text.
        QCOMPARE(scalar(c, QStringLiteral("select typeof(d_posty) from Zaznam where id_posty='A-240003-'")).toString(),
                 QStringLiteral("real"));
    }

    void eventOrderOnPostAndDelete()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        QStringList log;
        q->BeforeInsert = [&](Query &) { log << QStringLiteral("BeforeInsert"); };
        // id_posty is NOT NULL, so the new row gets its key here, before the row can be posted.
        q->OnNewRecord = [&](Query &d) {
            log << QStringLiteral("OnNewRecord");
            d.FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240009-"));
        };
        q->AfterInsert = [&](Query &) { log << QStringLiteral("AfterInsert"); };
        q->BeforePost = [&](Query &d) { log << QStringLiteral("BeforePost ") + d.FieldByName(QStringLiteral("vec")).AsString(); };
        // Writing from AfterPost and AfterDelete sends each change at once, so Zapisy shows one
        // entry per operation.
        q->AfterPost = [&](Query &d) {
            log << QStringLiteral("AfterPost");
            d.ApplyUpdates();
        };
        q->BeforeDelete = [&](Query &d) { log << QStringLiteral("BeforeDelete ") + d.FieldByName(QStringLiteral("id_posty")).AsString(); };
        q->AfterDelete = [&](Query &d) {
            log << QStringLiteral("AfterDelete");
            d.ApplyUpdates();
        };
        q->Append();
        QVERIFY(!q->Modified());  // defaults of a new row are not a change
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Nová"));
        q->Post();
        q->Delete();
        QCOMPARE(log, (QStringList{QStringLiteral("BeforeInsert"), QStringLiteral("OnNewRecord"), QStringLiteral("AfterInsert"),
                                   QStringLiteral("BeforePost Nová"), QStringLiteral("AfterPost"),
                                   QStringLiteral("BeforeDelete A-240009-"), QStringLiteral("AfterDelete")}));
        // The posted text went out with the insert: there is no separate update entry between the
        // insert and the delete.
        QCOMPARE(writes(*t.connection), (QStringList{QStringLiteral("insert A-240009-"), QStringLiteral("delete A-240009-")}));
    }

    void beforePostThatThrowsKeepsTheEdit()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // A refusal from BeforePost must leave the dataset in Edit with the typed values intact,
        // so the user can correct and post again.
        q->BeforePost = [](Query &) { throw EDatabaseError(QStringLiteral("Nie")); };
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Zmenená"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Post());
        QCOMPARE(q->State(), db::DatasetState::Edit);
        QCOMPARE(q->FieldByName(QStringLiteral("vec")).AsString(), QStringLiteral("Zmenená"));
        // Nothing was queued, because the row never got past BeforePost.
        QCOMPARE(q->ChangeCount(), 0);
    }

    // OldValue follows what the database holds, not what was last posted: it changes only when
    // ApplyUpdates writes the row.
    void oldValuesAreWhatTheDatabaseHeld()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        db::Field &vec = q->FieldByName(QStringLiteral("vec"));
        q->Edit();
        vec.setAsString(QStringLiteral("Žiadosť o predĺženie"));
        QCOMPARE(vec.OldValue().toString(), QStringLiteral("Žiadosť"));
        q->Post();
        // Still pending: the database still holds the old text.
        QCOMPARE(vec.OldValue().toString(), QStringLiteral("Žiadosť"));
        QVERIFY(q->ApplyUpdates());
        QCOMPARE(vec.OldValue().toString(), QStringLiteral("Žiadosť o predĺženie"));

        q->Append();
        // A new row has no stored counterpart, so its old value is an invalid QVariant.
        QVERIFY(!vec.OldValue().isValid());
        q->Cancel();
        // Cancel drops the appended row, so the three seed rows remain.
        QCOMPARE(q->RecordCount(), 3);
    }

    void pendingRowsAreWrittenInPostingOrder()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        q->Last();  // B-240001-
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("zmena"));
        q->Post();
        q->Append();
        q->FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240010-"));
        q->Post();
        q->First();  // A-240001-
        q->Delete();
        // An update, an insert and a delete are held in the query. The trigger log is still empty,
        // so nothing is written before ApplyUpdates.
        QCOMPARE(q->ChangeCount(), 3);
        QVERIFY(writes(*t.connection).isEmpty());
        QVERIFY(q->ApplyUpdates());
        // The writes follow the order of posting (update, insert, delete), not the order of the
        // rows (A, A, B).
        QCOMPARE(writes(*t.connection), (QStringList{QStringLiteral("update B-240001-"), QStringLiteral("insert A-240010-"),
                                                     QStringLiteral("delete A-240001-")}));
        QCOMPARE(q->ChangeCount(), 0);
    }

    // 2067 and 1555 are SQLite's extended result codes for a unique-constraint and a
    // primary-key-constraint failure. Zaznam has only a unique index and Spis a primary key, and
    // each duplicate value is taken from the seed rows of its table.
    void refusedRowStaysPendingWithNativeCode_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<int>("code");
        QTest::newRow("unique index") << "select * from Zaznam" << "id_posty" << "A-240002-" << 2067;
        QTest::newRow("primary key") << "select * from Spis" << "id_spisu" << "A-240005-" << 1555;
    }
    void refusedRowStaysPendingWithNativeCode()
    {
        QFETCH(QString, sql);
        QFETCH(QString, keyField);
        QFETCH(QString, duplicate);
        QFETCH(int, code);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection, sql);
        const int before = q->RecordCount();
        int reported = 0;
        // It starts as Delete, so the check after the write proves the handler replaced it with
        // Insert.
        db::UpdateKind kind = db::UpdateKind::Delete;
        // With a handler set, a refused row is reported here and ApplyUpdates returns false
        // instead of throwing (compare unhandledRefusalRaises).
        q->OnUpdateError = [&](Query &, const EDatabaseError &e, db::UpdateKind k) {
            reported = e.nativeCode();
            kind = k;
        };
        q->Append();
        q->FieldByName(keyField).setAsString(QStringLiteral("C-000001-"));
        q->Post();
        q->Append();
        q->FieldByName(keyField).setAsString(duplicate);
        q->Post();
        q->Append();
        q->FieldByName(keyField).setAsString(QStringLiteral("C-000003-"));
        q->Post();

        QVERIFY(!q->ApplyUpdates());
        QCOMPARE(reported, code);
        QCOMPARE(int(kind), int(db::UpdateKind::Insert));
        // Written up to the refused row; it and the row after it wait.
        QCOMPARE(q->ChangeCount(), 2);
        // The table is taken from the select text so both data rows can count their own table.
        const QString table = db::firstTableName(sql);
        QCOMPARE(scalar(*t.connection, QStringLiteral("select count(*) from %1").arg(table)).toInt(), before + 1);

        // Corrected, the next write takes both.
        QVERIFY(q->Locate(keyField, {duplicate}));
        // The appended rows follow the fetched ones, so Last then Prior lands on the second
        // appended row, the refused one.
        q->Last();
        q->Prior();
        q->Edit();
        q->FieldByName(keyField).setAsString(QStringLiteral("C-000002-"));
        q->Post();
        // Both waiting rows are written now: before + 3.
        QVERIFY(q->ApplyUpdates());
        QCOMPARE(scalar(*t.connection, QStringLiteral("select count(*) from %1").arg(table)).toInt(), before + 3);
    }

    // Without OnUpdateError the refusal reaches the caller as an EDatabaseError carrying SQLite's
    // code and message, and the row stays pending.
    void unhandledRefusalRaises()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        q->Append();
        q->FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240001-"));
        q->Post();
        try {
            q->ApplyUpdates();
            QFAIL("a duplicate was written");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.nativeCode(), 2067);
            QVERIFY(e.message().contains(QStringLiteral("UNIQUE")));
        }
        QCOMPARE(q->ChangeCount(), 1);
    }

    void rowsAreAddressedByTheirKey()
    {
        // Priloha gets an autoincrement primary key id and a nullable id_posty, so its rows are
        // told apart only by the number the database hands out.
        TestDatabase t(QString::fromUtf8(Schema) + QStringLiteral(
            "CREATE TABLE Priloha (id_posty VARCHAR(20), nazov VARCHAR(50), id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT);"));
        // A numbered key the database gives a new row is kept, so the row can be changed and deleted at once.
        Query p(t.connection.get());
        p.setSQLText(QStringLiteral("select * from Priloha"));
        p.Open();
        for (const char *name : {"a.pdf", "b.pdf"}) {
            p.Append();
            p.FieldByName(QStringLiteral("nazov")).setAsString(QString::fromLatin1(name));
            p.Post();
        }
        QVERIFY(p.ApplyUpdates());
        // The cursor is on the second appended row, and its field now holds the id the database
        // gave it (2), read back after the insert.
        QCOMPARE(p.FieldByName(QStringLiteral("id")).AsInteger(), 2);
        // This edit of the row just inserted and the delete of a.pdf below are located through
        // those read-back ids.
        p.Edit();
        p.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("c.pdf"));
        p.Post();
        p.First();
        p.Delete();
        QVERIFY(p.ApplyUpdates());
        // b.pdf was renamed and a.pdf deleted, so c.pdf is all that is left.
        QCOMPARE(scalar(*t.connection, QStringLiteral("select group_concat(nazov) from Priloha")).toString(), QStringLiteral("c.pdf"));

        // Without a primary key, the unique index finds the row even after its dates were read and written back.
        auto q = openJournal(*t.connection);
        q->Edit();
        // The value carries a fraction of a second, so the second update must still find the row
        // after this real was written and read back.
        q->FieldByName(QStringLiteral("d_zmeny")).setAsDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500)));
        q->Post();
        QVERIFY(q->ApplyUpdates());
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("druhá zmena"));
        q->Post();
        QVERIFY(q->ApplyUpdates());
        // Each write touched the one row A-240001-, once.
        QCOMPARE(writes(*t.connection), (QStringList{QStringLiteral("update A-240001-"), QStringLiteral("update A-240001-")}));
        QCOMPARE(scalar(*t.connection, QStringLiteral("select vec from Zaznam where id_posty='A-240001-'")).toString(),
                 QStringLiteral("druhá zmena"));
    }

    void changeOfARowDeletedElsewhereIsRefused()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // CommitRetaining ends our reading transaction, so the second connection can delete and
        // commit.
        t.connection->SQLTransaction().CommitRetaining();
        auto other = t.another();
        other->execute(QStringLiteral("delete from Zaznam where id_posty='A-240001-'"));
        other->SQLTransaction().CommitRetaining();
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("zmena"));
        q->Post();
        // The update finds no row to change. That counts as a refusal: ApplyUpdates throws and the
        // change stays queued.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->ApplyUpdates());
        QCOMPARE(q->ChangeCount(), 1);
    }

    void cancelUpdatesDropsPendingRows()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("x"));
        q->Post();
        q->Last();
        q->Delete();
        q->Append();
        q->FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("Z-1"));
        q->Post();
        // The queued update, delete and insert are all undone: the edited text returns, the
        // deleted B row is back, and the appended Z-1 is gone.
        q->CancelUpdates();
        QCOMPARE(q->ChangeCount(), 0);
        QCOMPARE(q->RecordCount(), 3);
        q->First();
        QCOMPARE(q->FieldByName(QStringLiteral("vec")).AsString(), QStringLiteral("Žiadosť"));
        QVERIFY(q->Locate(QStringLiteral("id_posty"), {QStringLiteral("B-240001-")}));
        QVERIFY(!q->Locate(QStringLiteral("id_posty"), {QStringLiteral("Z-1")}));
        // With nothing queued, ApplyUpdates succeeds without writing, as the empty log shows.
        QVERIFY(q->ApplyUpdates());
        QVERIFY(writes(*t.connection).isEmpty());
    }

    void ownInsertStatement()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        Query q(t.connection.get());
        // The join has only two matches, A-240001- and B-240001-, since A-240002- has no Spis row.
        q.setSQL({QStringLiteral("SELECT a.*, b.popis"), QStringLiteral("FROM Zaznam a JOIN Spis b ON a.id_posty=b.id_spisu")});
        // Only the fields named as parameters are written: popis from Spis is set on the row but
        // never sent.
        q.InsertSQL = QStringLiteral("INSERT INTO Zaznam (id_posty, vec) VALUES (:id_posty, :vec)");
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        q.Append();
        q.FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240077-"));
        // The apostrophe is bound as part of the value, so it does not end the string in the
        // statement.
        q.FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("it's"));
        q.FieldByName(QStringLiteral("popis")).setAsString(QStringLiteral("not written"));
        q.Post();
        QVERIFY(q.ApplyUpdates());
        QCOMPARE(scalar(*t.connection, QStringLiteral("select vec from Zaznam where id_posty='A-240077-'")).toString(), QStringLiteral("it's"));
    }

    void filterText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        // Spis rows: A-240001- ('' ,10), A-240005- (D,5), B-240001- (O,3), B-240007- (NULL,1).
        // NULL compares equal to '', so B-240007- passes typ1=''.
        QTest::newRow("empty or letter, null counts as empty")
            << "(typ1='' or typ1='D')" << QStringList{"A-240001-", "A-240005-", "B-240007-"};
        QTest::newRow("and with number") << "typ1='D' and lehota>=5" << QStringList{"A-240005-"};
        // B-240001- passes as O, A-240005- fails because lehota 5 is not < 5, and A-240001- passes
        // by its key.
        QTest::newRow("nested parentheses") << "(typ1='O' or (typ1='D' and lehota<5)) or id_spisu='A-240001-'"
                                            << QStringList{"A-240001-", "B-240001-"};
        // A doubled quote stands for one apostrophe inside the literal, so 'it''s' matches no row
        // without breaking the parse.
        QTest::newRow("apostrophe inside text") << "popis='Sťažnosť' or popis='it''s'" << QStringList{"B-240007-"};
        // B-240007-'s NULL counts as '', which is not D, so it passes together with B-240001-.
        // A-240001- fails on lehota 10.
        QTest::newRow("not and unequal") << "not typ1='D' and lehota<>10" << QStringList{"B-240001-", "B-240007-"};
        // is null still tells NULL apart from '': A-240001- is not listed.
        QTest::newRow("is null") << "typ1 is null" << QStringList{"B-240007-"};
    }
    void filterText()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection, QStringLiteral("select * from Spis order by id_spisu"));
        q->setFilter(filter);
        // Both the text and the switch are needed. RecordCount counts only the rows that pass, and
        // switching the filter off brings all four back.
        q->setFiltered(true);
        QStringList ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName(QStringLiteral("id_spisu")).AsString();
        QCOMPARE(ids, expected);
        QCOMPARE(q->RecordCount(), expected.size());
        q->setFiltered(false);
        QCOMPARE(q->RecordCount(), 4);
    }

    void filterIsKeptOverReopenAndCaseOption()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection, QStringLiteral("select * from Spis"));
        q->setFilter(QStringLiteral("typ1='d'"));
        q->setFiltered(true);
        // Compared with case, 'd' matches nothing. Ignoring case it matches A-240005-'s 'D'.
        QCOMPARE(q->RecordCount(), 0);
        q->setFilterCaseInsensitive(true);
        QCOMPARE(q->RecordCount(), 1);
        q->Close();
        // The filter text and its case option are kept over Close and Open.
        q->Open();
        QCOMPARE(q->RecordCount(), 1);
        // An unknown field is reported when the filter is set, not when rows are tested later.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->setFilter(QStringLiteral("nosuchfield='x'")));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("found");
        QTest::newRow("exact") << "vec" << QVariantList{"Faktúra"} << false << false << "A-240002-";
        QTest::newRow("case matters") << "vec" << QVariantList{"FAKTÚRA"} << false << false << "";
        // Ignoring case also folds letters with diacritics: Ú matches ú.
        QTest::newRow("without case, Slovak letters too") << "vec" << QVariantList{"FAKTÚRA"} << true << false << "A-240002-";
        // With partial matching, "faktúra za" finds "faktúra za služby". Case still counts, so
        // "Faktúra" is not matched.
        QTest::newRow("partial") << "vec" << QVariantList{"faktúra za"} << false << true << "B-240001-";
        // The fields are separated by ';' and the values follow in the same order. A-240001- has
        // c_podatelne 1, so only B-240001- matches 2 and 240001.
        QTest::newRow("two fields") << "c_podatelne;c_posty" << QVariantList{2, 240001} << false << false << "B-240001-";
        // The text is converted to the field's integer kind before comparing.
        QTest::newRow("number given as text") << "c_posty" << QVariantList{"240002"} << false << false << "A-240002-";
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(QString, found);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // Starting on the last row shows that a failed search leaves the cursor where it was.
        q->Last();
        const bool ok = q->Locate(fields, values, {caseInsensitive, partial});
        QCOMPARE(ok, !found.isEmpty());
        if (ok)
            QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), found);
        else
            QCOMPARE(q->RecNo(), 3);  // a failed search does not move
    }

    void editOnEmptyResultAppends()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection, QStringLiteral("select * from Zaznam where 1=0"));
        int newRecords = 0;
        q->OnNewRecord = [&](Query &) { ++newRecords; };
        QVERIFY(q->IsEmpty());
        // Edit on an empty result cannot edit a row, so it starts an insert: OnNewRecord runs
        // once, and the new row counts in RecordCount.
        q->Edit();
        QCOMPARE(q->State(), db::DatasetState::Insert);
        QCOMPARE(newRecords, 1);
        QCOMPARE(q->RecordCount(), 1);
    }

    void navigationAndBookmarks()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        QVERIFY(q->Bof());
        QVERIFY(!q->Eof());
        // RecNo counts from 1.
        QCOMPARE(q->RecNo(), 1);
        q->Next();
        const Query::Bookmark second = q->GetBookmark();
        q->Next();
        q->Next();
        // Moving past the last row sets Eof but keeps the cursor on that row, so RecNo stays 3.
        QVERIFY(q->Eof());
        QCOMPARE(q->RecNo(), 3);
        q->GotoBookmark(second);
        QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("A-240002-"));
        // setRecNo uses the same count from 1: 3 is B-240001-.
        q->setRecNo(3);
        QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("B-240001-"));
        q->First();
        q->Prior();
        // Prior on the first row sets Bof and stays there.
        QVERIFY(q->Bof());
        QCOMPARE(q->RecNo(), 1);
        // A bookmark of a deleted row is no longer valid; other bookmarks stay.
        const Query::Bookmark first = q->GetBookmark();
        q->GotoBookmark(second);
        q->Delete();
        QVERIFY(!q->BookmarkValid(second));
        QVERIFY(q->BookmarkValid(first));
        QCOMPARE(q->RecordCount(), 2);
        // After the delete the cursor moves to the row that followed, B-240001-.
        QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("B-240001-"));
    }

    // The grid moves the dataset by row number; leaving the edited row may shift the rows first.
    void gotoRowFindsTheRowAfterLeavingTheEdit_data()
    {
        // row counts from 0 as the grid shows it, and recNo is where the dataset ends up
        // afterwards.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("recNo");
        QTest::newRow("nothing edited") << "" << 2 << "B-240001-" << 3;
        // Insert puts a blank row above A-240001-, so grid row 2 is A-240002-. The blank row is
        // dropped on leaving, and A-240002- becomes RecNo 2: the target is the row, not the
        // number.
        QTest::newRow("untouched new row above dropped") << "insert" << 2 << "A-240002-" << 2;
        // Posting keeps the rows where they are, so grid row 2 stays B-240001-, RecNo 3.
        QTest::newRow("changed row posted") << "edit" << 2 << "B-240001-" << 3;
        QTest::newRow("back to the first row") << "edit last" << 0 << "A-240001-" << 1;
    }
    void gotoRowFindsTheRowAfterLeavingTheEdit()
    {
        QFETCH(QString, edit);
        QFETCH(int, row);
        QFETCH(QString, id);
        QFETCH(int, recNo);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        if (edit == QLatin1String("insert")) {
            q->Insert();
        } else if (edit.startsWith(QLatin1String("edit"))) {
            if (edit.endsWith(QLatin1String("last")))
                q->Last();
            q->Edit();
            q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Doplnené"));
        }
        // GotoRow leaves the edit (posting or dropping it), returns to Browse, and the dropped
        // blank row no longer counts.
        QVERIFY(q->GotoRow(row));
        QCOMPARE(q->State(), db::DatasetState::Browse);
        QCOMPARE(q->RecordCount(), 3);
        QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), id);
        QCOMPARE(q->RecNo(), recNo);
        // A posted edit waits in the query rather than being written.
        if (edit.startsWith(QLatin1String("edit")))
            QVERIFY(q->UpdatesPending());
    }

    // Grids ask it for every drawn cell instead of decoding the value; it must agree with valueAt.
    void isNullAtAgreesWithTheValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("edit");  // "clear" or "set" the field in an open edit of row 0
        QTest::addColumn<bool>("null");
        // row counts from 0. d_zmeny is never filled by the seed rows, so it is null everywhere
        // until set.
        QTest::newRow("stored date") << "d_posty" << 1 << "" << false;
        QTest::newRow("stored missing date") << "d_zmeny" << 1 << "" << true;
        QTest::newRow("stored text") << "vec" << 2 << "" << false;
        QTest::newRow("date cleared in the open edit") << "d_posty" << 0 << "clear" << true;
        QTest::newRow("date set in the open edit") << "d_zmeny" << 0 << "set" << false;
        // Clearing d_posty in row 0's edit must not make row 1 look null.
        QTest::newRow("other row during an edit") << "d_posty" << 1 << "clear" << false;
        // Three rows exist, so index 3 is past the end: it reports null and an invalid value.
        QTest::newRow("past the last row") << "d_posty" << 3 << "" << true;
    }
    void isNullAtAgreesWithTheValue()
    {
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, edit);
        QFETCH(bool, null);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        const int index = q->FieldByName(field).Index();
        if (!edit.isEmpty()) {
            q->Edit();
            // "set" stores a date-time, and any other edit text clears the field with an invalid
            // QVariant.
            q->FieldByName(field).setValue(edit == QLatin1String("set") ? QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 0)))
                                                                         : QVariant());
        }
        QCOMPARE(q->isNullAt(row, index), null);
        QCOMPARE(!q->valueAt(row, index).isValid(), null);
    }

    void navigatingPostsAChangedRow()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        int posts = 0;
        q->BeforePost = [&](Query &) { ++posts; };
        q->Edit();
        // Nothing changed, so leaving the row cancels the edit and BeforePost does not run.
        q->Next();  // untouched edit: cancelled
        QCOMPARE(posts, 0);
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("iná"));
        // A changed row is posted once on leaving it: back in Browse, with one change queued.
        q->Next();
        QCOMPARE(posts, 1);
        QCOMPARE(q->State(), db::DatasetState::Browse);
        QCOMPARE(q->ChangeCount(), 1);
    }

    void rejectedQueryStaysClosed()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        Query q(t.connection.get());
        q.setSQLText(QStringLiteral("select * from NeexistujucaTabulka"));
        try {
            q.Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            // The driver's message is passed on, here SQLite's "no such table".
            QVERIFY2(e.message().contains(QStringLiteral("no such table")), qPrintable(e.message()));
        }
        QVERIFY(!q.Active());
        // A failed Open leaves the query inactive and without fields.
        QCOMPARE(q.FieldCount(), 0);
    }

    // The order of a sort goes to the end of a statement that has none of its own.
    void sortOrderEndsAStatementWithoutOne_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ordered");
        // The added order starts on a new line, so a trailing "--" comment or a condition appended
        // after a line break does not take it in.
        QTest::newRow("plain") << "select * from Zaznam where c_posty>0" << true;
        QTest::newRow("a condition appended") << "select *\r\nfrom Zaznam\r\nwhere c_podatelne>0 and vec<>''" << true;
        QTest::newRow("a comment last") << "select * from Zaznam -- ordered below" << true;
        // ORDER BY inside parentheses or inside a string literal does not count as the statement's
        // own.
        QTest::newRow("order by in a subquery")
            << "select * from Zaznam where id_posty in (select id_posty from Zaznam order by id_posty limit 2)" << true;
        QTest::newRow("order by in a text") << "select * from Zaznam where vec<>'order by limit'" << true;
        // An ORDER BY or LIMIT of its own, a closing ';', or a statement that is not a select are
        // each left untouched.
        QTest::newRow("its own order") << "select * from Zaznam ORDER BY vec" << false;
        QTest::newRow("a row limit") << "select * from Zaznam limit 3" << false;
        QTest::newRow("a statement end") << "select * from Zaznam;" << false;
        QTest::newRow("not a select") << "update Zaznam set vec='x'" << false;
    }
    void sortOrderEndsAStatementWithoutOne()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ordered);
        TestDatabase t(QString::fromUtf8(Schema));
        Query q(t.connection.get(), QStringLiteral("Q"));
        q.setSQLText(sql);
        q.DefaultOrder = QStringLiteral("c_podatelne, c_posty");
        // A descending sort on c_posty goes first, and the default order follows without c_posty,
        // which already leads: "c_posty DESC, c_podatelne".
        q.setSort(QStringLiteral("c_posty"), true);
        QCOMPARE(q.StatementText(), ordered ? sql + QStringLiteral("\r\nORDER BY c_posty DESC, c_podatelne") : sql);
        // The order goes only into the executed text: SQLText still returns the statement as set.
        QCOMPARE(q.SQLText(), sql);
        // Statements that are selects without a closing ';' are opened to show that the combined
        // text runs.
        if (sql.startsWith(QLatin1String("select")) && !sql.endsWith(QLatin1Char(';'))) {
            q.Open();
            QVERIFY(q.RecordCount() > 0);
        }
    }

    void parametersAreBoundNotPasted()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        Query q(t.connection.get());
        q.setSQL({QStringLiteral("SELECT * FROM Zaznam"), QStringLiteral("WHERE id_posty=:id_posty OR vec=':id_posty'")});
        // ':id_posty' inside quotes is text, not a parameter, so only one is found.
        QCOMPARE(q.Params().size(), std::size_t(1));
        // ParamByName ignores case. The quoted text is bound as one value, so it matches no id and
        // returns no rows.
        q.ParamByName(QStringLiteral("ID_POSTY")).setAsString(QStringLiteral("x' or '1'='1"));
        q.Open();
        QCOMPARE(q.RecordCount(), 0);
        q.Close();
        // The query is closed before the new value is set, then opened again with it.
        q.ParamByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240002-"));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
    }

    void validateThatThrowsKeepsTheOldValue()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        db::Field &d = q->FieldByName(QStringLiteral("d_posty"));
        QStringList changes;
        // 1.1.2025 parses, but validation runs before the value is stored and rejects any date
        // after 2024.
        d.OnValidate = [](db::Field &f) {
            if (f.AsDateTime().date() > QDate(2024, 12, 31))
                throw EDatabaseError(QStringLiteral("Datum je väčší ako aktuálny datum !"));
        };
        d.OnChange = [&](db::Field &f) { changes << f.AsString(); };
        q->Edit();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, d.setAsString(QStringLiteral("1.1.2025")));
        // After the refused value the field shows the previous date, and OnChange has not run.
        QCOMPARE(d.AsString(), QStringLiteral("31.01.2024"));
        d.setAsString(QStringLiteral("15.3.2024"));
        // OnChange runs once, for the accepted value, and sees it already in the Slovak form.
        QCOMPARE(changes, QStringList{QStringLiteral("15.03.2024")});
        // 32.13.2024 is not a date: EConvertError is thrown, and the value is kept as before.
        QVERIFY_THROWS_EXCEPTION(EConvertError, d.setAsString(QStringLiteral("32.13.2024")));
        QCOMPARE(d.AsString(), QStringLiteral("15.03.2024"));
    }

    void textFormsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("real with decimal comma") << "hodnota" << QVariant(12.5) << "12,5";
        // A whole real shows no decimal part: 250.0 becomes "250".
        QTest::newRow("whole real") << "hodnota" << QVariant(250.0) << "250";
        QTest::newRow("integer") << "c_posty" << QVariant(240017) << "240017";
        QTest::newRow("date") << "d_posty" << QVariant(QDate(2024, 3, 5)) << "05.03.2024";
        // The hour has no leading zero: 8:09:10.
        QTest::newRow("date-time") << "d_zmeny" << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))) << "05.03.2024 8:09:10";
        // A date-time at midnight shows only its date.
        QTest::newRow("date-time at midnight") << "d_zmeny" << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "05.03.2024";
        QTest::newRow("no value") << "hodnota" << QVariant() << "";
    }
    void textFormsFollowTheLocale()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        q->Edit();
        q->FieldByName(field).setValue(value);
        QCOMPARE(q->FieldByName(field).AsString(), text);
        // An empty text is skipped, because it stands for no value rather than a value that reads
        // back.
        if (!text.isEmpty()) {
            // The text form reads back to the same value.
            q->FieldByName(field).setAsString(text);
            QCOMPARE(q->FieldByName(field).AsString(), text);
        }
    }

    void blobFromAndToFiles()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        const QString source = t.dir.filePath(QStringLiteral("in.pdf"));
        // Passing a length keeps the bytes after the embedded zero, which a plain C string would
        // cut off.
        QByteArray bytes("%PDF-1.4\0\x01\xff binary", 20);
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        auto q = openJournal(*t.connection);
        q->Edit();
        q->FieldByName(QStringLiteral("data")).LoadFromFile(source);
        q->Post();
        QVERIFY(q->ApplyUpdates());
        // Reopening makes the saved file come from the stored blob, not from the row held in
        // memory.
        q->Close();
        q->Open();
        const QString copy = t.dir.filePath(QStringLiteral("out.pdf"));
        q->FieldByName(QStringLiteral("data")).SaveToFile(copy);
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);

        // A file that cannot be read changes nothing.
        q->Edit();
        // A file that cannot be read raises EDatabaseError. The row stays unmodified and the blob
        // keeps its bytes.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->FieldByName(QStringLiteral("data")).LoadFromFile(t.dir.filePath(QStringLiteral("missing.pdf"))));
        QVERIFY(!q->Modified());
        QCOMPARE(q->FieldByName(QStringLiteral("data")).AsBytes(), bytes);
    }

    void dataLinkNotifications()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        Query q(t.connection.get());
        q.setSQLText(QStringLiteral("select * from Zaznam"));
        db::DataSource ds;
        // The link reaches the query only through the data source, and the source's Enabled and
        // AutoEdit rules apply to the link.
        ds.setDataSet(&q);
        RecordingLink link;
        link.setDataSource(&ds);
        // Attaching may already notify, so the log is emptied before the steps being checked.
        link.events.clear();
        q.Open();
        QCOMPARE(link.events, QStringList{QStringLiteral("active")});
        link.events.clear();
        q.Next();
        QCOMPARE(link.events, QStringList{QStringLiteral("dataset")});  // scrolling reaches DataSetChanged
        link.events.clear();
        QVERIFY(link.Edit());
        q.FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("x"));
        // Starting the edit reports a state change, and setting the field reports a record change
        // that names it.
        QCOMPARE(link.events, (QStringList{QStringLiteral("state"), QStringLiteral("record vec")}));

        link.events.clear();
        // DisableControls calls nest: the inner EnableControls stays silent, and only the outer
        // one sends a single "dataset" covering the Post and the Next.
        q.DisableControls();
        q.Post();
        q.Next();
        q.DisableControls();
        q.EnableControls();
        QVERIFY(link.events.isEmpty());
        q.EnableControls();
        QCOMPARE(link.events, QStringList{QStringLiteral("dataset")});
        // Nothing happened while disabled: nothing to redraw.
        link.events.clear();
        q.DisableControls();
        q.EnableControls();
        QVERIFY(link.events.isEmpty());
        // A disabled source looks closed to its controls.
        ds.Enabled = false;
        QVERIFY(!link.Active());
        ds.Enabled = true;

        // A source that does not auto-edit refuses to start an edit for its controls.
        ds.AutoEdit = false;
        // With AutoEdit off, link.Edit returns false, and the dataset stays in Browse.
        QVERIFY(!link.Edit());
        QCOMPARE(q.State(), db::DatasetState::Browse);
        link.events.clear();
        // Closing reports the same activity notification as opening.
        q.Close();
        QCOMPARE(link.events, QStringList{QStringLiteral("active")});
        QVERIFY(!link.Active());
    }

    void passwordsAreHidden_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("PWD item") << "DRIVER={MariaDB Unicode};UID=kolvar;PWD=tajne;DATABASE=k"
                                  << "DRIVER={MariaDB Unicode};UID=kolvar;PWD=***;DATABASE=k";
        // A value in braces may hold ';'. Everything up to the closing brace is hidden, and text
        // after it ("c") stays.
        QTest::newRow("Password in braces with a semicolon") << "DSN=x;Password={a;b}c" << "DSN=x;Password=***c";
        // Key names match without case, and the first item is handled like the others.
        QTest::newRow("lower case, first item") << "pwd=tajne;UID=x" << "pwd=***;UID=x";
        QTest::newRow("no password") << "DSN=kolvar" << "DSN=kolvar";
    }
    void passwordsAreHidden()
    {
        QFETCH(QString, text);
        QFETCH(QString, hidden);
        QCOMPARE(db::withoutPasswords(text), hidden);
    }

    // The rows waiting in a query go to the database whole, all of them or none, and the write
    // leaves no lock behind. Every case writes one row first: a write of one row runs as a
    // statement of its own, and the write after it must still be one unit.
    void aWriteIsWholeWhateverItsSize_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("written");
        QTest::newRow("one row") << QStringList{QStringLiteral("A-240011-")} << true;
        QTest::newRow("one row, refused") << QStringList{QStringLiteral("A-240002-")} << false;
        QTest::newRow("two rows") << QStringList{QStringLiteral("A-240011-"), QStringLiteral("A-240012-")} << true;
        QTest::newRow("two rows, the second refused") << QStringList{QStringLiteral("A-240011-"), QStringLiteral("A-240001-")}
                                                      << false;
    }
    void aWriteIsWholeWhateverItsSize()
    {
        QFETCH(QStringList, ids);
        QFETCH(bool, written);
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // Appends and posts one row with the given key. The row only waits in the query until a
        // write.
        const auto add = [&](const QString &id) {
            q->Append();
            q->FieldByName(QStringLiteral("id_posty")).setAsString(id);
            q->Post();
        };
        add(QStringLiteral("A-240010-"));
        // The first row goes alone, which is the one-statement path described above.
        QVERIFY(db::writeAtomically(*t.connection, {q.get()}).written());
        for (const QString &id : ids)
            add(id);
        const db::WriteOutcome outcome = db::writeAtomically(*t.connection, {q.get()});

        QCOMPARE(outcome.written(), written);
        // When the write fails, every row of it stays queued, including a valid A-240011- that
        // came before the refused one.
        QCOMPARE(q->ChangeCount(), written ? 0 : int(ids.size()));
        auto other = t.another();
        // A lock left behind would make this connection wait at most 200 ms, then fail instead of
        // hanging.
        other->execute(QStringLiteral("PRAGMA busy_timeout = 200"));
        QStringList expected{QStringLiteral("insert A-240010-")};
        for (const QString &id : ids) {
            if (written)
                expected << QStringLiteral("insert ") + id;
        }
        // The second connection sees only committed rows: the first one, plus the new ones when
        // the write succeeded.
        QCOMPARE(writes(*other), expected);
        // Nothing stays locked: another workstation writes at once.
        other->execute(QStringLiteral("update Spis set popis='iná stanica' where id_spisu='A-240001-'"));
        other->SQLTransaction().CommitRetaining();
    }

    void readsHoldNoLock()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        // The rows were fetched while the reading transaction is still open.
        auto q = openJournal(*t.connection);  // no commit after the read
        auto other = t.another();
        other->execute(QStringLiteral("PRAGMA busy_timeout = 200"));
        other->execute(QStringLiteral("update Zaznam set vec='iná' where id_posty='A-240002-'"));
        other->SQLTransaction().CommitRetaining();
        // The other write went through, and our query keeps the three rows it fetched.
        QCOMPARE(q->RecordCount(), 3);
    }

    void closingGivesUpUnfinishedWork()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        // The update is run but not committed.
        t.connection->execute(QStringLiteral("update Zaznam set vec='nedokončené'"));
        t.connection->Close();
        // After Close and Open the update is gone: closing rolled it back rather than committing
        // it.
        t.connection->Open();
        QCOMPARE(scalar(*t.connection, QStringLiteral("select count(*) from Zaznam where vec='nedokončené'")).toInt(), 0);
    }

    void refresh()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        q->Last();  // B-240001-
        q->Edit();
        q->FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("zmena"));
        q->Post();
        // Reading again would throw the change away.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->Refresh());
        QCOMPARE(q->ChangeCount(), 1);
        QVERIFY(q->ApplyUpdates());
        t.connection->SQLTransaction().CommitRetaining();
        // Another workstation removes a row before ours: we stay on our record, not our position.
        auto other = t.another();
        other->execute(QStringLiteral("delete from Zaznam where id_posty='A-240001-'"));
        other->SQLTransaction().CommitRetaining();
        // A-240002- is RecNo 2 here, before the other connection's delete is seen.
        q->Prior();  // A-240002-
        q->Refresh();
        QCOMPARE(q->RecordCount(), 2);
        // After Refresh only two rows remain, and the cursor is still on A-240002-, now RecNo 1.
        QCOMPARE(q->FieldByName(QStringLiteral("id_posty")).AsString(), QStringLiteral("A-240002-"));
    }

    void cancelUpdatesKeepsTheOrder()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        auto ids = [&] {
            QStringList out;
            // valueAt counts rows from 0, in the order they are held.
            for (int i = 0; i < q->RecordCount(); ++i)
                out << q->valueAt(i, q->FieldByName(QStringLiteral("id_posty")).Index()).toString();
            return out;
        };
        q->setRecNo(2);
        // Insert places N-1 before the current row, A-240002-.
        q->Insert();
        q->FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("N-1"));
        q->Post();
        QVERIFY(q->ApplyUpdates());
        const QStringList before = ids();
        // After the write, N-1 keeps its inserted place instead of moving to the end or its sorted
        // spot.
        QCOMPARE(before, (QStringList{"A-240001-", "N-1", "A-240002-", "B-240001-"}));
        q->setRecNo(3);
        q->Delete();
        q->First();
        q->Delete();
        // Both deleted rows return at their former positions, so the sequence matches before.
        q->CancelUpdates();
        QCOMPARE(ids(), before);
    }

    void commitRetainingHoldsNoLock()
    {
        TestDatabase t(QString::fromUtf8(Schema));
        auto q = openJournal(*t.connection);
        // After CommitRetaining our query stays open and readable, but holds no lock.
        t.connection->SQLTransaction().CommitRetaining();
        // Another workstation writes while our rows stay readable.
        auto other = t.another();
        other->execute(QStringLiteral("update Zaznam set vec='iná stanica' where id_posty='A-240002-'"));
        other->SQLTransaction().CommitRetaining();
        QCOMPARE(q->RecordCount(), 3);
        // Until Refresh the query shows the rows it fetched, not the other connection's change.
        QCOMPARE(q->FieldByName(QStringLiteral("vec")).AsString(), QStringLiteral("Žiadosť"));
        q->Refresh();
        // After Refresh the committed change is visible.
        QVERIFY(q->Locate(QStringLiteral("vec"), {QStringLiteral("iná stanica")}));
    }
};

// Runs every private slot without a GUI application. The moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
