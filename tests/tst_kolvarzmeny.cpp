// The history window: the change log of the journal's current record.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "journal/KolvarZmeny.h"
#include "widgets/DBGrid.h"

#include <QPushButton>
#include <QTest>

namespace {

using Rows = QList<QStringList>;

// Records A and B with change-log rows (one of an action no table names), and record C without.
struct History {
    History()
    {
        f.createDatabase(QStringLiteral(
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-');\n"
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240002, 'A-240002-');\n"
            "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240003, 'A-240003-');\n"
            "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
            "VALUES ('A-240001-', julianday('2024-03-05 09:15:40'), 'novak', 2, 'Ekonomický odbor');\n"
            "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
            "VALUES ('A-240001-', julianday('2024-03-04 16:02:00'), 'novak', 0, '');\n"
            "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
            "VALUES ('A-240001-', julianday('2024-03-05 09:15:40'), 'kovacova', 1, 'vec');\n"
            "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
            "VALUES ('A-240001-', julianday('2024-03-06 08:00:00'), 'novak', 9, 'neznáma akcia');\n"
            "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) "
            "VALUES ('A-240002-', julianday('2024-03-06 10:30:00'), 'kovacova', 4, 'vybavené');\n"));
        dm = &f.create();
        dm->SetPodatelna(1);
        dm->QKolvar.Open();
    }

    // Shows the history of the record and returns the rows the grid showed, as texts.
    Rows show(const QString &id)
    {
        if (!dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}))
            qFatal("no record %s", qPrintable(id));
        Rows rows;
        f.dialogs.queueModal([&](QDialog *dlg) -> int {
            auto *grid = dlg->findChild<widgets::DBGrid *>(QStringLiteral("DBgZmeny"));
            const QAbstractItemModel *m = grid->model();
            QStringList titles;
            for (int c = 0; c < m->columnCount(); ++c)
                titles << m->headerData(c, Qt::Horizontal).toString();
            rows << titles;
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
                rows << cells;
            }
            dlg->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            return QDialog::Accepted;
        });
        if (!form)
            form = std::make_unique<TKolvarZmenyForm>(*dm);
        widgets::DialogService::instance().runModal(form.get());
        return rows;
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TKolvarZmenyForm> form;
};

const QStringList Titles{QStringLiteral("Dátum a čas"), QStringLiteral("Akcia"), QStringLiteral("Užívateľ"), QStringLiteral("Poznámka")};

}  // namespace

class TestKolvarZmeny : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    // Each showing reads the log of the record current at that moment, oldest first and by
    // action within the same moment; actions without a name are left out.
    void historyOfOneRecordThenAnother()
    {
        History h;
        const Rows a = h.show(QStringLiteral("A-240001-"));
        QVERIFY(!h.dm->QKolvarZmeny.Active());
        const Rows b = h.show(QStringLiteral("A-240002-"));
        const Rows c = h.show(QStringLiteral("A-240003-"));
        KOLVAR_VERIFY_SCRIPT(h.f.dialogs);
        QCOMPARE(a, Rows({Titles,
                          {"04.03.2024 16:02", "Zaevidovanie", "novak", ""},
                          {"05.03.2024 09:15", "Zmena", "kovacova", "vec"},
                          {"05.03.2024 09:15", "Pridelenie", "novak", "Ekonomický odbor"}}));
        QCOMPARE(b, Rows({Titles, {"06.03.2024 10:30", "Vybavenie", "kovacova", "vybavené"}}));
        QCOMPARE(c, Rows({Titles}));
        QVERIFY(!h.dm->QKolvarZmeny.Active());
    }

    // The moment is shown in the desktop's one date form, the year whole.
    void momentInTheLocalesDateForm()
    {
        History h;
        platform::FormatSettings::setCurrent(platform::FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        const Rows b = h.show(QStringLiteral("A-240002-"));
        platform::FormatSettings::setCurrent(platform::FormatSettings::slovak());
        QCOMPARE(b.value(1).value(0), QStringLiteral("03/06/2024 10:30"));
    }

    // The log query may still be open on the record posted last: the window reads afresh.
    void readsAfreshWhenTheLogQueryWasLeftOpen()
    {
        History h;
        h.dm->QKolvar.Locate(QStringLiteral("id_posty"), {QStringLiteral("A-240002-")});
        h.dm->QKolvarZmeny.Open();
        const Rows a = h.show(QStringLiteral("A-240001-"));
        QCOMPARE(a.size(), 4);
        QCOMPARE(a.at(1).at(1), QStringLiteral("Zaevidovanie"));
    }
};

KOLVAR_TEST_MAIN(TestKolvarZmeny)
#include "tst_kolvarzmeny.moc"
