// Finding records in the main window: the journal filter panel, the quick filters, the list of
// unresolved records and the colours of the grids' rows.
#include "DataModuleFixture.h"
#include "TestMain.h"
#include "WidgetHelpers.h"

#include "journal/Kolvar1.h"
#include "ui_Kolvar1.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using CallKind = widgets::ScriptedDialogService::CallKind;

namespace {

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

struct Window {
    Window()
    {
        auto date = [](int daysBack) { return QStringLiteral("julianday('%1')").arg(Today.addDays(-daysBack).toString(Qt::ISODate)); };
        f.createDatabase(QString::fromUtf8(Records).arg(date(0), date(7), date(8), date(31)));
        f.writeIni(QStringLiteral("[Ciselniky]\nTyp3=,D,E\n"));
        dm = &f.create(QStringLiteral("novak"));
        dm->Now = [] { return QDateTime(Today, QTime(12, 0)); };
        form = std::make_unique<TKolvar1Form>(*dm);
        form->setArguments({});
        form->FormShow();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    Ui::TKolvar1Form &ui() { return form->form(); }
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
    void showOffice1()
    {
        dm->QKolvar.Close();
        SetSQL(dm->QKolvar, QStringLiteral("select * from Kolvar\r\nwhere c_podatelne=1\r\n"));
        dm->QKolvar.Open();
    }
    int messages() const { return f.dialogs.calls(CallKind::Message).size(); }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TKolvar1Form> form;
};

QString d(int daysBack) { return Today.addDays(-daysBack).toString(QStringLiteral("ddMMyy")); }

}  // namespace

class TestKolvar1Filters : public QObject {
    Q_OBJECT

private slots:
    void panelOpensFromTheJournalPageOnly()
    {
        Window w;
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabKolvar);
        w.ui().filterOdosielatel->setText(QStringLiteral("Nitra"));
        w.ui().mnuNajdi->trigger();
        QVERIFY(w.ui().gbFilter->isVisible());
        QVERIFY(w.ui().filterD_POSTY1->hasFocus());
        // The fields keep what they held.
        QCOMPARE(w.ui().filterOdosielatel->text(), QStringLiteral("Nitra"));
        w.ui().tbFilter->trigger();
        QVERIFY(!w.ui().gbFilter->isVisible());
        QVERIFY(testing::clickButton(w.form.get(), QStringLiteral("btnDennikFilter")));
        QVERIFY(w.ui().gbFilter->isVisible());
        w.ui().btnDennikFilter->click();
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
        w.ui().tbFilter->trigger();
        QVERIFY(!w.ui().gbFilter->isVisible());
        // The type boxes offer the configured types.
        QCOMPARE(w.ui().filterTYP3->count(), 3);
        QCOMPARE(w.ui().filterTYP3->itemText(2), QStringLiteral("E"));
    }

    // Each row: the fields typed as a clerk would, Enter in the last one, and the records shown.
    void applyPanel_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty panel: the last week, that day included")
            << QStringList{} << QStringList{"A-240001-", "A-240002-"};
        QTest::newRow("both bounds inclusive")
            << QStringList{"filterD_POSTY1=" + d(8), "filterD_POSTY2=" + d(7)} << QStringList{"A-240002-", "A-240003-"};
        QTest::newRow("a date typed in part is ignored")
            << QStringList{"filterD_POSTY1=0803", "filterC_POSTY=a-2400"}
            << QStringList{"A-240001-", "A-240002-", "A-240003-", "A-240004-"};
        QTest::newRow("addressee by its beginning, typed in lower case")
            << QStringList{"filterAdresat=ekon"} << QStringList{"A-240001-", "A-240004-"};
        QTest::newRow("sender with an apostrophe") << QStringList{"filterOdosielatel=O'Brien"} << QStringList{"A-240001-"};
        QTest::newRow("amount in SQL syntax") << QStringList{"filterHODNOTA=12.50"} << QStringList{"A-240001-"};
        QTest::newRow("amount with a decimal comma: the empty list")
            << QStringList{"filterOdosielatel=Nitra", "filterHODNOTA=12,50"} << QStringList{};
        QTest::newRow("a day that does not exist: the empty list") << QStringList{"filterD_POSTY1=310224"} << QStringList{};
    }
    void applyPanel()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, shown);
        Window w;
        w.ui().filterKRAJINA->setCurrentIndex(1);
        w.ui().filterTYP1->setCurrentIndex(2);
        w.ui().filterTYP3->setCurrentIndex(-1);
        w.ui().btnDennikFilter->click();
        QString last = QStringLiteral("filterObsah");
        for (const QString &entry : typed) {
            last = entry.section(QLatin1Char('='), 0, 0);
            QVERIFY2(testing::typeInto(w.form.get(), last, entry.section(QLatin1Char('='), 1)), qPrintable(last));
        }
        QVERIFY(testing::pressKey(w.form.get(), last, Qt::Key_Return));
        QCOMPARE(w.ids(), shown);
        QCOMPARE(w.messages(), 0);
        // Whatever the outcome, the panel is emptied and hidden; the two unread boxes keep their choice.
        QVERIFY(!w.ui().gbFilter->isVisible());
        for (QLineEdit *edit : w.ui().gbFilter->findChildren<QLineEdit *>()) {
            if (edit == w.ui().filterD_POSTY1 || edit == w.ui().filterD_POSTY2)
                QCOMPARE(edit->displayText(), QStringLiteral("__.__.20__"));
            else if (edit->parent() != w.ui().filterKRAJINA && edit->parent() != w.ui().filterTYP1)
                QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        }
        QCOMPARE(w.ui().filterTYP3->currentIndex(), -1);
        QCOMPARE(w.ui().filterKRAJINA->currentText(), QStringLiteral("ZAH"));
        QCOMPARE(w.ui().filterTYP1->currentText(), QStringLiteral("O"));
    }

    void typeAndMarkFromThePanel()
    {
        Window w;
        w.ui().btnDennikFilter->click();
        w.ui().filterTYP3->setCurrentIndex(2);
        w.ui().filterZNACKA->setEditText(QStringLiteral("A"));
        w.ui().btnDennikFiltruj->click();
        QCOMPARE(w.ids(), QStringList{"A-240003-"});
        QCOMPARE(w.ui().filterZNACKA->currentText(), QString());
    }

    void quickFilters_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Nezaradené") << "popFilterNezaradene" << "" << QStringList{"A-240001-", "A-240003-", "A-240004-"};
        QTest::newRow("Doporučené") << "popFilterDOP" << "" << QStringList{"A-240001-"};
        QTest::newRow("Nevybavené") << "popFilterNevybavene" << "" << QStringList{"A-240004-"};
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
        SetSQL(w.dm->QKolvar, QStringLiteral("select * from Kolvar where\r\n"));
        w.ui().popFilterNezaradene->trigger();
        QVERIFY(!w.dm->QKolvar.Active());
        QCOMPARE(w.messages(), 1);
    }

    void unresolvedPage()
    {
        Window w;
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
        QCOMPARE(w.ui().lNevybavene->text(),
                 QStringLiteral("Nevybavené registratúrne záznamy pridelené používateľovi \"novak\" alebo útvaru \"Ekonomický odbor\":"));
        // Assigned to the user or the department, after the day 31 days back.
        QCOMPARE(w.ids(), (QStringList{"A-240001-", "A-240002-", "A-240003-"}));
        QCOMPARE(w.ui().DBgNevybavene->model()->rowCount(), 3);
        // Every time the page is shown, the list is read again.
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabKolvar);
        w.showOffice1();
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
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
        const bool dossiers = control.contains(QLatin1String("Spisy"));
        w.ui().pcKolvar->setCurrentWidget(dossiers ? w.ui().tabRSpisy : w.ui().tabKolvar);
        (dossiers ? w.ui().btnSpisyFilter : w.ui().btnDennikFilter)->click();
        QGroupBox *panel = dossiers ? w.ui().gbSpisyFilter : w.ui().gbFilter;
        QVERIFY(panel->isVisible());
        const QString before = GetSQL(dossiers ? w.dm->QRSpisy : w.dm->QKolvar);
        if (control == QLatin1String("filterD_POSTY1"))
            QVERIFY(testing::typeInto(w.form.get(), control, QStringLiteral("12")));  // a date begun
        QVERIFY(testing::pressKey(w.form.get(), control, Qt::Key_Return));
        QVERIFY2(!panel->isVisible(), "the panel was not applied");
        const QString after = GetSQL(dossiers ? w.dm->QRSpisy : w.dm->QKolvar);
        QVERIFY(after != before);
        if (dossiers)
            QVERIFY(after.contains(QLatin1String("d_vybav IS NULL")) != w.ui().filterSpisyVsetky->isChecked());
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
        w.form->resize(1000, 640);
        const bool dossiers = page == QLatin1String("tabRSpisy");
        if (dossiers) {
            w.ui().filterSpisyVsetky->setChecked(true);
            w.ui().btnSpisyFiltruj->click();
        }
        w.ui().pcKolvar->setCurrentWidget(dossiers ? w.ui().tabRSpisy : w.ui().tabKolvar);
        auto *grid = dossiers ? w.ui().DBgSpisy : w.ui().DBgDennik;
        // Rows everywhere behind the panel, in a colour the panel has nowhere.
        grid->setAlternateRowColor(QColor(255, 0, 255));
        grid->setDrawCellHook([](int, const db::Field *, db::Query &, widgets::CellStyle &style) { style.background = QColor(255, 0, 255); });
        grid->verticalHeader()->setDefaultSectionSize(12);
        (dossiers ? w.ui().btnSpisyFilter : w.ui().btnDennikFilter)->click();
        QGroupBox *panel = dossiers ? w.ui().gbSpisyFilter : w.ui().gbFilter;
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(grid->geometry().contains(panel->geometry()));
        QVERIFY(panel->geometry().right() > grid->geometry().center().x());
        QVERIFY(panel->geometry().bottom() > grid->geometry().center().y());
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
        w.ui().btnDennikFilter->click();
        QVERIFY(testing::typeInto(w.form.get(), QStringLiteral("filterObsah"), QStringLiteral("Porada")));
        w.ui().btnDennikFiltruj->click();
        const QString filtered = GetSQL(w.dm->QKolvar);
        QCOMPARE(w.ids(), QStringList{"A-240004-"});
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
        QCOMPARE(w.ids(), (QStringList{"A-240001-", "A-240002-", "A-240003-"}));
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabKolvar);
        QCOMPARE(GetSQL(w.dm->QKolvar), filtered);
        QCOMPARE(w.ids(), QStringList{"A-240004-"});
        // Through the dossier page too.
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabRSpisy);
        QCOMPARE(w.ids(), QStringList{"A-240004-"});

        w.ui().pcKolvar->setCurrentWidget(w.ui().tabNevybavene);
        w.ui().cbRPodatelne->setCurrentIndex(1);
        w.form->cbRPodatelneChange();
        QCOMPARE(w.ids(), QStringList{"B-240001-"});
        w.ui().pcKolvar->setCurrentWidget(w.ui().tabKolvar);
        QCOMPARE(w.ids(), QStringList{"B-240001-"});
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
        SetSQL(w.dm->QKolvar, QStringLiteral("select * from Kolvar where id_posty='A-240001-'"));
        w.dm->QKolvar.Open();
        w.dm->QRSpisy.Close();
        SetSQL(w.dm->QRSpisy, QStringLiteral("select * from RSpisy where id_spisu='S-1'"));
        w.dm->QRSpisy.Open();
        auto *view = w.form->findChild<widgets::DBGrid *>(grid);
        QVERIFY(view);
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
