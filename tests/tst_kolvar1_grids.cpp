// Typing into the main window's grids: what identifies a record or a dossier, or what the rules
// set, is never changed in place; what may change goes through the detail dialog's rules, the
// change log and the control code.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "db/DatasetModel.h"
#include "journal/JournalColumns.h"
#include "journal/Kolvar1.h"
#include "widgets/DBGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using CallKind = widgets::ScriptedDialogService::CallKind;
using widgets::MsgResult;

namespace {

// Types into the main window's grids over a fresh database holding one dossier and two records,
// then checks what reached the database. Window appends the records through the data module with
// its clock moved, so one is yesterday's and one today's. It then reopens the journal in number
// order so grid rows map to known records. Each test moves to a cell, types "S", finishes with
// "lov" and Enter if an editor opened, and leaves the row. It then compares the stored value, the
// messages shown, the KolvarZmeny row count and kontrolny_kod with their values before.
// columnsFitTheFont checks journal::fittedColumns on its own, with no window.
const QDateTime Noon(QDate(2024, 3, 5), QTime(12, 0));

// The main window over two records of office 1 registered through the rules (control codes on,
// same-day edits): A-240001- of yesterday and A-240002- of today; and a dossier of the user.
struct Window {
    Window()
    {
        f.createDatabase(QStringLiteral("INSERT INTO RSpisy (c_podatelne, id_spisu, popis, utvar, d_vystav, kto_zapis, stav_spisu) "
                                        "VALUES (1, 'A-240001-', 'Stavba', 'Ekonomický odbor', julianday('2024-03-04'), 'novak', 0);"));
        f.writeIni(QStringLiteral("[Zaznamy]\nZmena=1\nKontrolnyKod=1\n"));
        dm = &f.create(QStringLiteral("novak"));
        // dm->Now reads the member now, which addRecord moves back for a single append. Appending
        // yesterday's record first gives it A-240001-.
        dm->Now = [this] { return now; };
        dm->QRPodatelne.Open();
        dm->SetPodatelna(1);
        dm->QKolvar.Open();
        addRecord(1);
        addRecord(0);
        form = std::make_unique<TKolvar1Form>(*dm);
        form->setArguments({});
        form->FormShow();
        form->show();
        form->activateWindow();
        // Both records, in number order.
        dm->QKolvar.Close();
        SetSQL(dm->QKolvar, QStringLiteral("select * from Kolvar order by c_posty"));
        dm->QKolvar.Open();
    }
    // Only four fields are set, and the rest is left to Post. The clock moves back only for this
    // append and returns to Noon, so every later edit happens on today.
    void addRecord(int daysAgo)
    {
        now = Noon.addDays(-daysAgo);
        db::Query &q = dm->QKolvar;
        q.Append();
        q.FieldByName(QStringLiteral("typ_posty1")).setAsString(QStringLiteral("D"));
        q.FieldByName(QStringLiteral("odosielatel")).setAsString(QStringLiteral("Mesto"));
        q.FieldByName(QStringLiteral("adresat")).setAsString(QStringLiteral("Ekonomický odbor"));
        q.FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Žiadosť"));
        q.Post();
        now = Noon;
    }
    // qFatal stops the run at once when a widget name is wrong, instead of failing later on a null
    // pointer.
    template <typename T>
    T *child(const char *name)
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    void showPage(const char *name) { child<QTabWidget>("pcKolvar")->setCurrentWidget(child<QWidget>(name)); }
    // Reads one column straight from the database through dm->DBR, bypassing the open query, so
    // the test sees what was actually posted. The arguments are pasted into the SQL text.
    QString stored(const QString &table, const QString &key, const QString &id, const QString &column)
    {
        return scalar(dm->DBR, QStringLiteral("select %1 from %2 where %3='%4'").arg(column, table, key, id)).toString();
    }
    // Counts the change-log rows of one record; each logged edit adds one.
    int logRows(const QString &id)
    {
        return scalar(dm->DBR, QStringLiteral("select count(*) from KolvarZmeny where id_posty='%1'").arg(id)).toInt();
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &c : f.dialogs.calls(CallKind::Message))
            texts << c.text;
        return texts;
    }

    // Owns the database, the ini and the scripted dialog service; dm points at the module f.create
    // returned and lives only as long as f.
    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now = Noon;
    // Declared last so it is destroyed first, while *dm still exists.
    std::unique_ptr<TKolvar1Form> form;
};

}  // namespace

class TestKolvar1Grids : public QObject {
    Q_OBJECT

private slots:
    // Keys typed into a cell of a row, then the row is left: what is stored and what was said.
    void typingIntoACell_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");  // 0: A-240001- of yesterday, 1: A-240002- of today
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("tampered");  // the row was changed outside the program first
        QTest::addColumn<bool>("changes");   // the column holds the typed "Slov" afterwards
        QTest::addColumn<QString>("message");  // what the clerk was told, if anything
        // The first six rows keep their stored values and show no message.
        QTest::newRow("the number") << "DBgDennik" << 1 << "id_posty" << false << false << "";
        QTest::newRow("the office") << "DBgDennik" << 1 << "c_podatelne" << false << false << "";
        QTest::newRow("the kind") << "DBgDennik" << 1 << "typ_posty1" << false << false << "";
        QTest::newRow("the record date") << "DBgDennik" << 1 << "d_posty" << false << false << "";
        QTest::newRow("the subject, which only grows") << "DBgDennik" << 1 << "vec" << false << false << "";
        QTest::newRow("the assignee") << "DBgNevybavene" << 1 << "komu_pridel" << false << false << "";
        // Today's record takes a change to its sender; yesterday's refuses it with a message
        // naming the record.
        QTest::newRow("the sender of today's record") << "DBgDennik" << 1 << "odosielatel" << false << true << "";
        QTest::newRow("the sender of yesterday's record")
            << "DBgDennik" << 0 << "odosielatel" << false << false
            << "Registratúrne údaje záznamu A-240001- už nie je možné opravovať.";
        // poznamka stays editable on yesterday's record.
        QTest::newRow("the note of yesterday's record") << "DBgDennik" << 0 << "poznamka" << false << true << "";
        // c_vystav is altered by direct SQL, so the stored control code no longer matches and the
        // edit is refused.
        QTest::newRow("a record changed outside the program")
            << "DBgDennik" << 1 << "poznamka" << true << false
            << "Kontrolný kód záznamu nesúhlasí!\rZáznam mohol byť neoprávnene zmenený alebo poškodený!";
    }
    void typingIntoACell()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(bool, tampered);
        QFETCH(bool, changes);
        QFETCH(QString, message);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        if (tampered) {
            // Direct SQL bypasses the data module, so kontrolny_kod is left as it was.
            w.dm->DBR.execute(QStringLiteral("update Kolvar set c_vystav='x' where id_posty='A-240002-'"));
            w.dm->Unlock();
        }
        auto *view = w.form->findChild<widgets::DBGrid *>(grid);
        QVERIFY(view);
        // The unresolved grid has to be on screen. Showing its page refills dm->QKolvar, which the
        // next lines replace with the two records.
        if (grid == QLatin1String("DBgNevybavene"))
            w.showPage("tabNevybavene");
        // The two records, whichever list the page filled.
        w.dm->QKolvar.Close();
        SetSQL(w.dm->QKolvar, QStringLiteral("select * from Kolvar order by c_posty"));
        w.dm->QKolvar.Open();
        const QString id = row == 0 ? QStringLiteral("A-240001-") : QStringLiteral("A-240002-");
        auto stored = [&](const QString &name) { return w.stored(QStringLiteral("Kolvar"), QStringLiteral("id_posty"), id, name); };
        // The log count, value and control code are taken before typing, to compare after the row
        // is left.
        const int logBefore = w.logRows(id);
        const QString valueBefore = stored(column);
        const QString codeBefore = stored(QStringLiteral("kontrolny_kod"));
        const int col = view->datasetModel()->columnOf(column);
        QVERIFY(col >= 0);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, col));
        // Only an expected message gets an answer queued. An unexpected one would still show up in
        // messages() and fail the comparison.
        if (!message.isEmpty())
            w.f.dialogs.queueMessage(MsgResult::Ok);
        // "S" typed on the cell starts editing. When a visible line edit results, "lov" and Enter
        // complete the text to "Slov".
        QTest::keyClicks(view, QStringLiteral("S"));
        if (auto *editor = view->viewport()->findChild<QLineEdit *>(); editor && editor->isVisible()) {
            QTest::keyClicks(editor, QStringLiteral("lov"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // Leaving the row posts it.
        view->setCurrentIndex(view->model()->index(1 - row, col));
        // Whether the edit was accepted or refused, nothing may be left in edit or insert state.
        QCOMPARE(w.dm->QKolvar.State(), db::DatasetState::Browse);
        QCOMPARE(w.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY2(w.f.dialogs.scriptProblems().isEmpty(), qPrintable(w.f.dialogs.scriptProblems()));
        QCOMPARE(stored(column), changes ? QStringLiteral("Slov") : valueBefore);
        // A change is logged and sealed as the detail dialog's would be; anything else leaves both.
        QCOMPARE(w.logRows(id), logBefore + (changes ? 1 : 0));
        // The control code changes exactly when the value does.
        QCOMPARE(stored(QStringLiteral("kontrolny_kod")) != codeBefore, changes);
        if (changes) {
            QVERIFY(w.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
            QVERIFY(w.dm->KontrolnyKodOK());
        }
    }

    // The dossier grid: the number and the office are shown, the description may change.
    void typingIntoTheDossierGrid_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("changes");
        QTest::newRow("the number") << "id_spisu" << false;
        QTest::newRow("the opening date") << "d_vystav" << false;
        QTest::newRow("the description") << "popis" << true;
    }
    void typingIntoTheDossierGrid()
    {
        QFETCH(QString, column);
        QFETCH(bool, changes);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.showPage("tabRSpisy");
        widgets::DBGrid *view = w.child<widgets::DBGrid>("DBgSpisy");
        QCOMPARE(view->model()->rowCount(), 1);
        // The only dossier is looked up by its office.
        const QString before = w.stored(QStringLiteral("RSpisy"), QStringLiteral("c_podatelne"), QStringLiteral("1"), column);
        const int col = view->datasetModel()->columnOf(column);
        QVERIFY(col >= 0);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, col));
        QTest::keyClicks(view, QStringLiteral("S"));
        if (auto *editor = view->viewport()->findChild<QLineEdit *>(); editor && editor->isVisible()) {
            QTest::keyClicks(editor, QStringLiteral("lov"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // Posts any pending edit, so the database can be read back.
        w.dm->QRSpisy.CheckBrowseMode();
        QCOMPARE(w.messages(), QStringList());
        QCOMPARE(w.stored(QStringLiteral("RSpisy"), QStringLiteral("c_podatelne"), QStringLiteral("1"), column),
                 changes ? QStringLiteral("Slov") : before);
    }

    // A cell takes no more characters than its column holds.
    void cellTextFitsItsColumn()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        widgets::DBGrid *view = w.child<widgets::DBGrid>("DBgDennik");
        view->setFocus();
        view->setCurrentIndex(view->model()->index(1, view->datasetModel()->columnOf(QStringLiteral("odosielatel"))));
        QTest::keyClicks(view, QStringLiteral("S"));
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // 120 characters are typed after "S", but the editor stops at 100, so 99 x's follow the S.
        QTest::keyClicks(editor, QString(120, QLatin1Char('x')));
        QCOMPARE(editor->text().size(), 100);
        QTest::keyClick(editor, Qt::Key_Return);
        w.dm->QKolvar.CheckBrowseMode();
        QCOMPARE(w.stored(QStringLiteral("Kolvar"), QStringLiteral("id_posty"), QStringLiteral("A-240002-"), QStringLiteral("odosielatel")),
                 QStringLiteral("S") + QString(99, QLatin1Char('x')));
    }

    // The column table as a grid gets it: widths grow with a font wider than the one they were
    // set for and never shrink below them; protected fields are read-only whatever their case.
    void columnsFitTheFont_data()
    {
        QTest::addColumn<int>("digitWidth");
        QTest::addColumn<QList<int>>("widths");
        // Widths are scaled by digitWidth/6 only for a wider font, so at 4 they stay as set.
        QTest::newRow("narrower font keeps the widths") << 4 << QList<int>{20, 74, 64};
        QTest::newRow("the font they were set for") << 6 << QList<int>{20, 74, 64};
        // 9/6 scales 20, 74 and 64 to 30, 111 and 96.
        QTest::newRow("font half as wide again") << 9 << QList<int>{30, 111, 96};
        // 7/6 gives 23.3, 86.3 and 74.7, stored as 23, 86 and 75.
        QTest::newRow("rounded, not cut") << 7 << QList<int>{23, 86, 75};
    }

    void columnsFitTheFont()
    {
        QFETCH(int, digitWidth);
        QFETCH(QList<int>, widths);
        const QList<widgets::DBGridColumn> columns = {{QStringLiteral("#"), QStringLiteral("c_podatelne"), 20, true},
                                                      {QStringLiteral("ID záznamu"), QStringLiteral("id_posty"), 74, true},
                                                      {QStringLiteral("Vec"), QStringLiteral("Vec"), 64, false}};
        // The second argument names the protected fields, in a case that differs from the column
        // table's; the third is the width of one digit in the current font.
        const QList<widgets::DBGridColumn> fitted =
            journal::fittedColumns(columns, {QStringLiteral("ID_POSTY"), QStringLiteral("c_podatelne")}, digitWidth);
        QList<int> shown;
        for (const widgets::DBGridColumn &c : fitted)
            shown << c.width;
        QCOMPARE(shown, widths);
        QCOMPARE((QList<bool>{fitted[0].readOnly, fitted[1].readOnly, fitted[2].readOnly}), (QList<bool>{true, true, false}));
        // A column not in the protected list stays editable and is not fixed.
        QCOMPARE(fitted[2].fixed, false);
    }
};

KOLVAR_TEST_MAIN(TestKolvar1Grids)
#include "tst_kolvar1_grids.moc"
