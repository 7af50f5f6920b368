// Finding records in the main window: the journal filter panel, the quick filters, the list of
// unresolved records and the colours of the grids' rows.
#include "MainWindowFixture.h"
#include "TestMain.h"
#include "WidgetHelpers.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using CallKind = widgets::ScriptedDialogService::CallKind;

namespace {

// Drives the main window's record finding through its widgets, against a database seeded with five
// journal records and one closed dossier around a fixed Today. Each test builds a fresh Window,
// which passes the seed SQL, a type list and a frozen clock to MainWindowFixture and then
// activates the form so typed keys land. Filters are triggered through buttons, actions or Enter.
// Their outcome is read back from the journal query dm->QKolvar through ids(), from its SQL text
// through GetSQL, and from the dialogs the scripted dialog service recorded. Dates are given as
// days back from Today, so the expected lists stay fixed.
const QDate Today(2024, 3, 15);

// Office 1 holds records of today (published), 7, 8 and 31 days back; office 2 one of today.
const char *const Records = R"(
INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, typ_posty3, znacka, odosielatel, adresat, vec, vs, c_vystav, hodnota, id_spisu, id_rodica, komu_pridel, d_pridel, d_vybav, stav_posty) VALUES
 (1, 240001, 'A-240001-', %1, 'D', 'D', 'EF12', 'O''Brien s.r.o.', 'EKONOMICKÝ ODBOR', 'Faktúra', 'FA-1', '', 12.5, NULL, NULL, 'novak', %1, NULL, 2),
 (1, 240002, 'A-240002-', %2, 'D', '', 'A2-10', 'Mesto Nitra', 'SEKRETARIÁT', 'Žiadosť', '', '', NULL, 'A-240002-', 'X''Y', 'Ekonomický odbor', %2, NULL, 0),
 (1, 240003, 'A-240003-', %3, 'O', 'E', 'A3-20', 'Sekretariát', 'JOZEF MRKVIČKA', 'Žiadosť', '', '', NULL, NULL, 'X''Y', 'novak', %3, NULL, 0),
 (1, 240004, 'A-240004-', %4, 'I', '', '', 'Sekretariát', 'EKONOMICKÝ ODBOR', 'Porada', '', '', NULL, NULL, NULL, 'novak', %4, NULL, 0),
 (2, 240001, 'B-240001-', %1, 'D', '', '', 'O''Brien s.r.o.', 'STAVEBNÝ ÚRAD', '', '', '', NULL, NULL, NULL, 'novak', %1, NULL, 0);
INSERT INTO RSpisy (c_podatelne, id_spisu, popis, utvar, d_vystav, d_vybav, kto_zapis, stav_spisu) VALUES
 (1, 'S-1', 'Uzavretý', 'Ekonomický odbor', %4, %2, 'novak', 0);
)";

// Fills the four placeholders of Records with days 0, 7, 8 and 31 back. The Typ3 list ",D,E"
// yields three choices, an empty one first, which panelOpensFromTheJournalPageOnly counts. The
// clock is frozen at noon of Today, so "the last week" and "after 31 days back" resolve against
// the same day the seed uses.
MainWindowSetup setup()
{
    // Turns days back into an SQLite julianday() expression, the form the seed's date columns
    // hold; zero gives Today itself.
    auto date = [](int daysBack) { return QStringLiteral("julianday('%1')").arg(Today.addDays(-daysBack).toString(Qt::ISODate)); };
    MainWindowSetup s;
    s.sql = QString::fromUtf8(Records).arg(date(0), date(7), date(8), date(31));
    s.ini = QStringLiteral("[Ciselniky]\nTyp3=,D,E\n");
    s.now = QDateTime(Today, QTime(12, 0));
    return s;
}

// The main window shown and active, so typed keys reach its fields.
struct Window : MainWindowFixture {
    Window() : MainWindowFixture(setup())
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Returns the ids of the rows the journal query holds now, sorted so the grid's order does not
    // matter. A closed query reports a single "<closed>" entry, so a failed filter never passes as
    // an empty list. Walking the query moves its current record, so callers that need a record
    // current must locate it again afterwards.
    QStringList ids()
    {
        QStringList out;
        db::Query &q = dm->QKolvar;
        if (!q.Active())
            return {QStringLiteral("<closed>")};
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("id_posty")).AsString();
        out.sort();
        return out;
    }
    // Replaces whatever list the window opened with every office-1 record, giving quick filters
    // and refused dates a known list to restore. The query is closed before its SQL changes.
    void showOffice1()
    {
        dm->QKolvar.Close();
        SetSQL(dm->QKolvar, QStringLiteral("select * from Kolvar\r\nwhere c_podatelne=1\r\n"));
        dm->QKolvar.Open();
    }
    // Counts the message boxes the scripted dialog service has recorded so far; a filter that
    // succeeds is expected to leave this at zero.
    int messages() const { return f.dialogs.calls(CallKind::Message).size(); }
};

// Today shifted back, in the six digits a clerk types. With 8 it is the day of A-240003-, with 7
// the day of A-240002-.
QString d(int daysBack) { return Today.addDays(-daysBack).toString(QStringLiteral("ddMMyy")); }
// The same day in the four-digit-year form that the date edits display.
QString d4(int daysBack) { return Today.addDays(-daysBack).toString(QStringLiteral("dd.MM.yyyy")); }

}  // namespace

class TestKolvar1Filters : public QObject {
    Q_OBJECT

private slots:
    void panelOpensFromTheJournalPageOnly()
    {
        Window w;
        w.showPage(QStringLiteral("tabKolvar"));
        w.find<QLineEdit>(QStringLiteral("filterOdosielatel"))->setText(QStringLiteral("Nitra"));
        // Opening the panel from the menu keeps the text typed earlier and puts focus in the first
        // date field.
        w.find<QAction>(QStringLiteral("mnuNajdi"))->trigger();
        QVERIFY(w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible());
        QVERIFY(w.find<QLineEdit>(QStringLiteral("filterD_POSTY1"))->hasFocus());
        // The fields keep what they held.
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("filterOdosielatel"))->text(), QStringLiteral("Nitra"));
        // The toolbar action closes the open panel, and the journal page's button opens it again.
        w.find<QAction>(QStringLiteral("tbFilter"))->trigger();
        QVERIFY(!w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible());
        QVERIFY(testing::clickButton(w.form.get(), QStringLiteral("btnDennikFilter")));
        QVERIFY(w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible());
        // The button is clicked once more before the page changes, so the final check sees
        // tbFilter failing to open the panel on the unresolved page, not a panel left open.
        w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
        w.showPage(QStringLiteral("tabNevybavene"));
        w.find<QAction>(QStringLiteral("tbFilter"))->trigger();
        QVERIFY(!w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible());
        // The type boxes offer the configured types.
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterTYP3"))->count(), 3);
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterTYP3"))->itemText(2), QStringLiteral("E"));
    }

    // Each row: the fields typed as a clerk would, Enter in the last one, and the records shown.
    void applyPanel_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("shown");
        // Of the seed, only the records 0 and 7 days back are listed; B-240001- is left out
        // although it is of today.
        QTest::newRow("empty panel: the last week, that day included")
            << QStringList{} << QStringList{"A-240001-", "A-240002-"};
        // d(8) to d(7) takes exactly the records 8 and 7 days back, so both ends count.
        QTest::newRow("both bounds inclusive")
            << QStringList{"filterD_POSTY1=" + d(8), "filterD_POSTY2=" + d(7)} << QStringList{"A-240002-", "A-240003-"};
        // Four digits leave the date mask unfinished, so the period drops out. "a-2400" then
        // matches all four office-1 numbers regardless of case, even the 31-day-old one, so no
        // default week applies either.
        QTest::newRow("a date typed in part is ignored")
            << QStringList{"filterD_POSTY1=0803", "filterC_POSTY=a-2400"}
            << QStringList{"A-240001-", "A-240002-", "A-240003-", "A-240004-"};
        // Matches the stored upper-case "EKONOMICKÝ ODBOR" of A-240001- and A-240004-. With a
        // field filled, the 31-day-old record is listed too.
        QTest::newRow("addressee by its beginning, typed in lower case")
            << QStringList{"filterAdresat=ekon"} << QStringList{"A-240001-", "A-240004-"};
        // The typed value carries an apostrophe into the built condition and must still match the
        // one sender that holds it.
        QTest::newRow("sender with an apostrophe") << QStringList{"filterOdosielatel=O'Brien"} << QStringList{"A-240001-"};
        // "12.50" matches the stored 12.5 as a number.
        QTest::newRow("amount in SQL syntax") << QStringList{"filterHODNOTA=12.50"} << QStringList{"A-240001-"};
        // The comma form matches nothing and raises no message, since applyPanel requires
        // messages() to be zero.
        QTest::newRow("amount with a decimal comma: the empty list")
            << QStringList{"filterOdosielatel=Nitra", "filterHODNOTA=12,50"} << QStringList{};
        // The dd.MM.yyyy form selects the same two days as the six-digit one.
        QTest::newRow("a period with four-digit years")
            << QStringList{"filterD_POSTY1=" + d4(8), "filterD_POSTY2=" + d4(7)} << QStringList{"A-240002-", "A-240003-"};
    }
    void applyPanel()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        Window w;
        // KRAJINA and TYP1 get choices that the panel must keep afterwards. TYP3 is cleared, and
        // records of type 3 'D' and '' both appear in the expected lists.
        w.find<QComboBox>(QStringLiteral("filterKRAJINA"))->setCurrentIndex(1);
        w.find<QComboBox>(QStringLiteral("filterTYP1"))->setCurrentIndex(2);
        w.find<QComboBox>(QStringLiteral("filterTYP3"))->setCurrentIndex(-1);
        w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
        // Enter is pressed in the last field typed into. A row that types nothing presses it in
        // filterObsah, which tests the empty panel.
        QString last = QStringLiteral("filterObsah");
        for (const QString &entry : typed) {
            // Each entry is "objectName=text". The name ends at the first '=', and the text keeps
            // any later '='.
            last = entry.section(QLatin1Char('='), 0, 0);
            QVERIFY2(testing::typeInto(w.form.get(), last, entry.section(QLatin1Char('='), 1)), qPrintable(last));
        }
        QVERIFY(testing::pressKey(w.form.get(), last, Qt::Key_Return));
        QCOMPARE(w.ids(), shown);
        QCOMPARE(w.messages(), 0);
        // Whatever the outcome, the panel is emptied and hidden; the two unread boxes keep their choice.
        QVERIFY(!w.find<QGroupBox>(QStringLiteral("gbFilter"))->isVisible());
        // Empty date edits still display their mask. The line edits inside the KRAJINA and TYP1
        // combo boxes are skipped, because those boxes keep their choice.
        for (QLineEdit *edit : w.find<QGroupBox>(QStringLiteral("gbFilter"))->findChildren<QLineEdit *>()) {
            if (edit == w.find<QLineEdit>(QStringLiteral("filterD_POSTY1")) || edit == w.find<QLineEdit>(QStringLiteral("filterD_POSTY2")))
                QCOMPARE(edit->displayText(), QStringLiteral("__.__.20__"));
            else if (edit->parent() != w.find<QComboBox>(QStringLiteral("filterKRAJINA")) && edit->parent() != w.find<QComboBox>(QStringLiteral("filterTYP1")))
                QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        }
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterTYP3"))->currentIndex(), -1);
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterKRAJINA"))->currentText(), QStringLiteral("ZAH"));
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterTYP1"))->currentText(), QStringLiteral("O"));
    }

    // A date that cannot exist is refused, naming the field; the panel stays as typed and the
    // list as it was.
    void aDayThatCannotExistIsRefused_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("caption");
        QTest::newRow("from") << "filterD_POSTY1" << "Obdobie od";
        QTest::newRow("to") << "filterD_POSTY2" << "Obdobie do";
    }
    void aDayThatCannotExistIsRefused()
    {
        QFETCH(QString, edit);
        QFETCH(QString, caption);
        Window w;
        // The office-1 list is the baseline that must survive the refusal unchanged.
        w.showOffice1();
        const QStringList before = w.ids();
        w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
        QVERIFY(testing::typeInto(w.form.get(), QStringLiteral("filterObsah"), QStringLiteral("Žiadosť")));
        // Six digits complete the mask but name a day that does not exist. The message quotes it
        // expanded to dd.MM.yyyy.
        QVERIFY(testing::typeInto(w.form.get(), edit, QStringLiteral("310224")));
        // The refusal raises one message box, so one answer is queued for the scripted service to
        // give.
        w.f.dialogs.queueMessage(widgets::MsgResult::Ok);
        QVERIFY(testing::pressKey(w.form.get(), edit, Qt::Key_Return));
        const auto shown = w.f.dialogs.calls(CallKind::Message);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("V poli „%1“ nie je platný dátum: „31.02.2024“.").arg(caption));
        QCOMPARE(shown[0].title, QStringLiteral("Filter"));
        QCOMPARE(w.ids(), before);
        QVERIFY(w.find<QWidget>(QStringLiteral("gbFilter"))->isVisible());
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("filterObsah"))->text(), QStringLiteral("Žiadosť"));
        QCOMPARE(w.form->findChild<QLineEdit *>(edit)->displayText(), QStringLiteral("31.02.2024"));
        // Focus goes back to the refused field so the clerk can correct it.
        QCOMPARE(QApplication::focusWidget(), w.form->findChild<QLineEdit *>(edit));
    }

    void typeAndMarkFromThePanel()
    {
        Window w;
        w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
        // Item 2 of TYP3 is "E" from the ini's ",D,E". With a mark beginning "A", only A-240003-
        // fits (type 3 'E', mark A3-20).
        w.find<QComboBox>(QStringLiteral("filterTYP3"))->setCurrentIndex(2);
        w.find<QComboBox>(QStringLiteral("filterZNACKA"))->setEditText(QStringLiteral("A"));
        w.find<QPushButton>(QStringLiteral("btnDennikFiltruj"))->click();
        QCOMPARE(w.ids(), QStringList{"A-240003-"});
        // The editable mark box is emptied after applying, like the panel's line edits.
        QCOMPARE(w.find<QComboBox>(QStringLiteral("filterZNACKA"))->currentText(), QString());
    }

    void quickFilters_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("shown");
        // The office-1 records without an id_spisu; A-240002- is the one filed under a dossier.
        QTest::newRow("Nezaradené") << "popFilterNezaradene" << "" << QStringList{"A-240001-", "A-240003-", "A-240004-"};
        // A-240001- is the only office-1 record whose typ_posty3 is 'D'.
        QTest::newRow("Doporučené") << "popFilterDOP" << "" << QStringList{"A-240001-"};
        QTest::newRow("Nevybavené") << "popFilterNevybavene" << "" << QStringList{"A-240004-"};
        // A-240003-'s id_rodica is X'Y, which A-240002- shares, so the quote has to survive into
        // the built condition.
        QTest::newRow("Súvisiace: the current record's parent with an apostrophe")
            << "popFilterSuvisiace" << "A-240003-" << QStringList{"A-240002-", "A-240003-"};
    }
    void quickFilters()
    {
        QFETCH(QString, item);
        QFETCH(QString, current);
        QFETCH(QStringList, shown);
        Window w;
        w.showOffice1();
        const QStringList before = w.ids();
        // The SQL before the first trigger, which the second trigger of the same item must restore
        // word for word.
        const QString sql = GetSQL(w.dm->QKolvar);
        if (!current.isEmpty())
            QVERIFY(w.dm->QKolvar.Locate(QStringLiteral("id_posty"), {current}));
        QAction *action = w.form->findChild<QAction *>(item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(w.ids(), shown);
        // The same item again, on the same record, restores the list.
        if (!current.isEmpty())
            QVERIFY(w.dm->QKolvar.Locate(QStringLiteral("id_posty"), {current}));
        action->trigger();
        QCOMPARE(w.ids(), before);
        QCOMPARE(GetSQL(w.dm->QKolvar), sql);
        QCOMPARE(w.messages(), 0);
    }

    void quickFilterErrorReachesTheErrorBox()
    {
        Window w;
        w.dm->QKolvar.Close();
        // A base query that ends in a dangling where. Whatever the quick filter builds on it, the
        // open must fail, the query must stay closed, and exactly one message must be shown.
        SetSQL(w.dm->QKolvar, QStringLiteral("select * from Kolvar where\r\n"));
        w.find<QAction>(QStringLiteral("popFilterNezaradene"))->trigger();
        QVERIFY(!w.dm->QKolvar.Active());
        QCOMPARE(w.messages(), 1);
    }

    void unresolvedPage()
    {
        Window w;
        w.showPage(QStringLiteral("tabNevybavene"));
        QCOMPARE(w.find<QLabel>(QStringLiteral("lNevybavene"))->text(),
                 QStringLiteral("Nevybavené registratúrne záznamy pridelené používateľovi \"novak\" alebo útvaru \"Ekonomický odbor\":"));
        // Assigned to the user or the department, after the day 31 days back.
        QCOMPARE(w.ids(), (QStringList{"A-240001-", "A-240002-", "A-240003-"}));
        // B-240001- is also assigned to novak but belongs to office 2, and A-240004- falls on day
        // 31 back, not after it. The grid shows the same three rows the query holds.
        QCOMPARE(w.find<widgets::DBGrid>(QStringLiteral("DBgNevybavene"))->model()->rowCount(), 3);
        // Every time the page is shown, the list is read again.
        w.showPage(QStringLiteral("tabKolvar"));
        // The journal query is swapped for office 1's full list before returning to the page, so
        // three rows can only come from a fresh read.
        w.showOffice1();
        w.showPage(QStringLiteral("tabNevybavene"));
        QCOMPARE(w.ids().size(), 3);
    }

    // Enter in any control of a panel applies it: the empty journal panel lists the last week,
    // the empty dossier panel the office's open dossiers. A date edit not typed in full, a list
    // and an option take Enter for nothing of their own.
    void enterAppliesFromEveryControl_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *name : {"filterD_POSTY1", "filterD_POSTY2", "filterC_POSTY", "filterOdosielatel", "filterAdresat",
                                 "filterObsah", "filterC_FA", "filterHODNOTA", "filterKRAJINA", "filterTYP1", "filterZNACKA",
                                 "filterTYP3", "btnDennikFiltruj", "filterSpisyD_VYSTAV1", "filterSpisyD_VYSTAV2",
                                 "filterSpisyID_SPISU", "filterSpisyUTVAR", "filterSpisyPOPIS", "filterSpisyOtvorene",
                                 "filterSpisyVsetky", "btnSpisyFiltruj"})
            QTest::newRow(name) << name;
    }
    void enterAppliesFromEveryControl()
    {
        QFETCH(QString, control);
        Window w;
        // The dossier panel's controls all carry "Spisy" in their names; every other control
        // belongs to the journal panel.
        const bool dossiers = control.contains(QLatin1String("Spisy"));
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(dossiers ? w.find(QStringLiteral("tabRSpisy")) : w.find(QStringLiteral("tabKolvar")));
        (dossiers ? w.find<QPushButton>(QStringLiteral("btnSpisyFilter")) : w.find<QPushButton>(QStringLiteral("btnDennikFilter")))->click();
        QGroupBox *panel = dossiers ? w.find<QGroupBox>(QStringLiteral("gbSpisyFilter")) : w.find<QGroupBox>(QStringLiteral("gbFilter"));
        QVERIFY(panel->isVisible());
        const QString before = GetSQL(dossiers ? w.dm->QRSpisy : w.dm->QKolvar);
        // Two digits leave the date mask unfinished. Enter must still apply the panel, and the
        // date then counts as empty.
        if (control == QLatin1String("filterD_POSTY1"))
            QVERIFY(testing::typeInto(w.form.get(), control, QStringLiteral("12")));  // a date begun
        QVERIFY(testing::pressKey(w.form.get(), control, Qt::Key_Return));
        QVERIFY2(!panel->isVisible(), "the panel was not applied");
        const QString after = GetSQL(dossiers ? w.dm->QRSpisy : w.dm->QKolvar);
        // Applying rewrites the query, so its SQL must differ from the SQL shown before.
        QVERIFY(after != before);
        if (dossiers)
            QVERIFY(after.contains(QLatin1String("d_vybav IS NULL")) != w.find<QRadioButton>(QStringLiteral("filterSpisyVsetky"))->isChecked());
        else
            QCOMPARE(w.ids(), (QStringList{"A-240001-", "A-240002-"}));
        QCOMPARE(w.messages(), 0);
    }

    // The panels are drawn over the rows: opaque and framed, at the grid's lower right.
    void panelsHideTheRowsBehindThem_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("journal") << "tabKolvar";
        QTest::newRow("dossiers") << "tabRSpisy";
    }
    void panelsHideTheRowsBehindThem()
    {
        QFETCH(QString, page);
        Window w;
        w.showOffice1();
        // A fixed window size leaves the grid room to hold the panel in its lower right.
        w.form->resize(1000, 640);
        const bool dossiers = page == QLatin1String("tabRSpisy");
        if (dossiers) {
            w.find<QRadioButton>(QStringLiteral("filterSpisyVsetky"))->setChecked(true);
            // The dossier grid is first filled with every dossier, so it has rows to paint behind
            // the panel.
            w.find<QPushButton>(QStringLiteral("btnSpisyFiltruj"))->click();
        }
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(dossiers ? w.find(QStringLiteral("tabRSpisy")) : w.find(QStringLiteral("tabKolvar")));
        auto *grid = dossiers ? w.find<widgets::DBGrid>(QStringLiteral("DBgSpisy")) : w.find<widgets::DBGrid>(QStringLiteral("DBgDennik"));
        // Rows everywhere behind the panel, in a colour the panel has nowhere.
        grid->setAlternateRowColor(QColor(255, 0, 255));
        grid->setDrawCellHook([](int, const db::Field *, db::Query &, widgets::CellStyle &style) { style.background = QColor(255, 0, 255); });
        // Low rows pack the area behind the panel with row colour.
        grid->verticalHeader()->setDefaultSectionSize(12);
        (dossiers ? w.find<QPushButton>(QStringLiteral("btnSpisyFilter")) : w.find<QPushButton>(QStringLiteral("btnDennikFilter")))->click();
        QGroupBox *panel = dossiers ? w.find<QGroupBox>(QStringLiteral("gbSpisyFilter")) : w.find<QGroupBox>(QStringLiteral("gbFilter"));
        // The panel may become visible only after pending events run, so the check retries.
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(grid->geometry().contains(panel->geometry()));
        QVERIFY(panel->geometry().right() > grid->geometry().center().x());
        QVERIFY(panel->geometry().bottom() > grid->geometry().center().y());
        // The panel's geometry is in its parent's coordinates, which are also the grabbed image's.
        // Every line down and every third pixel across is checked for the row colour.
        const QImage shot = panel->parentWidget()->grab().toImage();
        int rowsSeen = 0;
        for (int y = panel->y(); y <= panel->geometry().bottom(); ++y) {
            for (int x = panel->x(); x <= panel->geometry().right(); x += 3)
                rowsSeen += shot.pixelColor(x, y) == QColor(255, 0, 255) ? 1 : 0;
        }
        QCOMPARE(rowsSeen, 0);
    }

    // "Nevybavené" shows its own list; back on the journal page, the journal is there again, as
    // the last filter left it. An office chosen meanwhile shows its own lists on both pages.
    void journalPageShowsTheJournalAgain()
    {
        Window w;
        w.find<QPushButton>(QStringLiteral("btnDennikFilter"))->click();
        QVERIFY(testing::typeInto(w.form.get(), QStringLiteral("filterObsah"), QStringLiteral("Porada")));
        w.find<QPushButton>(QStringLiteral("btnDennikFiltruj"))->click();
        // The filtered SQL is kept to prove that the unresolved page's list does not replace it
        // for good.
        const QString filtered = GetSQL(w.dm->QKolvar);
        QCOMPARE(w.ids(), QStringList{"A-240004-"});
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabNevybavene")));
        QCOMPARE(w.ids(), (QStringList{"A-240001-", "A-240002-", "A-240003-"}));
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabKolvar")));
        QCOMPARE(GetSQL(w.dm->QKolvar), filtered);
        QCOMPARE(w.ids(), QStringList{"A-240004-"});
        // Through the dossier page too.
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabNevybavene")));
        // Passing from the unresolved page to the dossier page also puts the filtered journal back
        // in dm->QKolvar.
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabRSpisy")));
        QCOMPARE(w.ids(), QStringList{"A-240004-"});

        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabNevybavene")));
        // Item 1 of the office box is office 2. The change handler is called directly after the
        // index is set.
        w.find<QComboBox>(QStringLiteral("cbRPodatelne"))->setCurrentIndex(1);
        w.form->cbRPodatelneChange();
        QCOMPARE(w.ids(), QStringList{"B-240001-"});
        w.find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(w.find(QStringLiteral("tabKolvar")));
        QCOMPARE(w.ids(), QStringList{"B-240001-"});
        // After the office change, the journal's SQL carries a d_posty= condition.
        QVERIFY(GetSQL(w.dm->QKolvar).contains(QLatin1String("d_posty=")));
        QCOMPARE(w.messages(), 0);
    }

    void gridsColourTheirRows_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("foreground");
        QTest::newRow("journal: a published record on yellow") << "DBgDennik" << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("unresolved: a published record on yellow") << "DBgNevybavene" << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("dossiers: a closed dossier in grey") << "DBgSpisy" << QColor(Qt::white) << QColor(0x80, 0x80, 0x80);
    }
    void gridsColourTheirRows()
    {
        QFETCH(QString, grid);
        QFETCH(QColor, background);
        QFETCH(QColor, foreground);
        Window w;
        w.dm->QKolvar.Close();
        // Single-row queries make row 0 the record or dossier being checked. A-240001- has
        // stav_posty 2, and S-1 has d_vybav set.
        SetSQL(w.dm->QKolvar, QStringLiteral("select * from Kolvar where id_posty='A-240001-'"));
        w.dm->QKolvar.Open();
        w.dm->QRSpisy.Close();
        SetSQL(w.dm->QRSpisy, QStringLiteral("select * from RSpisy where id_spisu='S-1'"));
        w.dm->QRSpisy.Open();
        auto *view = w.form->findChild<widgets::DBGrid *>(grid);
        QVERIFY(view);
        // styleCell starts from black on white and may overwrite either colour. The expected pair
        // shows which colour each grid changes.
        widgets::CellStyle style;
        style.background = Qt::white;
        style.foreground = Qt::black;
        view->styleCell(view->model()->index(0, 1), style);
        QCOMPARE(style.background, background);
        QCOMPARE(style.foreground, foreground);
    }
};

KOLVAR_TEST_MAIN(TestKolvar1Filters)
#include "tst_kolvar1_filters.moc"
