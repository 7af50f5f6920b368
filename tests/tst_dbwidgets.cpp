// Data-aware widgets: the grid, the bound edit, combo box, text and the masked date edit.
#include "TestMain.h"
#include "TestDatabase.h"

#include "db/DatasetModel.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "widgets/ScriptedDialogService.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

using db::DatasetState;
using db::Query;
using namespace widgets;
using Kind = ScriptedDialogService::CallKind;

namespace {

// Four rows, each with a case the tests lean on. Beta has no date, so date controls show their
// blank mask on row 2. Beta's hotovo is 0, so its check box reads unchecked. Delta's pocet of 9 is
// the only one above 8, so only its row is painted by the cell hook. Dates are stored as julianday
// numbers.
const char *const Schema = R"(
CREATE TABLE Polozka (id INTEGER PRIMARY KEY, nazov VARCHAR(40), pocet INTEGER, d_zapis DATE, hotovo BOOLEAN);
INSERT INTO Polozka VALUES (1, 'Alfa', 3, julianday('2024-01-31'), 1);
INSERT INTO Polozka VALUES (2, 'Beta', 7, NULL, 0);
INSERT INTO Polozka VALUES (3, 'Gama', 1, julianday('2024-02-01'), NULL);
INSERT INTO Polozka VALUES (4, 'Delta', 9, julianday('2024-02-02'), 1);
)";

// An open query over four rows behind a data source, and a scripted dialog service.
struct Data {
    // Members are built in declaration order, so the database exists before the query takes its
    // connection, and the dialog service exists before the scope takes its address. Reordering the
    // fields below would hand the query or the scope an object not yet built. Destruction runs the
    // other way, so scope goes first and db goes last.
    Data() : db(QString::fromUtf8(Schema)), query(db.connection.get(), QStringLiteral("QPolozka")), scope(&dialogs)
    {
        // The statement is set and the source attached before Open, so anything bound to the
        // source sees an open dataset from the start.
        query.setSQLText(QStringLiteral("select * from Polozka order by id"));
        source.setDataSet(&query);
        query.Open();
    }

    // The tests bind by "NAZOV" and "Nazov" and still expect nazov's values, so the name lookup
    // they rely on ignores case. The reference belongs to the query and is only good while the
    // query stays open.
    db::Field &field(const char *name) { return query.FieldByName(QString::fromLatin1(name)); }


    // Declared first, because the query is built from its connection.
    TestDatabase db;
    Query query;
    db::DataSource source;
    // Tests queue answers here with queueMessage before the action that raises a message, then
    // read what was shown from calls(Kind::Message).
    ScriptedDialogService dialogs;
    // Built from the address of dialogs, and declared after it so that it is built after it and
    // destroyed before it.
    DialogServiceScope scope;
};

// The first column binds "NAZOV" and is the only one with false in the fourth slot.
// columnsFitTheirContent treats false there as a filling column and true as a fixed width. Hotovo
// is the boolean column that checkBoxesForBooleanFields clicks.
struct GridFixture : Data {
    GridFixture()
    {
        grid.setDataSource(&source);
        grid.setColumns({{QStringLiteral("Názov"), QStringLiteral("NAZOV"), 100, false},
                         {QStringLiteral("Počet"), QStringLiteral("pocet"), 50, true},
                         {QStringLiteral("Hotovo"), QStringLiteral("hotovo"), 40, true}});
        // Key clicks reach the grid and its editor only once the window is shown and active.
        // ready() waits for that, and every test that types checks it first.
        grid.resize(400, 300);
        grid.show();
        grid.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(&grid); }
    QModelIndex cell(int row, int column) const { return grid.model()->index(row, column); }
    // Returns nullptr while no cell editor exists. A closed editor can linger hidden, which is why
    // the tests check "!editor || !editor->isVisible()" rather than null alone.
    QLineEdit *editor() const { return grid.viewport()->findChild<QLineEdit *>(); }

    DBGrid grid;
};

// A window with a bound control and another control to move the focus to.
template <class Control>
struct ControlFixture : Data {
    // control and other are children of window, so window deletes them and the raw pointers need
    // no cleanup. window is a member of the derived struct, so it and the bound control are
    // destroyed before the Data base's source and query.
    explicit ControlFixture(const char *fieldName)
    {
        auto *layout = new QVBoxLayout(&window);
        control = new Control(&window);
        other = new QLineEdit(&window);
        layout->addWidget(control);
        layout->addWidget(other);
        control->setDataSource(&source);
        control->setDataField(QString::fromLatin1(fieldName));
        window.show();
        window.activateWindow();
    }

    // setFocus has no effect on an inactive window, so the window is awaited first. A false return
    // makes the calling QVERIFY fail instead of typing into nothing.
    bool focusControl()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        control->setFocus();
        return control->hasFocus();
    }

    QWidget window;
    Control *control = nullptr;
    QLineEdit *other = nullptr;
};

}  // namespace

// QtTest runs each private slot as a test function, with initTestCase once before all of them. A
// slot ending in _data supplies the rows that the slot of the same name fetches with QFETCH.
class TestDBWidgets : public QObject {
    Q_OBJECT

private slots:
    // Every expected text below depends on these settings: day-first dates with dots, comma
    // decimals and a no-break space between thousands. dateEditInOtherOrders swaps them briefly
    // and puts them back.
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // The grid

    // A column's display format decides how its dates, times and numbers read.
    void gridColumnDisplayFormat_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        const QString nbsp(QChar(0x00A0));
        // d_zapis holds 5 March 2024 14:07:30. In "d.m.yyyy h:mm" the first m is the month (3),
        // and the mm after h reads as minutes (07). The "/" in "dd/mm/yyyy" prints as the locale's
        // separator ".". Quoted text is copied as it stands.
        QTest::newRow("date and time") << "d_zapis" << "dd.mm.yy hh:nn" << "05.03.24 14:07";
        QTest::newRow("m after an hour is minutes") << "d_zapis" << "d.m.yyyy h:mm" << "5.3.2024 14:07";
        QTest::newRow("separators of the locale") << "d_zapis" << "dd/mm/yyyy hh:nn:ss" << "05.03.2024 14:07:30";
        QTest::newRow("quoted text") << "d_zapis" << "\"dňa\" d.m." << "dňa 5.3.";
        QTest::newRow("empty date stays empty") << "prazdne" << "dd.mm.yy" << "";
        // suma is 1234567.5. With "#,##0.00" it becomes "1 234 567,50", using a no-break space and
        // a comma. With "0.##" the trailing zero is dropped, giving 1234567,5. strata is -12.34: a
        // second section prints "(12,3)" without a sign, and with one section it prints "-12,3 €".
        // drobne is -0.04, which rounds to "0,0" with no minus. nula is 0, so it takes the third
        // section.
        QTest::newRow("thousands and decimals") << "suma" << "#,##0.00" << "1" + nbsp + "234" + nbsp + "567,50";
        QTest::newRow("optional decimals") << "suma" << "0.##" << "1234567,5";
        QTest::newRow("negative section") << "strata" << "0.0;(0.0)" << "(12,3)";
        QTest::newRow("negative without a section") << "strata" << "0.0 €" << "-12,3 €";
        QTest::newRow("rounded to zero has no sign") << "drobne" << "0.0" << "0,0";
        QTest::newRow("zero section") << "nula" << "0.00;-0.00;\"nič\"" << "nič";
        // pocet 7 padded to three digits gives "007". A text field shows its text whatever the
        // format says. An empty format falls back to the field's own text.
        QTest::newRow("integer padded") << "pocet" << "000" << "007";
        QTest::newRow("text ignores the format") << "nazov" << "0.00" << "Alfa";
        QTest::newRow("no format: the field's text") << "suma" << "" << "1234567,5";
    }
    void gridColumnDisplayFormat()
    {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        // A table of its own with one row, so that each kind of value appears once, separate from
        // the fixture's four rows.
        TestDatabase db(QStringLiteral(
            "CREATE TABLE Hodnoty (nazov VARCHAR(10), d_zapis DATETIME, prazdne DATETIME, suma DOUBLE, strata DOUBLE,"
            " drobne DOUBLE, nula DOUBLE, pocet INTEGER);\n"
            "INSERT INTO Hodnoty VALUES ('Alfa', julianday('2024-03-05 14:07:30'), NULL, 1234567.5, -12.34, -0.04, 0, 7);\n"));
        Query q(db.connection.get());
        q.setSQLText(QStringLiteral("select * from Hodnoty"));
        db::DataSource source;
        source.setDataSet(&q);
        q.Open();
        DBGrid grid;
        grid.setDataSource(&source);
        // The sixth member of the column carries the display format. The fifth is left at its
        // default.
        grid.setColumns({{QStringLiteral("Stĺpec"), field, 80, true, {}, format}});
        // Reads the display role straight from the model, without the grid ever being shown.
        QCOMPARE(grid.model()->index(0, 0).data().toString(), shown);
    }


    void gridEditPostsWhenTheRowChanges()
    {
        GridFixture f;
        QVERIFY(f.ready());
        f.grid.setCurrentIndex(f.cell(0, 0));
        // The grid's current cell is row 0 (Alfa). The editor starts with "N" replacing the cell's
        // text, so after "ova" it holds "Nova".
        QTest::keyClicks(&f.grid, QStringLiteral("N"));  // opens the editor with the key
        QLineEdit *editor = f.editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ova"));
        // Down leaves row 0, which posts it. RecNo counts from 1 and the grid row from 0, so RecNo
        // 2 and grid row 1 are the same record, Beta.
        QTest::keyClick(editor, Qt::Key_Down);

        QCOMPARE(f.query.RecNo(), 2);
        QCOMPARE(f.query.State(), DatasetState::Browse);
        QCOMPARE(f.query.ChangeCount(), 1);
        QCOMPARE(f.query.valueAt(0, f.field("nazov").Index()).toString(), QStringLiteral("Nova"));
        QCOMPARE(f.grid.currentIndex().row(), 1);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void typedCellTextGoesInWhenTheRowIsPostedOrLeft_data()
    {
        // 4 is RecordCount, so the test first appends an empty row with Last and Down and then
        // edits that new row.
        QTest::addColumn<int>("row");  // 4: a new row appended with Down
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("oneColumn");  // the row's every cell is the one under the editor
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("state");
        const int insert = int(DatasetState::Insert), browse = int(DatasetState::Browse);
        // Down on row 1 posts and moves to Beta's neighbour: 4 rows, Browse. Down on row 3 posts
        // and appends: 5 rows, Insert. Down on an appended row posts it and appends another: 6
        // rows. Insert posts and inserts: 5 rows. Append posts and adds a row: 5 rows. A plain
        // Post stays at 4 rows.
        QTest::newRow("down on a middle row") << 1 << "down" << false << 4 << browse;
        QTest::newRow("down on the last row") << 3 << "down" << false << 5 << insert;
        QTest::newRow("down on a new row") << 4 << "down" << false << 6 << insert;
        QTest::newRow("insert key") << 1 << "insert" << false << 5 << insert;
        QTest::newRow("Append by a command") << 1 << "append" << false << 5 << insert;
        QTest::newRow("Post by a command") << 1 << "post" << false << 4 << browse;
        QTest::newRow("one column, Post by a command") << 1 << "post" << true << 4 << browse;
    }
    void refusedCellTextStopsAPost()
    {
        GridFixture f;
        QVERIFY(f.ready());
        // The editor opens with "x" and then gets "1", so it holds "x1", which a whole-number
        // field cannot take.
        f.grid.setCurrentIndex(f.cell(0, 1));  // "Počet", a whole number
        QTest::keyClicks(&f.grid, QStringLiteral("x"));
        QPointer<QLineEdit> editor = f.editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("1"));
        // A command posts while the editor holds text the field refuses: the post stops.
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.query.Post());
        // The row stays open in Edit and nothing is counted as changed, so the failed post leaves
        // the dataset where the typing put it.
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.query.ChangeCount(), 0);
    }

    void typedCellTextGoesInWhenTheRowIsPostedOrLeft()
    {
        QFETCH(int, row);
        QFETCH(QString, action);
        QFETCH(bool, oneColumn);
        QFETCH(int, rows);
        QFETCH(int, state);
        GridFixture f;
        // With a single column, the cell under the editor is the whole row. This checks that the
        // text goes in even when no other cell of the row is ever touched.
        if (oneColumn)
            f.grid.setColumns({{QStringLiteral("Názov"), QStringLiteral("nazov"), 100, false}});
        QVERIFY(f.ready());
        const int id = f.field("id").Index(), nazov = f.field("nazov").Index();
        // The appended row is only there if Down is pressed from the last record. Afterwards row 4
        // exists in both the dataset and the grid.
        if (row == f.query.RecordCount()) {
            f.query.Last();
            QTest::keyClick(&f.grid, Qt::Key_Down);
        }
        // The id is read before the action, because Insert puts a row ahead of the edited one and
        // shifts its position. The check below finds the row by id, not by index. For a new row it
        // is whatever that row holds.
        const QVariant editedId = f.query.valueAt(row, id);
        f.grid.setCurrentIndex(f.cell(row, 0));
        QTest::keyClicks(&f.grid, QStringLiteral("Z"));
        QPointer<QLineEdit> editor = f.editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ulu"));
        // Read after the typing and before the action, to show that the first keystroke already
        // opened the row and that it was the edited one.
        const DatasetState stateWhileTyping = f.query.State();
        const int rowWhileTyping = f.query.currentRow();

        if (action == QLatin1String("down"))
            QTest::keyClick(editor, Qt::Key_Down);
        else if (action == QLatin1String("insert"))
            QTest::keyClick(editor, Qt::Key_Insert);
        else if (action == QLatin1String("append"))
            f.query.Append();
        else
            f.query.Post();

        // Collects the id of every row whose nazov is "Zulu". Exactly one, the edited one, must
        // appear. That rules out the text landing in the row added by Down, Insert or Append, or
        // being written twice.
        QList<QVariant> zulu;
        for (int r = 0; r < f.query.RecordCount(); ++r) {
            if (f.query.valueAt(r, nazov).toString() == QStringLiteral("Zulu"))
                zulu << f.query.valueAt(r, id);
        }
        QCOMPARE(zulu, QList<QVariant>{editedId});
        QCOMPARE(f.query.ChangeCount(), 1);
        QCOMPARE(f.query.RecordCount(), rows);
        QCOMPARE(int(f.query.State()), state);
        // Closed, so it cannot write the text a second time later.
        QVERIFY(!editor || !editor->isVisible());
        // The first change opened the row, as typing into a bound edit does (a new row is open already).
        QCOMPARE(stateWhileTyping, row < 4 ? DatasetState::Edit : DatasetState::Insert);
        QCOMPARE(rowWhileTyping, row);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void cellOfARowThatRefusesToEditGoesBack()
    {
        GridFixture f;
        QVERIFY(f.ready());
        // Any attempt to open a row now throws, so the keystroke's Edit fails with this text.
        f.query.BeforeEdit = [](Query &) { throw EDatabaseError(QStringLiteral("Záznam je uzavretý")); };
        f.grid.setCurrentIndex(f.cell(1, 0));
        // Queued before the keystroke, because the error message is shown while keyClicks runs.
        f.dialogs.queueMessage(MsgResult::Ok);
        QTest::keyClicks(&f.grid, QStringLiteral("Z"));

        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("Záznam je uzavretý"));
        QPointer<QLineEdit> editor = f.editor();
        // The refused keystroke must not leave an editor open. Otherwise moving away later would
        // write its text into Beta.
        QVERIFY(!editor || !editor->isVisible());
        QCOMPARE(f.query.State(), DatasetState::Browse);
        // Leaving the row is what would write a pending editor's text. Beta unchanged and a
        // ChangeCount of 0 show nothing was held back.
        f.grid.setCurrentIndex(f.cell(2, 0));
        QCOMPARE(f.query.valueAt(1, f.field("nazov").Index()).toString(), QStringLiteral("Beta"));
        QCOMPARE(f.query.ChangeCount(), 0);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void pickListColumnWritesTheChoiceOrTheTypedText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("picks");
        // Row 1 is Beta, with pocet 7. "opened and left unchanged" types nothing and picks
        // nothing, so 7 stays and ChangeCount stays 0. A blank item is stored as one space,
        // without trimming. A typed prefix of POŠTOU is stored as "PO", not completed.
        QTest::addColumn<int>("choose");  // the item picked in the list; -1: typed instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byPost");  // a command posts the row; otherwise the grid leaves it
        QTest::addColumn<QString>("stored");
        const QStringList digits{"0", "1", "2"};
        QTest::newRow("item picked, posted") << "pocet" << digits << 2 << "" << true << "2";
        QTest::newRow("value not in the list, row left") << "pocet" << digits << -1 << "5" << false << "5";
        QTest::newRow("blank item picked, row left") << "nazov" << QStringList{" ", "A"} << 0 << "" << false << " ";
        QTest::newRow("prefix of an item typed, posted")
            << "nazov" << QStringList{"POŠTOU", "OSOBNE"} << -1 << "PO" << true << "PO";
        QTest::newRow("opened and left unchanged") << "pocet" << digits << -1 << "" << false << "7";
    }
    void pickListColumnWritesTheChoiceOrTheTypedText()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, picks);
        QFETCH(int, choose);
        QFETCH(QString, typed);
        QFETCH(bool, byPost);
        QFETCH(QString, stored);
        GridFixture f;
        DBGridColumn name{QStringLiteral("Názov"), QStringLiteral("nazov"), 100, false};
        DBGridColumn count{QStringLiteral("Počet"), QStringLiteral("pocet"), 50, true};
        (field == QLatin1String("nazov") ? name : count).pickList = picks;
        f.grid.setColumns({name, count});
        QVERIFY(f.ready());
        const int column = field == QLatin1String("nazov") ? 0 : 1;
        f.grid.setCurrentIndex(f.cell(1, column));
        // F2 opens the editor without typing, so the row is not yet opened for editing; see the
        // state check below.
        QTest::keyClick(&f.grid, Qt::Key_F2);
        auto *combo = f.grid.viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->count(), picks.size());
        const bool changed = choose >= 0 || !typed.isEmpty();
        if (choose >= 0) {
            combo->showPopup();
            QAbstractItemView *list = combo->view();
            QTRY_VERIFY(list->isVisible());
            // Clicks the centre of the item's rectangle in the popup list. QTRY waits for the
            // popup to show and then to close, since both happen through the event loop.
            const QRect item = list->visualRect(list->model()->index(choose, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            QTRY_VERIFY(!list->isVisible());
        } else {
            QTest::keyClicks(combo, typed);
        }
        // Only a pick or typed text opens the row. Merely opening the combo editor leaves it in
        // Browse.
        QCOMPARE(f.query.State(), changed ? DatasetState::Edit : DatasetState::Browse);

        if (byPost)
            f.query.Post();
        else
            f.grid.setCurrentIndex(f.cell(2, column));
        QCOMPARE(f.query.State(), DatasetState::Browse);
        QCOMPARE(f.query.valueAt(1, f.field(qPrintable(field)).Index()).toString(), stored);
        QCOMPARE(f.query.ChangeCount(), changed ? 1 : 0);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void gridShowsARefusedPostAndStaysOnTheRow()
    {
        GridFixture f;
        QVERIFY(f.ready());
        // Every post now throws, so the Down key's post is refused.
        f.query.BeforePost = [](Query &) { throw EDatabaseError(QStringLiteral("Chýba údaj")); };
        f.grid.setCurrentIndex(f.cell(0, 1));
        QTest::keyClicks(&f.grid, QStringLiteral("4"));
        QVERIFY(f.editor());
        f.dialogs.queueMessage(MsgResult::Ok);
        // The editor is looked up again because Down is sent to the live editor. The message is
        // queued first since it is shown during the key click.
        QTest::keyClick(f.editor(), Qt::Key_Down);

        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Kolvar"));
        QCOMPARE(messages[0].text, QStringLiteral("Chýba údaj"));
        QCOMPARE(messages[0].icon, MsgIcon::Error);
        // RecNo 1 and grid row 0 are still Alfa, still in Edit. The typed 4 reached the field
        // before the post was tried, and it is kept rather than lost.
        QCOMPARE(f.query.RecNo(), 1);
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.field("pocet").AsInteger(), qlonglong(4));
        QCOMPARE(f.grid.currentIndex().row(), 0);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void gridEditErrorsGoToTheErrorBox_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Two routes to one error box. Column 1 is pocet, where "x1" fails the conversion to a
        // whole number. Column 0 is nazov, where OnValidate, installed below, throws for "Zla".
        QTest::newRow("not a number") << 1 << "x1" << "\"x1\" nie je platné celé číslo";
        QTest::newRow("refused by OnValidate") << 0 << "Zla" << "Názov nesmie byť Zla";
    }
    void gridEditErrorsGoToTheErrorBox()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        GridFixture f;
        QVERIFY(f.ready());
        f.field("nazov").OnValidate = [](db::Field &fld) {
            if (fld.AsString() == QStringLiteral("Zla"))
                throw EDatabaseError(QStringLiteral("Názov nesmie byť Zla"));
        };
        f.grid.setCurrentIndex(f.cell(1, column));
        // The cell's text before editing: Beta's value in the chosen column. The refused commit
        // must leave it as it was.
        const QString before = f.cell(1, column).data().toString();
        // The first character opens the editor from the grid; the rest go into the editor itself.
        QTest::keyClicks(&f.grid, typed.left(1));
        QVERIFY(f.editor());
        QTest::keyClicks(f.editor(), typed.mid(1));
        f.dialogs.queueMessage(MsgResult::Ok);
        QTest::keyClick(f.editor(), Qt::Key_Return);  // the view commits it from the event loop
        // QTRY_COMPARE keeps spinning the event loop until the deferred commit has raised its
        // message.
        QTRY_COMPARE(f.dialogs.calls(Kind::Message).size(), 1);

        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Kolvar"));
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].icon, MsgIcon::Error);
        QCOMPARE(f.cell(1, column).data().toString(), before);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void ctrlDeleteAsksFirst_data()
    {
        // An answer of -1 means no question is expected, so nothing is queued. An unexpected
        // question would then find no answer waiting.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("allowDelete");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes deletes") << int(MsgResult::Yes) << false << true << true << true;
        QTest::newRow("no keeps") << int(MsgResult::No) << false << true << true << false;
        QTest::newRow("read-only grid") << -1 << true << true << false << false;
        QTest::newRow("deleting off") << -1 << false << false << false << false;
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, readOnly);
        QFETCH(bool, allowDelete);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        GridFixture f;
        f.grid.setReadOnly(readOnly);
        f.grid.setAllowDelete(allowDelete);
        if (answer >= 0)
            f.dialogs.queueMessage(MsgResult(answer));
        // RecNo 2 is Beta at grid row 1. After a delete, Gama moves up into row 1, so the grid row
        // is 1 in every case and only the name shows what happened.
        f.query.setRecNo(2);
        // The grid must not move the dataset while the row is being taken out.
        bool deleting = false, movedWhileDeleting = false;
        // deleting is true from BeforeDelete until AfterDelete. An AfterScroll inside that window
        // marks a move, and the flag stays set once raised.
        f.query.BeforeDelete = [&](Query &) { deleting = true; };
        f.query.AfterDelete = [&](Query &) { deleting = false; };
        f.query.AfterScroll = [&](Query &) { movedWhileDeleting = movedWhileDeleting || deleting; };
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(!movedWhileDeleting);

        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(messages[0].text, QStringLiteral("Zmazať záznam?"));
            QCOMPARE(messages[0].icon, MsgIcon::Question);
            QCOMPARE(messages[0].buttons, MsgButtons::YesNo);
        }
        QCOMPARE(f.query.RecordCount(), deleted ? 3 : 4);
        QCOMPARE(f.query.ChangeCount(), deleted ? 1 : 0);
        QCOMPARE(f.field("nazov").AsString(), deleted ? QStringLiteral("Gama") : QStringLiteral("Beta"));
        QCOMPARE(f.grid.currentIndex().row(), 1);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void ctrlDeleteHookTakesOver_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("fails");
        // In none of these rows does the record count change from 4, so the grid's own deletion
        // never runs while a hook is set. No question is asked either, since the messages count 0
        // unless the hook fails. A read-only grid does not run the hook at all.
        QTest::newRow("runs instead of the grid's deletion") << false << false;
        QTest::newRow("its error goes to the error box") << false << true;
        QTest::newRow("not on a read-only grid") << true << false;
    }
    void ctrlDeleteHookTakesOver()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, fails);
        GridFixture f;
        f.grid.setReadOnly(readOnly);
        int runs = 0;
        f.grid.setDeleteHook([&] {
            ++runs;
            if (fails)
                throw EDatabaseError(QStringLiteral("Nedá sa"));
        });
        // Only a failing hook produces a message, so only that row queues an answer.
        if (fails)
            f.dialogs.queueMessage(MsgResult::Ok);
        f.query.setRecNo(2);
        QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(runs, readOnly ? 0 : 1);
        QCOMPARE(f.query.RecordCount(), 4);
        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), fails ? 1 : 0);
        if (fails)
            QCOMPARE(messages[0].text, QStringLiteral("Nedá sa"));
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void keysThatAddAndDropRows_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("allowInsert");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("currentRow");
        const int insert = int(DatasetState::Insert), browse = int(DatasetState::Browse);
        // Each row starts on the last record (grid row 3). A second Down on an untouched new row
        // adds nothing. Contrast this with typed text, where Down posts and appends again. Up or
        // Esc drops the untouched row and returns to 3. Insert puts the new row at index 3 and
        // pushes Delta to 4.
        QTest::newRow("down on the last row appends") << QList<int>{Qt::Key_Down} << true << 5 << insert << 4;
        QTest::newRow("down again keeps one new row") << QList<int>{Qt::Key_Down, Qt::Key_Down} << true << 5 << insert << 4;
        QTest::newRow("up drops the untouched new row") << QList<int>{Qt::Key_Down, Qt::Key_Up} << true << 4 << browse << 3;
        QTest::newRow("esc cancels the new row") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << true << 4 << browse << 3;
        QTest::newRow("insert goes before the current row") << QList<int>{Qt::Key_Insert} << true << 5 << insert << 3;
        // With inserting off, neither Down nor Insert adds a row, and the dataset stays on Delta
        // in Browse.
        QTest::newRow("appending not allowed") << QList<int>{Qt::Key_Down, Qt::Key_Insert} << false << 4 << browse << 3;
    }
    void keysThatAddAndDropRows()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, allowInsert);
        QFETCH(int, rows);
        QFETCH(int, state);
        QFETCH(int, currentRow);
        GridFixture f;
        QVERIFY(f.ready());
        f.grid.setAllowInsert(allowInsert);
        f.query.Last();
        for (int key : keys)
            QTest::keyClick(&f.grid, Qt::Key(key));
        QCOMPARE(f.query.RecordCount(), rows);
        QCOMPARE(int(f.query.State()), state);
        QCOMPARE(f.query.currentRow(), currentRow);
        // The grid's current row and the model's row count must match the dataset after every
        // sequence, not just the record count.
        QCOMPARE(f.grid.currentIndex().row(), currentRow);
        QCOMPARE(f.grid.model()->rowCount(), rows);
    }

    void escCancelsTheRowsEdit()
    {
        GridFixture f;
        f.query.setRecNo(2);
        // The edit is made through the field, not the grid, so Esc on the grid must cancel a row
        // opened from anywhere.
        f.query.Edit();
        f.field("nazov").setAsString(QStringLiteral("Iná"));
        QTest::keyClick(&f.grid, Qt::Key_Escape);
        QCOMPARE(f.query.State(), DatasetState::Browse);
        // The cell reads the restored value straight away, so cancelling refreshes the grid.
        QCOMPARE(f.cell(1, 0).data().toString(), QStringLiteral("Beta"));
    }

    void gridAndDataSetFollowEachOther()
    {
        GridFixture f;
        QVERIFY(f.ready());
        f.query.setRecNo(3);
        // Moving the dataset moves the grid (RecNo 3 is grid row 2), and picking a cell moves the
        // dataset (grid row 0 is RecNo 1).
        QCOMPARE(f.grid.currentIndex().row(), 2);
        f.grid.setCurrentIndex(f.cell(0, 1));
        QCOMPARE(f.query.RecNo(), 1);

        QSignalSpy doubleClicked(&f.grid, &DBGrid::rowDoubleClicked);
        const QPoint at = f.grid.visualRect(f.cell(3, 0)).center();
        // The single click moves to grid row 3 (Delta). The double click's signal then carries
        // that 0-based row, while RecNo reads 4.
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(doubleClicked.at(0).at(0).toInt(), 3);
        QCOMPARE(f.query.RecNo(), 4);
        // A double click does not start editing: it belongs to the window (open the record).
        QCOMPARE(f.query.State(), DatasetState::Browse);
        QVERIFY(!f.editor());
    }

    // Every column is as wide as its title and its usual text need (a date always whole), a
    // fixed one never below its width; the widest filling column takes what is left, and on a
    // narrow grid the filling columns give way first.
    void columnsFitTheirContent_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 731;
        QTest::newRow("enough") << 600;
        QTest::newRow("too narrow") << 160;
    }
    void columnsFitTheirContent()
    {
        QFETCH(int, width);
        GridFixture f;
        f.query.Close();
        // Reopened with popis, which is nazov plus a long suffix, so it is wider than nazov in
        // every row. The widths of 20 given to the text columns are below their content, so their
        // content decides their size.
        f.query.setSQLText(QStringLiteral("select id, nazov, nazov || ' a ďalšie slová popisu' as popis, pocet, d_zapis from Polozka"));
        f.query.Open();
        f.grid.setColumns({{QStringLiteral("#"), QStringLiteral("id"), 30, true},
                           {QStringLiteral("Názov"), QStringLiteral("nazov"), 20, false},
                           {QStringLiteral("Popis"), QStringLiteral("popis"), 20, false},
                           {QStringLiteral("Počet kusov"), QStringLiteral("pocet"), 20, true},
                           {QStringLiteral("Dátum"), QStringLiteral("d_zapis"), 20, true}});
        f.grid.resize(width, 200);
        // Lets the resize and the column layout it triggers run before the widths are measured.
        QCoreApplication::processEvents();
        const QHeaderView *header = f.grid.horizontalHeader();
        const QFontMetrics cells(f.grid.font());
        auto widest = [&](int column) {
            int w = 0;
            for (int row = 0; row < f.grid.model()->rowCount(); ++row)
                w = std::max(w, cells.horizontalAdvance(f.cell(row, column).data().toString()));
            return w;
        };
        // Formats the date the test treats as widest through the model, so it is measured in the
        // same text that column 4 shows.
        const QString widestDate = f.grid.datasetModel()->displayTextOf(4, QDateTime(QDate(2028, 12, 28), QTime()));
        QVERIFY(header->sectionSize(0) >= 30);
        QVERIFY(header->sectionSize(3) > header->fontMetrics().horizontalAdvance(QStringLiteral("Počet kusov")));
        QVERIFY2(header->sectionSize(4) > cells.horizontalAdvance(widestDate), qPrintable(widestDate));
        // The viewport is the room the columns share, excluding the frame and any scroll bar.
        const int available = f.grid.viewport()->width();
        int others = 0;
        for (int c : {0, 1, 3, 4})
            others += header->sectionSize(c);
        if (width >= 600) {
            // Both texts whole; the wider one took the rest.
            QVERIFY(header->sectionSize(1) > widest(1));
            QVERIFY(header->sectionSize(2) > widest(2));
            // nazov gets its text plus some padding but not the spare room. That goes to popis,
            // the wider filling column, and fills the header exactly: popis equals the viewport
            // width minus the other four columns.
            QVERIFY(header->sectionSize(1) < 2 * widest(1) + 30);
            QCOMPARE(header->length(), available);
            QCOMPARE(header->sectionSize(2), available - others);
        } else {
            // The dates and numbers stay whole; the grid scrolls.
            QVERIFY(header->length() > available);
            QVERIFY(header->sectionSize(2) < widest(2));
        }
        // Reopening the dataset resets the header; the widths come back.
        const int dateWidth = header->sectionSize(4);
        f.query.Close();
        f.query.Open();
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(4), dateWidth);
    }

    // A click on a column title sorts the rows through the dataset's statement (again: the other
    // way round), marks the column and stays on the same row; the statement's text is untouched.
    void headerClickSortsThroughTheStatement()
    {
        GridFixture f;
        QVERIFY(f.ready());
        f.query.Close();
        f.query.setSQLText(QStringLiteral("select * from Polozka where pocet>0"));
        // The rows start in id order, as the first check shows. Locate then makes Gama current, to
        // see that sorting keeps the dataset on it.
        f.query.DefaultOrder = QStringLiteral("id");
        f.query.Open();
        f.grid.setSortable(true);
        auto names = [&] {
            QStringList out;
            for (int row = 0; row < f.grid.model()->rowCount(); ++row)
                out << f.cell(row, 0).data().toString();
            return out;
        };
        QCOMPARE(names(), (QStringList{"Alfa", "Beta", "Gama", "Delta"}));
        QVERIFY(f.query.Locate(QStringLiteral("nazov"), {QStringLiteral("Gama")}));
        QHeaderView *header = f.grid.horizontalHeader();
        auto click = [&](int column) {
            // Presses 4 pixels into the section and 4 pixels down, well inside the title of the
            // given column.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 4, 4));
        };
        click(0);
        // Ascending by nazov moves Gama to the end, and the current row follows it to grid row 3.
        // A second click reverses the order. Sorting by pocet gives 1, 3, 7, 9, which is Gama,
        // Alfa, Beta, Delta.
        QCOMPARE(names(), (QStringList{"Alfa", "Beta", "Delta", "Gama"}));
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Gama"));
        QCOMPARE(f.grid.currentIndex().row(), 3);
        click(0);
        QCOMPARE(names(), (QStringList{"Gama", "Delta", "Beta", "Alfa"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        click(1);
        QCOMPARE(names(), (QStringList{"Gama", "Alfa", "Beta", "Delta"}));
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(f.query.SQLText(), QStringLiteral("select * from Polozka where pocet>0"));
        QVERIFY(f.dialogs.scriptProblems().isEmpty());
    }

    void cellHookAndAlternateRowColour()
    {
        GridFixture f;
        QVERIFY(f.ready());
        const QColor alternate(0xF0, 0xF0, 0xF0);
        f.grid.setAlternateRowColor(alternate);
        int recNoSeen = 0;
        // The hook is called with the painted row index and reads that row's pocet by index, so it
        // never moves the dataset. recNoSeen keeps the RecNo from its last call.
        f.grid.setDrawCellHook([&](int row, const db::Field *, Query &q, CellStyle &style) {
            recNoSeen = q.RecNo();
            if (q.valueAt(row, q.FieldByName(QStringLiteral("pocet")).Index()).toInt() > 8 && !style.selected)
                style.background = Qt::red;
        });
        // Grabbing the viewport paints every visible row, which runs the hook for each one.
        const QImage image = f.grid.viewport()->grab().toImage();
        auto background = [&](int row) {
            const QRect r = f.grid.visualRect(f.cell(row, 0));
            // Samples 2 pixels inside the cell's corner, away from grid lines and the focus frame.
            // Row 0 is the current, selected row and is never sampled.
            return QColor(image.pixel(r.topLeft() + QPoint(2, 2)));
        };
        QCOMPARE(background(1), alternate);                               // Beta, second row
        QCOMPARE(background(2), f.grid.palette().color(QPalette::Base));  // Gama
        // Row 3 would take the alternate colour, but the hook's red wins over it.
        QCOMPARE(background(3), QColor(Qt::red));                         // Delta, 9 pieces
        QCOMPARE(recNoSeen, 1);  // drawing reads rows without moving the dataset
    }

    void checkBoxesForBooleanFields()
    {
        GridFixture f;
        QVERIFY(f.ready());
        const QModelIndex hotovo = f.cell(1, 2);
        QCOMPARE(hotovo.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        const QRect cell = f.grid.visualRect(hotovo);
        // The box sits at the left of the cell.
        const int box = f.grid.style()->pixelMetric(QStyle::PM_IndicatorWidth);
        // The press lands at the middle of a box that starts 3 pixels in from the cell's left
        // edge. It moves the dataset to Beta (RecNo 2) and toggles hotovo from false to true.
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3 + box / 2, cell.center().y()));
        QCOMPARE(f.query.RecNo(), 2);
        QCOMPARE(f.field("hotovo").Value(), QVariant(true));
        // The toggle opens the row in Edit without posting it.
        QCOMPARE(f.query.State(), DatasetState::Edit);
    }

    // Bound controls

    void boundEditWritesWhenLeft_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("focus moves on") << "focus";
        QTest::newRow("enter") << "enter";
        QTest::newRow("updateRecord") << "update";
    }
    void boundEditWritesWhenLeft()
    {
        QFETCH(QString, how);
        // Bound by "NAZOV" in capitals. The text read back is still nazov's Alfa.
        ControlFixture<DBEdit> f("NAZOV");
        QVERIFY(f.focusControl());
        QCOMPARE(f.control->text(), QStringLiteral("Alfa"));
        f.control->selectAll();
        QTest::keyClicks(f.control, QStringLiteral("Omega"));
        // The first keystroke opened the row; the field waits until the edit is left.
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Alfa"));
        if (how == QLatin1String("focus"))
            f.other->setFocus();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(f.control, Qt::Key_Return);
        else
            QVERIFY(f.control->updateRecord());
        // Each of the three ways to leave writes the same text into the field, which until then
        // still held Alfa.
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Omega"));
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void typedTextGoesInWhenTheRowIsPostedElsewhere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a dialog posts") << "post";
        QTest::newRow("the row is left") << "move";
    }
    void typedTextGoesInWhenTheRowIsPostedElsewhere()
    {
        QFETCH(QString, how);
        ControlFixture<DBEdit> f("nazov");
        QVERIFY(f.focusControl());
        f.control->selectAll();
        QTest::keyClicks(f.control, QStringLiteral("Omega"));
        // The focus never left the edit: the post itself must take the typed text.
        if (how == QLatin1String("post")) {
            // The post is made on the dataset while the edit keeps the focus. It must still
            // collect the text, or Omega would be lost.
            f.query.Post();
        } else {
            // Next leaves row 1, which posts it; Prior comes back to read the stored value.
            f.query.Next();
            f.query.Prior();
        }
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Omega"));
        QCOMPARE(f.control->text(), QStringLiteral("Omega"));
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void aRefusedTypedTextStopsThePost()
    {
        ControlFixture<DBEdit> f("pocet");
        QVERIFY(f.focusControl());
        f.control->selectAll();
        // "tri" cannot become a whole number, so Post throws. The row stays in Edit and the edit
        // keeps the text, so it can be corrected.
        QTest::keyClicks(f.control, QStringLiteral("tri"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.query.Post());
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.control->text(), QStringLiteral("tri"));
    }

    void boundEditShowsARefusedValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("OnValidate refuses") << "nazov" << "Zla" << "Názov nesmie byť Zla" << "Alfa";
        QTest::newRow("not a number") << "pocet" << "tri" << "\"tri\" nie je platné celé číslo" << "3";
    }
    void boundEditShowsARefusedValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ControlFixture<DBEdit> f(qPrintable(field));
        // Installed on nazov in both rows. It only fires for the nazov row, since pocet's refusal
        // comes from the number conversion instead.
        f.field("nazov").OnValidate = [](db::Field &fld) {
            if (fld.AsString() == QStringLiteral("Zla"))
                throw EDatabaseError(QStringLiteral("Názov nesmie byť Zla"));
        };
        QVERIFY(f.focusControl());
        f.control->selectAll();
        QTest::keyClicks(f.control, typed);
        f.dialogs.queueMessage(MsgResult::Ok);
        // The value is checked when the focus leaves, so the answer is queued before it.
        f.other->setFocus();

        const auto messages = f.dialogs.calls(Kind::Message);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Kolvar"));
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].icon, MsgIcon::Error);
        // After the refusal, the edit and the field both show the stored value, and the edit holds
        // no pending change.
        QCOMPARE(f.control->text(), shown);
        QCOMPARE(f.query.FieldByName(field).AsString(), shown);
        QVERIFY(!f.control->isFieldModified());
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void typingRefusedWhenTheRowCannotBeEdited_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<bool>("fieldReadOnly");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("shown");
        // Without AutoEdit, a keystroke may not open the row. A read-only field refuses any
        // change. A closed dataset has nothing to edit. Each of these refuses both the letters and
        // the Backspace after them, so the text stays as it was shown: Alfa, or empty when the
        // dataset is closed.
        QTest::newRow("data source without AutoEdit") << false << false << false << "Alfa";
        QTest::newRow("read-only field") << true << true << false << "Alfa";
        QTest::newRow("closed dataset") << true << false << true << "";
    }
    void typingRefusedWhenTheRowCannotBeEdited()
    {
        QFETCH(bool, autoEdit);
        QFETCH(bool, fieldReadOnly);
        QFETCH(bool, closed);
        QFETCH(QString, shown);
        ControlFixture<DBEdit> f("nazov");
        f.source.AutoEdit = autoEdit;
        f.field("nazov").ReadOnly = fieldReadOnly;
        if (closed)
            f.query.Close();
        QVERIFY(f.focusControl());
        QTest::keyClicks(f.control, QStringLiteral("xy"));
        QTest::keyClick(f.control, Qt::Key_Backspace);
        QCOMPARE(f.control->text(), shown);
        // The state stays Browse, or Inactive when closed. Refused keys must not open the row on
        // the way.
        QCOMPARE(f.query.State(), closed ? DatasetState::Inactive : DatasetState::Browse);
        f.other->setFocus();
        if (!closed)
            QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Alfa"));
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void escBringsTheFieldBack()
    {
        ControlFixture<DBEdit> f("nazov");
        QVERIFY(f.focusControl());
        // No selectAll, so "xyz" is added to Alfa. The first key opens the row. Esc puts the
        // field's text back, and leaving then writes nothing.
        QTest::keyClicks(f.control, QStringLiteral("xyz"));
        QTest::keyClick(f.control, Qt::Key_Escape);
        QCOMPARE(f.control->text(), QStringLiteral("Alfa"));
        f.other->setFocus();
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Alfa"));
    }

    void controlsShowTheCurrentRow()
    {
        Data d;
        DBEdit edit;
        DBText text;
        DBComboBox combo;
        DBDateEdit date;
        // DropDownList with only Alfa and Gama, so Beta, which is not among the items, shows as
        // empty text with index -1.
        combo.setComboStyle(DBComboBox::ComboStyle::DropDownList);
        combo.setItems({QStringLiteral("Alfa"), QStringLiteral("Gama")});
        edit.setDataSource(&d.source);
        edit.setDataField(QStringLiteral("pocet"));
        text.setDataSource(&d.source);
        text.setDataField(QStringLiteral("Nazov"));
        combo.setDataSource(&d.source);
        combo.setDataField(QStringLiteral("nazov"));
        date.setDataSource(&d.source);
        date.setDataField(QStringLiteral("d_zapis"));
        // Unparented and never shown. The controls follow the dataset purely through the source,
        // with no window or focus.
        auto shown = [&] { return QStringList{edit.text(), text.text(), combo.currentText(), date.editText()}; };

        QCOMPARE(shown(), (QStringList{"3", "Alfa", "Alfa", "31.01.2024"}));
        d.query.Next();  // Beta is not among the items; the date is empty
        // Beta has no date, so the date edit shows its blank mask, with the year's "20" already in
        // place.
        QCOMPARE(shown(), (QStringList{"7", "Beta", "", "  .  .20  "}));
        QCOMPARE(combo.currentIndex(), -1);
        d.query.Next();
        QCOMPARE(shown(), (QStringList{"1", "Gama", "Gama", "01.02.2024"}));
        d.query.Close();
        // Closing empties every control. Reopening returns to row 1 and its values.
        QCOMPARE(shown(), (QStringList{"", "", "", "  .  .20  "}));
        d.query.Open();
        QCOMPARE(shown(), (QStringList{"3", "Alfa", "Alfa", "31.01.2024"}));
    }

    void upperCaseInput_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::newRow("edit") << false;
        QTest::newRow("combo box") << true;
    }
    void upperCaseInput()
    {
        QFETCH(bool, combo);
        Data d;
        DBEdit edit;
        DBComboBox box;
        // Both controls are bound, but only the chosen one gets the keys. The other stays as the
        // dataset shows it.
        QWidget *control = combo ? static_cast<QWidget *>(&box) : &edit;
        edit.setCharCase(CharCase::Upper);
        box.setCharCase(CharCase::Upper);
        edit.setDataSource(&d.source);
        box.setDataSource(&d.source);
        edit.setDataField(QStringLiteral("nazov"));
        box.setDataField(QStringLiteral("nazov"));
        QLineEdit *line = combo ? box.lineEdit() : &edit;
        line->selectAll();
        QTest::keyClicks(control, QStringLiteral("ab-1"));
        // Letters become capitals and other characters pass unchanged. The converted text is what
        // reaches the field.
        QCOMPARE(line->text(), QStringLiteral("AB-1"));
        QVERIFY(combo ? box.updateRecord() : edit.updateRecord());
        QCOMPARE(d.field("nazov").AsString(), QStringLiteral("AB-1"));
    }

    // An edit bound to a text column takes no more characters than the column holds
    // (nazov is VARCHAR(40)); one bound to a number takes any.
    void boundTextFitsItsColumn_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kept");
        // 45 sevens are typed. nazov keeps 40 in both controls. pocet has no length limit, so all
        // 45 stay.
        QTest::newRow("edit") << false << "nazov" << 40;
        QTest::newRow("combo box") << true << "nazov" << 40;
        QTest::newRow("edit of a number") << false << "pocet" << 45;
    }
    void boundTextFitsItsColumn()
    {
        QFETCH(bool, combo);
        QFETCH(QString, field);
        QFETCH(int, kept);
        Data d;
        DBEdit edit;
        DBComboBox box;
        edit.setDataSource(&d.source);
        box.setDataSource(&d.source);
        edit.setDataField(field);
        box.setDataField(field);
        QLineEdit *line = combo ? box.lineEdit() : &edit;
        line->selectAll();
        QTest::keyClicks(combo ? static_cast<QWidget *>(&box) : &edit, QString(45, QLatin1Char('7')));
        QCOMPARE(line->text().size(), kept);
    }

    void comboItemsSortedOrInGivenOrder_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QStringList>("items");
        // Sorted order ignores case: alfa before Beta, delta before Gama. In the given order,
        // Omega goes to 0 through insertItem and the rest keep the order in which they were added.
        QTest::newRow("sorted") << true << QStringList{"alfa", "Beta", "delta", "Gama", "Omega"};
        QTest::newRow("in given order") << false << QStringList{"Omega", "Gama", "alfa", "delta", "Beta"};
    }
    void comboItemsSortedOrInGivenOrder()
    {
        QFETCH(bool, sorted);
        QFETCH(QStringList, items);
        DBComboBox combo;
        combo.setSorted(sorted);
        // Set before any item exists. Although "delta" starts with it, adding items must leave
        // "del" as typed.
        combo.setEditText(QStringLiteral("del"));
        combo.addItems({QStringLiteral("Gama"), QStringLiteral("alfa"), QStringLiteral("delta")});
        combo.addItem(QStringLiteral("Beta"));
        combo.insertItem(0, QStringLiteral("Omega"));
        QCOMPARE(combo.items(), items);
        QCOMPARE(combo.currentText(), QStringLiteral("del"));  // the typed text stays
    }

    void onDropDownFillsTheItemsBeforeThePopup()
    {
        ControlFixture<DBComboBox> f("nazov");
        // A single item, so Down has exactly one item to pick.
        f.control->setItems({QStringLiteral("Beta")});  // left from an earlier drop-down
        QVERIFY(f.focusControl());
        QStringList seen;
        int itemsWhenCalled = -1;
        f.control->OnDropDown = [&](DBComboBox &c) {
            seen << c.currentText();
            itemsWhenCalled = c.count();
            c.clear();  // the plain QComboBox calls, as a handler writes them
            c.addItems({QStringLiteral("Beta 1"), QStringLiteral("Beta 2")});
        };
        QTest::keyClick(f.control, Qt::Key_Down);  // picks "Beta"
        // OnDropDown runs before the popup appears. It sees the current text Beta and the old
        // count of 1, and it replaces the items through QComboBox's own clear and addItems.
        f.control->showPopup();
        QCOMPARE(seen, QStringList{QStringLiteral("Beta")});
        QCOMPARE(itemsWhenCalled, 1);
        QVERIFY(f.control->view()->isVisible());
        QCOMPARE(f.control->items(), (QStringList{"Beta 1", "Beta 2"}));
        // Beta is no longer an item, yet the chosen text survives the refill and is what
        // updateRecord writes.
        QCOMPARE(f.control->currentText(), QStringLiteral("Beta"));  // what was chosen stays
        f.control->hidePopup();
        QVERIFY(f.control->updateRecord());
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Beta"));
    }

    void comboKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");  // otherwise the focus moves on
        const QStringList ways{"POŠTOU", "OSOBNE"};
        // The typed text is stored exactly. "PO" is not completed to an item, and "mesto nitra" is
        // not changed to the item's case, whether Enter is pressed or the focus moves on.
        QTest::newRow("prefix of an item, focus moves on") << ways << "PO" << false;
        QTest::newRow("prefix of an item, enter") << ways << "PO" << true;
        QTest::newRow("item in other case, focus moves on") << QStringList{"Mesto Nitra"} << "mesto nitra" << false;
        QTest::newRow("item in other case, enter") << QStringList{"Mesto Nitra"} << "mesto nitra" << true;
    }
    void comboKeepsTheTextAsTyped()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        ControlFixture<DBComboBox> f("nazov");
        f.control->setItems(items);
        QVERIFY(f.focusControl());
        f.control->lineEdit()->selectAll();
        QTest::keyClicks(f.control, typed);
        QCOMPARE(f.control->currentText(), typed);
        if (enter)
            QTest::keyClick(f.control, Qt::Key_Return);
        else
            f.other->setFocus();
        QCOMPARE(f.control->currentText(), typed);
        QCOMPARE(f.field("nazov").AsString(), typed);
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    void dropDownListChoiceIsWrittenAtOnce()
    {
        ControlFixture<DBComboBox> f("nazov");
        f.control->setComboStyle(DBComboBox::ComboStyle::DropDownList);
        f.control->setItems({QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gama")});
        QVERIFY(f.focusControl());
        QCOMPARE(f.control->currentText(), QStringLiteral("Alfa"));
        // In DropDownList style a choice goes into the field at once: Down picks Beta and opens
        // the row without leaving the control.
        QTest::keyClick(f.control, Qt::Key_Down);
        QCOMPARE(f.query.State(), DatasetState::Edit);
        QCOMPARE(f.field("nazov").AsString(), QStringLiteral("Beta"));
    }

    // The masked date edit

    void dateEditReadsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // The edit text shows blanks as spaces. The date is valid only when day, month and all
        // four year digits are filled and form a real day, so 31.02.2024 reads whole but gives no
        // date.
        QTest::newRow("nothing") << "" << "  .  .20  " << QDate();
        QTest::newRow("year missing") << "1312" << "13.12.20  " << QDate();
        QTest::newRow("day only") << "13" << "13.  .20  " << QDate();
        QTest::newRow("one digit of the year") << "13122" << "13.12.202 " << QDate();
        QTest::newRow("three digits of the year") << "1312202" << "13.12.202 " << QDate();
        QTest::newRow("no such day") << "310224" << "31.02.2024" << QDate();
        QTest::newRow("the year 2020, short") << "010220" << "01.02.2020" << QDate(2020, 2, 1);
        QTest::newRow("a fifth digit of the year is turned down") << "0102202412" << "01.02.2024" << QDate(2024, 2, 1);
    }
    void dateEditReadsWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        DBDateEdit edit;
        QCOMPARE(edit.maxLength(), 10);
        // The display shows blank places as underscores, while editText shows them as spaces. The
        // year starts with "20" already filled in.
        QCOMPARE(edit.displayText(), QStringLiteral("__.__.20__"));
        QVERIFY(edit.isBlank());
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.editText(), text);
        QCOMPARE(edit.date(), date);
        // Complete means no blank place is left, regardless of whether the date exists.
        QCOMPARE(edit.isComplete(), !text.contains(QLatin1Char(' ')));
        QCOMPARE(edit.isBlank(), typed.isEmpty());
        // Clearing goes back to the blank mask.
        edit.clearDate();
        QCOMPARE(edit.editText(), QStringLiteral("  .  .20  "));
    }

    // The keys a clerk types into a bound date edit that shows 31.01.2024, and what the field
    // holds after leaving it. "|" selects the whole text first, "^" puts the caret at the start,
    // "@" empties the edit and clicks into its middle.
    void boundDateEditStoresTheTypedDate_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("stored");  // invalid: the field is emptied
        QTest::addColumn<QString>("refusal");  // the message when refused; the field then keeps 31.01.2024
        // Six or eight digits, with or without separators, over a selection or over the shown
        // date, all give 13.12.2026. Two-digit years 26 and 20 become 2026 and 2020. The refusals
        // quote the text as read, with the short year already made whole, or the half-typed
        // "05.03.".
        const QDate dec13(2026, 12, 13);
        QTest::newRow("six digits") << "|131226" << dec13 << "";
        QTest::newRow("eight digits") << "|13122026" << dec13 << "";
        QTest::newRow("six with separators") << "|13.12.26" << dec13 << "";
        QTest::newRow("eight with separators") << "|13.12.2026" << dec13 << "";
        QTest::newRow("over the shown date, eight digits") << "^13122026" << dec13 << "";
        QTest::newRow("over the shown date, with separators") << "^13.12.2026" << dec13 << "";
        QTest::newRow("over the shown date, six digits") << "^131226" << dec13 << "";
        QTest::newRow("the last century") << "|24121998" << QDate(1998, 12, 24) << "";
        QTest::newRow("clicked into the middle of an empty edit") << "@131226" << dec13 << "";
        QTest::newRow("the year 2020, short") << "|010220" << QDate(2020, 2, 1) << "";
        QTest::newRow("the year 2020, full") << "|01022020" << QDate(2020, 2, 1) << "";
        QTest::newRow("emptied") << "|" << QDate() << "";
        QTest::newRow("a day that cannot exist") << "|310226"
                                                 << QDate(2024, 1, 31) << "V poli „Dátum“ nie je platný dátum: „31.02.2026“.";
        QTest::newRow("not the 29th of February") << "|29.02.2025"
                                                  << QDate(2024, 1, 31) << "V poli „Dátum“ nie je platný dátum: „29.02.2025“.";
        QTest::newRow("half typed") << "|0503" << QDate(2024, 1, 31) << "V poli „Dátum“ nie je platný dátum: „05.03.“.";
    }
    void boundDateEditStoresTheTypedDate()
    {
        QFETCH(QString, keys);
        QFETCH(QDate, stored);
        QFETCH(QString, refusal);
        ControlFixture<DBDateEdit> f("d_zapis");
        f.control->setCaption(QStringLiteral("Dátum"));
        QVERIFY(f.focusControl());
        QCOMPARE(f.control->editText(), QStringLiteral("31.01.2024"));
        if (keys.startsWith(QLatin1Char('|'))) {
            f.control->selectAll();
            // A lone "|" empties the selection, so the field is set to null.
            if (keys.size() == 1)
                QTest::keyClick(f.control, Qt::Key_Delete);
        } else if (keys.startsWith(QLatin1Char('@'))) {
            f.control->selectAll();
            QTest::keyClick(f.control, Qt::Key_Delete);
            // The click puts the caret in the middle of the emptied edit. The expected 13.12.2026
            // shows that the digits typed after it still fill the date from the day.
            QTest::mouseClick(f.control, Qt::LeftButton, {}, f.control->rect().center());
        } else {
            f.control->setCursorPosition(0);
        }
        QTest::keyClicks(f.control, keys.mid(1));
        if (!refusal.isEmpty())
            f.dialogs.queueMessage(MsgResult::Ok);
        f.other->setFocus();
        // For an emptied field, the date read back is invalid, which matches the invalid stored
        // value. IsNull confirms the field is null.
        QCOMPARE(f.field("d_zapis").AsDateTime().date(), stored);
        QCOMPARE(f.field("d_zapis").IsNull(), !stored.isValid());
        const auto shown = f.dialogs.calls(Kind::Message);
        QCOMPARE(shown.size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty()) {
            QCOMPARE(shown[0].text, refusal);
            QCOMPARE(f.control->editText(), QStringLiteral("31.01.2024"));  // the stored date again
        }
        KOLVAR_VERIFY_SCRIPT(f.dialogs);
    }

    // The edit follows the order and separator of the locale's short date.
    void dateEditInOtherOrders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("text");
        QTest::newRow("month first") << "MM/dd/yyyy" << "/" << "121326" << "  /  /20  " << "12/13/2026";
        QTest::newRow("month first, full year") << "MM/dd/yyyy" << "/" << "12/13/1998" << "  /  /20  " << "12/13/1998";
        QTest::newRow("year first") << "yyyy-MM-dd" << "-" << "20261213" << "20  -  -  " << "2026-12-13";
        QTest::newRow("year first, short with separators") << "yyyy-MM-dd" << "-" << "26-12-13" << "20  -  -  " << "2026-12-13";
    }
    void dateEditInOtherOrders()
    {
        QFETCH(QString, format);
        QFETCH(QString, separator);
        QFETCH(QString, keys);
        QFETCH(QString, blank);
        QFETCH(QString, text);
        platform::FormatSettings fs = platform::FormatSettings::slovak();
        fs.shortDateFormat = format;
        fs.dateSeparator = separator.at(0);
        platform::FormatSettings::setCurrent(fs);
        DBDateEdit edit;
        // The settings are restored right after construction, yet the edit keeps the order and
        // separator it was built with. So the edit takes the date format when it is created.
        platform::FormatSettings::setCurrent(platform::FormatSettings::slovak());
        // The "20" of the year sits where the format puts the year: at the end for month first, at
        // the start for year first.
        QCOMPARE(edit.editText(), blank);
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.editText(), text);
        // The expected date is parsed from the edit's text with the same format, so the reading
        // must agree with Qt's own parsing.
        QCOMPARE(edit.date(), QDate::fromString(text, format));
    }
};

KOLVAR_TEST_MAIN(TestDBWidgets)
#include "tst_dbwidgets.moc"
