// The item model that grids show over a data source.
#include "TestMain.h"
#include "TestDatabase.h"

#include "db/DatasetModel.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <functional>

using db::DatasetModel;
using db::DatasetState;
using db::Query;

namespace {

// Four rows whose row order by id puts id n at model row n-1; the tests depend on its gaps: row 2
// (Beta) has no cena and no date, and hotovo is 0 there and NULL for row 3 (Gama).
const char *const Schema = R"(
CREATE TABLE Polozka (id INTEGER PRIMARY KEY, nazov VARCHAR(40), pocet INTEGER, cena DOUBLE, d_zapis DATE, hotovo BOOLEAN);
INSERT INTO Polozka VALUES (1, 'Alfa', 3, 1.5, julianday('2024-01-31'), 1);
INSERT INTO Polozka VALUES (2, 'Beta', 7, NULL, NULL, 0);
INSERT INTO Polozka VALUES (3, 'Gama', 1, 2.25, julianday('2024-02-01'), NULL);
INSERT INTO Polozka VALUES (4, 'Delta', 9, 10, julianday('2024-02-02'), 1);
)";

// A database with one query, bound through a data source to a model checked by the tester.
struct Fixture {
    // Members are initialised in declaration order, so db and its connection exist before query is
    // built on them.
    Fixture() : db(QString::fromUtf8(Schema)), query(db.connection.get(), QStringLiteral("QPolozka"))
    {
        // Ordering by id makes model row r the record with id r+1 and RecNo r+1. The query is left
        // closed, so each test starts with a model that has no rows until it calls Open.
        query.setSQLText(QStringLiteral("select * from Polozka order by id"));
        source.setDataSet(&query);
        // The model sees the query only through the data source; settings on source, such as
        // AutoEdit, reach the model along this chain.
        model.setDataSource(&source);
    }

    // Looks the field up on the live query, so a test can change a field's properties or value
    // while the model shows it.
    db::Field &field(const char *name) { return query.FieldByName(QString::fromLatin1(name)); }

    // Declared first so it is destroyed last, after the query, data source and model that point
    // into it.
    TestDatabase db;
    Query query;
    db::DataSource source;
    DatasetModel model;
};

using Step = std::function<void(Query &)>;

// The model shows exactly the dataset's rows, by their text.
void verifyModelMatchesDataSet(const DatasetModel &model, const Query &q)
{
    // Row count first, so a model that lags behind an insert or delete fails here rather than on
    // some cell.
    QCOMPARE(model.rowCount(), q.RecordCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int col = 0; col < model.columnCount(); ++col) {
            // Under the default column set every column should map to a field; a null here means
            // the model lost track of the dataset's fields.
            const db::Field *f = model.fieldAt(col);
            QVERIFY(f);
            // Boolean columns show through the check state, not the display text (see cellRoles),
            // so their display value has nothing to compare against.
            if (f->DataType() == db::FieldKind::Boolean)
                continue;
            // The expected text comes from the field's own formatting of that row's value, so the
            // check holds whatever locale is set.
            QCOMPARE(model.index(row, col).data().toString(), f->textOf(q.valueAt(row, f->Index())));
        }
    }
}

}  // namespace

// QTest::addColumn and QFETCH can only store types known to the meta-type system, which the
// std::function in Step is not by default.
Q_DECLARE_METATYPE(Step)

class TestDatasetModel : public QObject {
    Q_OBJECT

private slots:
    // Sets the Slovak format once for all tests; the expected texts such as "1,5" and "31.1.2024"
    // assume this decimal comma and day.month.year order.
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // Each row pairs a sequence of dataset calls with the row count the model must show
    // afterwards.
    void staysConsistentWhileTheDataSetChanges_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("rows");
        // Copied into the lambdas that capture by [=], so each Step stays usable after this
        // function returns.
        auto setNazov = [](Query &q, const char *text) { q.FieldByName(QStringLiteral("nazov")).setAsString(QString::fromUtf8(text)); };

        QTest::newRow("open") << Step([](Query &q) { q.Open(); }) << 4;
        QTest::newRow("append and post") << Step([=](Query &q) {
            q.Open();
            q.Append();
            setNazov(q, "Nová");
            q.Post();
        }) << 5;
        QTest::newRow("insert in the middle and post") << Step([=](Query &q) {
            q.Open();
            q.setRecNo(3);
            q.Insert();
            setNazov(q, "Vložená");
            q.Post();
        }) << 5;
        QTest::newRow("cancel an insert in the middle") << Step([=](Query &q) {
            q.Open();
            q.setRecNo(2);
            q.Insert();
            setNazov(q, "Zrušená");
            q.Cancel();
        }) << 4;
        // The appended row is never given a value, so leaving it with First discards it and the
        // count returns to the original 4.
        QTest::newRow("untouched appended row dropped by moving") << Step([](Query &q) {
            q.Open();
            q.Append();
            q.First();
        }) << 4;
        // Worked count: deleting record 1 leaves Beta, Gama, Delta; record 2 is then Gama, leaving
        // Beta and Delta; deleting the last leaves only Beta, so 1.
        QTest::newRow("delete first, middle and last") << Step([](Query &q) {
            q.Open();
            q.Delete();
            q.setRecNo(2);
            q.Delete();
            q.Last();
            q.Delete();
        }) << 1;
        // Exercises the model going down to zero rows and then growing from empty.
        QTest::newRow("delete every row, then append") << Step([=](Query &q) {
            q.Open();
            while (!q.IsEmpty())
                q.Delete();
            q.Append();
            setNazov(q, "Jediná");
            q.Post();
        }) << 1;
        // The filter leaves Alfa, Beta and Delta (pocet 3, 7, 9); one of them is deleted, and
        // lifting the filter brings Gama back, so 3 rows.
        QTest::newRow("filter on and off") << Step([](Query &q) {
            q.Open();
            q.setFilter(QStringLiteral("pocet > 2"));
            q.setFiltered(true);
            q.Delete();
            q.setFiltered(false);
        }) << 3;
        // After Close the query is inactive, so the current-row check in the test below is skipped
        // for this row.
        QTest::newRow("close") << Step([](Query &q) {
            q.Open();
            q.Close();
        }) << 0;
        QTest::newRow("close and reopen with other rows") << Step([](Query &q) {
            q.Open();
            q.Close();
            // The new SQL keeps only ids 3 and 4, so the reopened query has 2 rows where the model
            // showed 4.
            q.setSQLText(QStringLiteral("select * from Polozka where id > 2"));
            q.Open();
        }) << 2;
        // One row is added and one removed while controls are off; the model must still end on the
        // right count of 4 once they are enabled.
        QTest::newRow("rows come and go while controls are disabled") << Step([=](Query &q) {
            q.Open();
            q.DisableControls();
            q.Append();
            setNazov(q, "Potichu");
            q.Post();
            q.First();
            q.Delete();
            q.EnableControls();
        }) << 4;
        // Both the delete and the posted append are undone, leaving the 4 original rows.
        QTest::newRow("cancel updates") << Step([=](Query &q) {
            q.Open();
            q.Delete();
            q.Append();
            setNazov(q, "Späť");
            q.Post();
            q.CancelUpdates();
        }) << 4;
        QTest::newRow("refresh") << Step([](Query &q) {
            q.Open();
            q.setRecNo(3);
            q.Refresh();
        }) << 4;
    }
    void staysConsistentWhileTheDataSetChanges()
    {
        QFETCH(Step, step);
        QFETCH(int, rows);
        Fixture f;
        // Created before the step runs, so it watches every signal the step causes; Fatal mode
        // stops the test at the first structural inconsistency.
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy current(&f.model, &DatasetModel::currentRowChanged);
        step(f.query);
        // Checked against the data-table value and not just RecordCount, so a model and dataset
        // that agree on a wrong count still fail.
        QCOMPARE(f.model.rowCount(), rows);
        verifyModelMatchesDataSet(f.model, f.query);
        // The last word on the current row is where the dataset really is.
        if (f.query.Active()) {
            // Only the last emission matters; intermediate moves during the step may report other
            // rows.
            QVERIFY(!current.isEmpty());
            QCOMPARE(current.last().at(0).toInt(), f.query.currentRow());
        }
    }

    // Record 2 is model row 1; the edited value is not posted, so only the current row may show
    // it.
    void currentRowIsEditedWhileOtherRowsShowStoredValues()
    {
        Fixture f;
        f.query.Open();
        f.query.setRecNo(2);
        f.query.Edit();
        f.field("nazov").setAsString(QStringLiteral("Upravená"));
        // Given in upper case while the field is nazov, so the column lookup must not depend on
        // case.
        const int col = f.model.columnOf(QStringLiteral("NAZOV"));
        QCOMPARE(f.model.index(1, col).data().toString(), QStringLiteral("Upravená"));
        QCOMPARE(f.model.index(0, col).data().toString(), QStringLiteral("Alfa"));
        QCOMPARE(f.model.index(3, col).data().toString(), QStringLiteral("Delta"));
        // Reading other rows does not move the dataset or end the edit.
        QCOMPARE(f.query.RecNo(), 2);
        QCOMPARE(f.query.State(), DatasetState::Edit);
    }

    // An invalid QVariant in check means the cell has no check-state role at all and is not
    // user-checkable.
    void cellRoles_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<QVariant>("edit");
        QTest::addColumn<QVariant>("check");
        // Display is the locale text, while edit keeps the typed value, here the double 1.5.
        QTest::newRow("float in the locale's form") << "cena" << 0 << QVariant(QStringLiteral("1,5")) << QVariant(1.5) << QVariant();
        // The date is shown without leading zeros but edited as a QDateTime at midnight.
        QTest::newRow("date") << "d_zapis" << 0 << QVariant(QStringLiteral("31.1.2024"))
                              << QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))) << QVariant();
        // A NULL shows as an empty string, yet its edit value is invalid rather than zero.
        QTest::newRow("no value") << "cena" << 1 << QVariant(QString()) << QVariant() << QVariant();
        QTest::newRow("boolean true") << "hotovo" << 0 << QVariant() << QVariant(true) << QVariant(int(Qt::Checked));
        QTest::newRow("boolean false") << "hotovo" << 1 << QVariant() << QVariant(false) << QVariant(int(Qt::Unchecked));
        // A NULL boolean still draws an unchecked box, but its edit value stays invalid so it is
        // not mistaken for false.
        QTest::newRow("boolean null") << "hotovo" << 2 << QVariant() << QVariant() << QVariant(int(Qt::Unchecked));
    }
    void cellRoles()
    {
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QVariant, display);
        QFETCH(QVariant, edit);
        QFETCH(QVariant, check);
        Fixture f;
        f.query.Open();
        const QModelIndex index = f.model.index(row, f.model.columnOf(field));
        QCOMPARE(index.data(Qt::DisplayRole), display);
        QCOMPARE(index.data(Qt::EditRole), edit);
        const QVariant state = index.data(Qt::CheckStateRole);
        // Validity is compared first because toInt on an invalid QVariant gives 0, which equals
        // Qt::Unchecked and would hide a missing role.
        QCOMPARE(state.isValid(), check.isValid());
        if (check.isValid())
            QCOMPARE(state.toInt(), check.toInt());
        // The checkable flag must appear exactly on the cells that report a check state.
        QCOMPARE(bool(index.flags() & Qt::ItemIsUserCheckable), check.isValid());
    }

    void columnsByNameAndTheirTitles()
    {
        Fixture f;
        // Names and titles are parallel lists; an empty title means the header falls back to the
        // field's label. "nic" names no field, and "Pocet" differs from pocet only in case.
        f.model.setColumns({QStringLiteral("NAZOV"), QStringLiteral("nic"), QStringLiteral("Pocet"), QStringLiteral("cena")},
                           {QString(), QStringLiteral("Prázdny"), QString(), QStringLiteral("Cena €")});
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Closed: the columns and their titles are there, the rows are not.
        QCOMPARE(f.model.columnCount(), 4);
        QCOMPARE(f.model.rowCount(), 0);
        f.query.Open();
        // Set after Open and before the header is read, so the header text must be taken from the
        // field when asked, not copied when the columns were set.
        f.field("pocet").DisplayLabel = QStringLiteral("Počet kusov");
        auto title = [&](int c) { return f.model.headerData(c, Qt::Horizontal).toString(); };
        // No title was given, so the field's default label appears.
        QCOMPARE(title(0), QStringLiteral("nazov"));
        QCOMPARE(title(1), QStringLiteral("Prázdny"));
        QCOMPARE(title(2), QStringLiteral("Počet kusov"));
        QCOMPARE(title(3), QStringLiteral("Cena €"));
        // Column 0 is nazov and column 2 is pocet in the custom order; row 3 is Delta with pocet
        // 9.
        QCOMPARE(f.model.index(3, 0).data().toString(), QStringLiteral("Delta"));
        QCOMPARE(f.model.index(3, 2).data().toString(), QStringLiteral("9"));
        // A name the dataset lacks gives an empty column that cannot be edited.
        QVERIFY(!f.model.fieldAt(1));
        QVERIFY(!f.model.index(0, 1).data().isValid());
        QVERIFY(!(f.model.flags(f.model.index(0, 1)) & Qt::ItemIsEditable));
        // Closing drops the rows but keeps the configured columns.
        f.query.Close();
        QCOMPARE(f.model.columnCount(), 4);
        QCOMPARE(f.model.rowCount(), 0);
    }

    // setData places the dataset on the edited row, puts it in Edit only when the value differs,
    // and posts a pending row before moving to another one.
    void editingMovesTheDataSetAndPostsTheRowLeft()
    {
        Fixture f;
        f.query.Open();
        QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const int nazov = f.model.columnOf(QStringLiteral("nazov"));
        const int pocet = f.model.columnOf(QStringLiteral("pocet"));

        // The same value is no change: the row stays in browse mode.
        QVERIFY(f.model.setData(f.model.index(2, nazov), QStringLiteral("Gama")));
        // Model row 2 is record 3; setData moved the dataset there even though nothing changed.
        QCOMPARE(f.query.RecNo(), 3);
        QCOMPARE(f.query.State(), DatasetState::Browse);

        QVERIFY(f.model.setData(f.model.index(2, pocet), QStringLiteral("12")));
        QCOMPARE(f.query.State(), DatasetState::Edit);
        // The text "12" is converted by the integer field to a qlonglong.
        QCOMPARE(f.field("pocet").Value(), QVariant(qlonglong(12)));
        // The edit is still pending, so nothing has been posted yet.
        QCOMPARE(f.query.ChangeCount(), 0);

        // Editing another row posts this one first.
        QVERIFY(f.model.setData(f.model.index(0, nazov), QStringLiteral("Prvá")));
        QCOMPARE(f.query.RecNo(), 1);
        QCOMPARE(f.query.ChangeCount(), 1);
        // Row 2 keeps showing 12 after the dataset has moved away, so the posted value is what is
        // stored.
        QCOMPARE(f.model.index(2, pocet).data().toString(), QStringLiteral("12"));
        QCOMPARE(f.model.index(0, nazov).data().toString(), QStringLiteral("Prvá"));

        // A check box sets its boolean field.
        const QModelIndex hotovo = f.model.index(0, f.model.columnOf(QStringLiteral("hotovo")));
        // Alfa's hotovo is 1, so an unchecked state must store false.
        QVERIFY(f.model.setData(hotovo, int(Qt::Unchecked), Qt::CheckStateRole));
        QCOMPARE(f.field("hotovo").Value(), QVariant(false));
    }

    // Model row indexes taken while the empty insert is showing must still reach the intended
    // record after that row is discarded.
    void editingAnotherRowFindsItAfterAnUntouchedNewRowIsDropped()
    {
        Fixture f;
        f.query.Open();
        f.query.Insert();  // an empty row at the top, never filled in
        const int nazov = f.model.columnOf(QStringLiteral("nazov"));
        // Row 3 is "Gama" now; dropping the new row shifts it to row 2.
        QCOMPARE(f.model.index(3, nazov).data().toString(), QStringLiteral("Gama"));
        QVERIFY(f.model.setData(f.model.index(3, nazov), QStringLiteral("Gama 2")));
        // Back to 4 records: the blank insert was dropped instead of being posted.
        QCOMPARE(f.query.RecordCount(), 4);
        // id 3 proves the edit reached Gama, not the record that sat at the old index after the
        // shift.
        QCOMPARE(f.field("id").AsInteger(), qlonglong(3));
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Gama 2"));
    }

    // Each row turns on a single reason for refusing edits, so each reason is shown to be enough
    // alone.
    void editRefused_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("modelReadOnly");
        QTest::newRow("data source without AutoEdit") << false << false << false;
        QTest::newRow("read-only field") << true << true << false;
        QTest::newRow("read-only model") << true << false << true;
    }
    void editRefused()
    {
        QFETCH(bool, autoEdit);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, modelReadOnly);
        Fixture f;
        f.query.Open();
        f.source.AutoEdit = autoEdit;
        f.field("nazov").ReadOnly = fieldReadOnly;
        f.model.setReadOnly(modelReadOnly);
        const QModelIndex index = f.model.index(1, f.model.columnOf(QStringLiteral("nazov")));
        // Refusal shows in the flags as well, so a view will not even open an editor.
        QVERIFY(!(f.model.flags(index) & Qt::ItemIsEditable));
        QVERIFY(!f.model.setData(index, QStringLiteral("Iná")));
        // Browse state shows the refused setData never put the dataset into Edit.
        QCOMPARE(f.query.State(), DatasetState::Browse);
        QCOMPARE(index.data().toString(), QStringLiteral("Beta"));
    }

    // Conversion errors and errors thrown by the field's validation both come back as editFailed
    // carrying the exception's message.
    void errorsOfTheDataSetBecomeEditFailed_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << "pocet" << "veľa" << "\"veľa\" nie je platné celé číslo";
        // Parsed as day.month.year in the Slovak format, and February has no 31st.
        QTest::newRow("not a date") << "d_zapis" << "31.2.2024" << "\"31.2.2024\" nie je platný dátum";
        QTest::newRow("refused by OnValidate") << "nazov" << "Zlá" << "Názov nesmie byť Zlá";
    }
    void errorsOfTheDataSetBecomeEditFailed()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        f.query.Open();
        // Set on nazov only, so the other rows of this test are not affected by it.
        f.field("nazov").OnValidate = [](db::Field &fld) {
            if (fld.AsString() == QStringLiteral("Zlá"))
                throw EDatabaseError(QStringLiteral("Názov nesmie byť Zlá"));
        };
        QSignalSpy failed(&f.model, &DatasetModel::editFailed);
        const QModelIndex index = f.model.index(1, f.model.columnOf(field));
        // Read before the attempt; for d_zapis on Beta it is the empty text of a NULL date.
        const QString before = index.data().toString();
        QVERIFY(!f.model.setData(index, text));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), message);
        // The cell keeps its old text, so the failed value was not left in the field buffer.
        QCOMPARE(index.data().toString(), before);
    }

    // The post is refused when setData on another row tries to leave the edited one; the dataset
    // must stay where the edit is.
    void refusedPostKeepsTheDataSetOnTheEditedRow()
    {
        Fixture f;
        f.query.Open();
        f.query.BeforePost = [](Query &) { throw EDatabaseError(QStringLiteral("Chýba názov")); };
        const int nazov = f.model.columnOf(QStringLiteral("nazov"));
        QVERIFY(f.model.setData(f.model.index(0, nazov), QStringLiteral("Zmenená")));
        // Created after the first setData, which only starts the edit and posts nothing, so only
        // the failed post is counted.
        QSignalSpy failed(&f.model, &DatasetModel::editFailed);
        QVERIFY(!f.model.setData(f.model.index(3, nazov), QStringLiteral("Iná")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Chýba názov"));
        // Still on record 1, in Edit, so the user's unposted change is not lost.
        QCOMPARE(f.query.RecNo(), 1);
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.model.index(3, nazov).data().toString(), QStringLiteral("Delta"));
    }

    // Moving the cursor is reported through currentRowChanged, not by rebuilding the model.
    void scrollingIsAMoveNotAReset()
    {
        Fixture f;
        f.query.Open();
        // Created after Open so the open itself is not counted as a reset.
        QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
        QSignalSpy current(&f.model, &DatasetModel::currentRowChanged);
        f.query.setRecNo(3);
        f.query.Prior();
        QCOMPARE(resets.count(), 0);
        // setRecNo(3) reports row 2 and Prior reports row 1: the signal carries the 0-based row,
        // RecNo minus 1.
        QCOMPARE(current.count(), 2);
        QCOMPARE(current.at(0).at(0).toInt(), 2);
        QCOMPARE(current.at(1).at(0).toInt(), 1);
    }

    void changedValueRepaintsTheCurrentRow()
    {
        Fixture f;
        f.query.Open();
        f.query.setRecNo(2);
        // Spied from before Edit, so both entering Edit and the field change are counted.
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        f.query.Edit();
        f.field("pocet").setAsInteger(70);
        QVERIFY(!changed.isEmpty());
        const int pocet = f.model.columnOf(QStringLiteral("pocet"));
        bool covered = false;
        for (const QList<QVariant> &args : changed) {
            const QModelIndex tl = args.at(0).toModelIndex(), br = args.at(1).toModelIndex();
            // Every emission must stay on row 1 (record 2); repainting other rows would show they
            // were wrongly assumed changed.
            QCOMPARE(tl.row(), 1);
            QCOMPARE(br.row(), 1);
            // One emission is enough if its column range covers pocet; other emissions may cover
            // other columns.
            covered = covered || (tl.column() <= pocet && pocet <= br.column());
        }
        QVERIFY(covered);
    }
};

// The generated moc file is included after the class because TestDatasetModel is declared with
// Q_OBJECT in this .cpp file.
KOLVAR_TEST_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
