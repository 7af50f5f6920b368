// Rules of registry records and dossiers, the change log and the control code, through the data module.
#include "DataModuleFixture.h"

#include "util/ControlDigest.h"
#include "util/Errors.h"

#include <QCryptographicHash>
#include <QTest>

using widgets::MsgIcon;
using widgets::MsgResult;

namespace {

// Fixed moment the helper's clock returns unless a test sets another. It yields the dates and
// numbers expected below: 5.3.2024, and year 24 in numbers such as 240001 and identities such as
// A-240001-.
const QDateTime Noon2024(QDate(2024, 3, 5), QTime(12, 0));

// A data module on a fresh demo database, at a fixed moment, in office 1 (sign A).
struct Records {
    // The default ini sets Zmena=2, the policy the tests below call "free", and KontrolnyKod=1, so
    // posted records carry a control code. Tests needing another edit policy or no code pass their
    // own ini. The sql text is handed to createDatabase before the data module is created.
    explicit Records(const QString &ini = QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=1\n"), const QString &sql = QString())
    {
        f.createDatabase(sql);
        f.writeIni(ini);
        dm = &f.createInOffice(1);
        // The clock is a lambda that reads the member now through this. A test can change r.now
        // after construction, as numbering does, and every later default date and number follows
        // it.
        dm->Now = [this] { return now; };
    }
    // Shorthand for a field of the main records dataset QKolvar, looked up by its Latin-1 name.
    // The returned reference lets tests both read and set the field.
    db::Field &field(const char *name) { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    // Appends and posts a reserved record of the given type, as the journal window's "new" command does.
    QString reserve(const QString &type = QStringLiteral("D"))
    {
        dm->QKolvar.Append();
        field("typ_posty1").setAsString(type);
        field("odosielatel").setAsString(QStringLiteral("-"));
        field("adresat").setAsString(QStringLiteral("-"));
        // Sender and addressee get the placeholder "-". changeLog shows that a post made this way
        // writes no change-log row, while filling in the real sender later counts as a change
        // (action 1).
        dm->QKolvar.Post();
        // Read after Post, so it is the identity assigned on Append. For the first record of
        // office 1 at Noon2024 that is A-240001-.
        return field("id_posty").AsString();
    }
    QList<int> actions(const QString &id)
    {
        db::Query q(&dm->DBR);
        // Rows are ordered by their id, so the list keeps the order in which the actions were
        // logged. changeLog compares that order, for example {0, 2, 1}.
        q.setSQLText(QStringLiteral("select akcia from KolvarZmeny where id_posty='%1' order by id").arg(id));
        q.Open();
        QList<int> out;
        // An identity with no change-log rows yields an empty list, not an error.
        for (q.First(); !q.Eof(); q.Next())
            out << int(q.Fields(0).AsInteger());
        return out;
    }
    // The fixture owns the database folder, the ini and the data module. dm points at the module
    // created in the constructor.
    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now = Noon2024;
};

// Whether another workstation can write at once (it waits 200 ms for a lock at the most).
bool anotherWorkstationCanWrite(const QString &database)
{
    // A separate connection to the same database file stands in for a second workstation.
    db::Connection other;
    other.DatabaseName = database;
    other.Open();
    // With a 200 ms busy timeout, a write that meets a lock held by the data module fails soon
    // with an error instead of waiting. The catch below turns that error into false.
    other.execute(QStringLiteral("PRAGMA busy_timeout = 200"));
    try {
        // The update sets popis to its own value, so the probe needs write access without altering
        // any data.
        other.execute(QStringLiteral("UPDATE RAkcie SET popis=popis WHERE akcia=0"));
        // The write counts only once committed, so a lock that is met at commit time also ends in
        // the catch.
        other.SQLTransaction().CommitRetaining();
        return true;
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Tries a write from another workstation while each message box is shown: no lock of ours
// may make it wait.
class WritingWhileAsked : public widgets::ScriptedDialogService {
public:
    explicit WritingWhileAsked(const QString &database) : m_database(database) {}
    // Each message box first probes whether another connection can write, and counts the outcome
    // in writes or blocked. It then answers from the scripted queue like the base service. A test
    // thus learns whether the data module held a lock while the user was being asked.
    MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, widgets::MsgButtons buttons) override
    {
        anotherWorkstationCanWrite(m_database) ? ++writes : ++blocked;
        return ScriptedDialogService::messageBox(title, text, icon, buttons);
    }
    int writes = 0;
    int blocked = 0;

private:
    QString m_database;
};

}  // namespace

// Each slot that touches data builds its own Records on a fresh database. No rows or module state
// pass from one test to the next.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void numbering_data()
    {
        // Each pair becomes an inserted row before the module starts, for example
        // "1,240016;1,240003" gives two rows of office 1.
        QTest::addColumn<QString>("existing");  // office,c_posty pairs
        QTest::addColumn<int>("office");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("cPosty");
        QTest::addColumn<QString>("idPosty");
        // Worked example: office 2 on 2.1.2025 with no rows gets year 25 times 10000 plus 1, which
        // is 250001. Its identity uses office 2's sign B.
        QTest::newRow("first of an office in a year") << "" << 2 << QDate(2025, 1, 2) << 250001 << "B-250001-";
        // The highest number of office 1 in 2024 is 240016, so the next is 240017. It is listed
        // before 240003, so row order does not matter.
        QTest::newRow("next one") << "1,240016;1,240003" << 1 << QDate(2024, 3, 5) << 240017 << "A-240017-";
        // Office 2's 240040 and office 1's 230055 from 2023 lie outside office 1's 2024 range, so
        // numbering restarts at 240001.
        QTest::newRow("other office not counted") << "2,240040" << 1 << QDate(2024, 3, 5) << 240001 << "A-240001-";
        QTest::newRow("last year not counted") << "1,230055" << 1 << QDate(2024, 1, 1) << 240001 << "A-240001-";
        // Office 7 has no sign in the office list, so its identity begins with "?".
        QTest::newRow("office missing from the list") << "" << 7 << QDate(2024, 3, 5) << 240001 << "?-240001-";
    }
    void numbering()
    {
        QFETCH(QString, existing);
        QFETCH(int, office);
        QFETCH(QDate, today);
        QFETCH(int, cPosty);
        QFETCH(QString, idPosty);
        QString sql;
        for (const QString &pair : existing.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = pair.split(QLatin1Char(','));
            // Each row gets a throwaway identity such as x240016-1. The numbering can therefore
            // depend only on c_podatelne and c_posty.
            sql += QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (%1, %2, 'x%2-%1');").arg(p[0], p[1]);
        }
        Records r(QStringLiteral("[Zaznamy]\nZmena=2\n"), sql);
        // Set after construction but before Append, so the clock lambda returns 9:00 on this day
        // while numbers and dates are worked out.
        r.now = QDateTime(today, QTime(9, 0));
        r.dm->SetPodatelna(qint16(office));
        // Append alone fills in the number, identity and defaults checked below; nothing is
        // posted.
        r.dm->QKolvar.Append();
        QCOMPARE(r.field("c_podatelne").AsInteger(), office);
        QCOMPARE(r.field("c_posty").AsInteger(), cPosty);
        QCOMPARE(r.field("id_posty").AsString(), idPosty);
        // Both dates land on midnight of today, although the clock reads 9:00.
        QCOMPARE(r.field("d_posty").AsDateTime(), QDateTime(today, QTime(0, 0)));
        QCOMPARE(r.field("d_vystav").AsDateTime(), QDateTime(today, QTime(0, 0)));
        // novak is the user name the fixture's module runs under, as every test here expects.
        QCOMPARE(r.field("kto_zapis").AsString(), QStringLiteral("novak"));
        QCOMPARE(r.field("stav_posty").AsInteger(), 0);
        QCOMPARE(r.field("posledna_akcia").AsInteger(), 0);
    }

    void aFullYearIsRefused()
    {
        // 249999 is the last number of office 1's 2024 range (24 times 10000 plus 9999). The next
        // one, 250000, would fall into 2025's range.
        Records r(QStringLiteral("[Zaznamy]\nZmena=2\n"),
                  QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 249999, 'A-249999-');"));
        // After reopening, the dataset holds the one inserted row that RecordCount checks after
        // the refused Append.
        r.dm->QKolvar.Close();
        r.dm->QKolvar.Open();
        try {
            r.dm->QKolvar.Append();
            QFAIL("a record numbered into next year's range");
        } catch (const EDatabaseError &e) {
            // The refusal message must mention 9999, the last number a year can take.
            QVERIFY2(e.message().contains(QStringLiteral("9999")), qPrintable(e.message()));
        }
        // The refused Append leaves the dataset browsing, with no appended row and no pending
        // change.
        QCOMPARE(r.dm->QKolvar.State(), db::DatasetState::Browse);
        QCOMPARE(r.dm->QKolvar.RecordCount(), 1);
        QCOMPARE(r.dm->QKolvar.ChangeCount(), 0);
    }

    void invoiceMark()
    {
        // Setting znacka to EF12 while adresat is empty fills in addressee FU, currency EUR and a
        // default subject. In this test EF12 and EF10 act as invoice marks and A1-05 as an
        // ordinary one.
        Records r;
        r.reserve();
        r.dm->QKolvar.Edit();
        r.field("adresat").setAsString(QString());
        r.field("znacka").setAsString(QStringLiteral("EF12"));
        QCOMPARE(r.field("adresat").AsString(), QStringLiteral("FU"));
        QCOMPARE(r.field("mena").AsString(), QStringLiteral("EUR"));
        QCOMPARE(r.field("vec").AsString(), QStringLiteral("Faktúra za energie"));  // default subject into an empty one
        r.field("vs").setAsString(QStringLiteral("2024001"));
        r.field("hodnota").setAsFloat(120);
        // EUR is the home currency, so hodn_dom takes the 120 unchanged and no rate dialog opens.
        QCOMPARE(r.field("hodn_dom").AsFloat(), 120.0);  // home currency: rate 1, nothing asked

        // A filled-in addressee and subject stay.
        r.field("adresat").setAsString(QStringLiteral("Ekonomický odbor"));
        // A second invoice mark keeps the addressee and subject the user already has.
        r.field("znacka").setAsString(QStringLiteral("EF10"));
        QCOMPARE(r.field("adresat").AsString(), QStringLiteral("Ekonomický odbor"));
        QCOMPARE(r.field("vec").AsString(), QStringLiteral("Faktúra za energie"));

        // Back to an ordinary mark: no invoice data left.
        r.field("znacka").setAsString(QStringLiteral("A1-05"));
        // Switching back to an ordinary mark empties vs and mena and zeroes both amounts.
        QCOMPARE(r.field("vs").AsString(), QString());
        QCOMPARE(r.field("mena").AsString(), QString());
        QCOMPARE(r.field("hodnota").AsFloat(), 0.0);
        QCOMPARE(r.field("hodn_dom").AsFloat(), 0.0);
        // No dialog may have opened anywhere in this test; on failure the script problems are
        // printed.
        QVERIFY2(r.f.dialogs.calls().isEmpty(), qPrintable(r.f.dialogs.scriptProblems()));
    }

    void exchangeRate_data()
    {
        QTest::addColumn<QString>("mena");
        QTest::addColumn<double>("hodnota");
        // The text typed into the rate dialog: "cancel" cancels it, and "-" means the dialog must
        // not open.
        QTest::addColumn<QString>("answer");  // "cancel", "-" for not asked
        QTest::addColumn<double>("hodnDom");
        // Worked example: 250 CZK at rate 25 gives 250 / 25 = 10, so the home amount is the amount
        // divided by the rate.
        QTest::newRow("foreign currency") << "CZK" << 250.0 << "25" << 10.0;
        // 100 / 1,25 gives 80, so a decimal comma is read as the separator.
        QTest::newRow("decimal comma") << "USD" << 100.0 << "1,25" << 80.0;
        // Rate 0 leaves hodn_dom at the 7 the test preset, not 250 / 0.
        QTest::newRow("rate 0 leaves the amount") << "CZK" << 250.0 << "0" << 7.0;
        // Cancelling counts as rate 1: 250 / 1 gives 250.
        QTest::newRow("cancel takes rate 1") << "CZK" << 250.0 << "cancel" << 250.0;
        QTest::newRow("home currency asks nothing") << "EUR" << 250.0 << "-" << 250.0;
        QTest::newRow("zero amount asks nothing") << "CZK" << 0.0 << "-" << 0.0;
    }
    void exchangeRate()
    {
        QFETCH(QString, mena);
        QFETCH(double, hodnota);
        QFETCH(QString, answer);
        QFETCH(double, hodnDom);
        Records r;
        r.reserve();
        r.dm->QKolvar.Edit();
        // Preset to 7 so the rate-0 row can show that hodn_dom is left as it was.
        r.field("hodn_dom").setAsFloat(7);
        r.field("mena").setAsString(mena);  // no amount yet: nothing to convert
        // The answer must be queued before hodnota is set, because setting hodnota is what opens
        // the rate dialog.
        if (answer == QLatin1String("cancel"))
            r.f.dialogs.queueInputCancel();
        else if (answer != QLatin1String("-"))
            r.f.dialogs.queueInput(answer);
        r.field("hodnota").setAsFloat(hodnota);
        QCOMPARE(r.field("hodn_dom").AsFloat(), hodnDom);
        KOLVAR_VERIFY_SCRIPT(r.f.dialogs);
        if (answer != QLatin1String("-")) {
            // The last dialog is the rate prompt. Its text is the currency and its offered value
            // is 1.
            const auto call = r.f.dialogs.calls().last();
            QCOMPARE(call.title, QStringLiteral("Zadaj kurz pre prepočet meny"));
            QCOMPARE(call.text, mena);
            QCOMPARE(call.value, QStringLiteral("1"));
        }
    }

    void rateThatIsNoNumber()
    {
        Records r;
        r.reserve();
        r.dm->QKolvar.Edit();
        r.field("mena").setAsString(QStringLiteral("CZK"));
        r.field("hodn_dom").setAsFloat(7);
        // A non-numeric answer for the rate.
        r.f.dialogs.queueInput(QStringLiteral("dvadsať"));
        // Setting the amount then throws EConvertError, and hodn_dom keeps the preset 7.
        QVERIFY_THROWS_EXCEPTION(EConvertError, r.field("hodnota").setAsFloat(250));
        QCOMPARE(r.field("hodn_dom").AsFloat(), 7.0);
    }

    void dateValidation_data()
    {
        QTest::addColumn<QString>("field");
        // d_posty is set before the checked change; "" clears it.
        QTest::addColumn<QString>("posty");  // d_posty before the change, "" for none
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("record date today") << "d_posty" << "5.3.2024" << "5.3.2024" << "";
        // 6.3.2024 is the day after the clock's date, so it is refused with this exact text.
        QTest::newRow("record date tomorrow") << "d_posty" << "5.3.2024" << "6.3.2024" << "Datum je väčší ako aktuálny datum !";
        // An issue date before the record date is accepted, while the same date as or a later date
        // than d_posty (4.3) is refused.
        QTest::newRow("issued before the record") << "d_vystav" << "4.3.2024" << "1.3.2024" << "";
        QTest::newRow("issued after the record")
            << "d_vystav" << "4.3.2024" << "5.3.2024" << "Datum vystavenia je väčší ako dátum prijatia pošty !";
        // With d_posty empty, even an issue date in 2000 is refused.
        QTest::newRow("no record date refuses any")
            << "d_vystav" << "" << "1.1.2000" << "Datum vystavenia je väčší ako dátum prijatia pošty !";
    }
    void dateValidation()
    {
        QFETCH(QString, field);
        QFETCH(QString, posty);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Records r;
        r.dm->QKolvar.Append();
        // Append gives d_vystav today's date, as numbering shows. Clearing it leaves the checked
        // field's new value as the only issue date in play.
        r.field("d_vystav").Clear();
        r.field("d_posty").setAsString(posty);
        db::Field &f = r.dm->QKolvar.FieldByName(field);
        const QString before = f.AsString();
        try {
            f.setAsString(value);
            QVERIFY2(message.isEmpty(), "accepted");
            QCOMPARE(f.AsString(), value);
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(f.AsString(), before);
        }
    }

    void appendOnlyColumns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("policy");
        // Append-only columns accept a new value only if it begins with the old one, here
        // "Žiadosť" followed by more text.
        QTest::newRow("text appended") << "vec" << "Žiadosť" << "Žiadosť o predĺženie" << true << 0;
        // Capitals of non-ASCII letters do not match: Ž and ž count as different, so both the
        // capitalised and the lower-case variants are refused.
        QTest::newRow("same word in capitals") << "vec" << "Žiadosť" << "ŽIADOSŤ" << false << 0;
        QTest::newRow("lower-case word with more text") << "vec" << "Žiadosť" << "žiadosť o predĺženie" << false << 0;
        // ASCII letters compare without case, so "ZIADOST o dalsie" counts as extending "Ziadost".
        QTest::newRow("ASCII letters ignore case") << "vec" << "Ziadost" << "ZIADOST o dalsie" << true << 0;
        QTest::newRow("shorter") << "vec" << "Žiadosť" << "Žiados" << false << 0;
        // An empty old value accepts any new text.
        QTest::newRow("empty before accepts anything") << "komu_pridel" << "" << "Ekonomický odbor" << true << 0;
        // A different text that does not start with the old one is refused.
        QTest::newRow("resolution way changed") << "sposob_vybav" << "vzaté na vedomie" << "odpoveď" << false << 0;
        // A date column accepts only the same date; 2.3.2024 instead of 1.3.2024 is refused.
        QTest::newRow("date unchanged") << "d_pridel" << "1.3.2024" << "1.3.2024" << true << 0;
        QTest::newRow("date changed") << "d_pridel" << "1.3.2024" << "2.3.2024" << false << 0;
        // Under Zmena=1 the append-only rule does not apply, so capitals are accepted.
        QTest::newRow("same-day policy: no append-only rule") << "vec" << "Žiadosť" << "ŽIADOSŤ" << true << 1;
    }
    void appendOnlyColumns()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, accepted);
        QFETCH(int, policy);
        Records r(QStringLiteral("[Zaznamy]\nZmena=%1\n").arg(policy));
        r.dm->QKolvar.Append();
        r.field("odosielatel").setAsString(QStringLiteral("Mesto"));
        r.field("adresat").setAsString(QStringLiteral("Úrad"));
        r.dm->QKolvar.FieldByName(field).setAsString(before);
        r.dm->QKolvar.Post();
        // The log row count after the first post, so a refused second post can be shown to add
        // none.
        const int logRows = scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarZmeny")).toInt();
        r.dm->QKolvar.Edit();
        r.dm->QKolvar.FieldByName(field).setAsString(after);
        try {
            r.dm->QKolvar.Post();
            QVERIFY2(accepted, "the change was accepted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Obsah pola \"%1\" nemôže byť zmenený len doplnený!").arg(field));
            // The edit goes on with the user's values; nothing written or logged.
            QCOMPARE(r.dm->QKolvar.State(), db::DatasetState::Edit);
            QCOMPARE(r.dm->QKolvar.FieldByName(field).AsString(), after);
            QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarZmeny")).toInt(), logRows);
            // Nothing may be left queued in the change-log dataset either.
            QVERIFY(!r.dm->QKolvarZmeny.UpdatesPending());
        }
    }

    void editPolicies_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("filledIn");
        QTest::addColumn<bool>("canEdit");
        QTest::addColumn<bool>("current");
        // Policy 0: a filled-in record cannot be edited even on its own day. Only a record without
        // sender and addressee stays editable.
        QTest::newRow("strict, today") << 0 << 0 << true << false << true;
        QTest::newRow("strict, yesterday") << 0 << 1 << true << false << false;
        QTest::newRow("strict, being filled in") << 0 << 1 << false << true << false;
        // Policy 1: a record can be edited only on its record date; the day after it cannot.
        QTest::newRow("same day, today") << 1 << 0 << true << true << true;
        QTest::newRow("same day, yesterday") << 1 << 1 << true << false << false;
        // Policy 2: a record 400 days old is still editable and still counts as current.
        QTest::newRow("free, last year") << 2 << 400 << true << true << true;
    }
    void editPolicies()
    {
        QFETCH(int, policy);
        QFETCH(int, daysAgo);
        QFETCH(bool, filledIn);
        QFETCH(bool, canEdit);
        QFETCH(bool, current);
        Records r(QStringLiteral("[Zaznamy]\nZmena=%1\n").arg(policy));
        r.dm->QKolvar.Append();
        // The record date is midnight daysAgo days before the clock, for example 1 gives 4.3.2024.
        r.field("d_posty").setAsDateTime(QDateTime(r.now.date().addDays(-daysAgo), QTime(0, 0)));
        if (filledIn) {
            r.field("odosielatel").setAsString(QStringLiteral("Mesto"));
            r.field("adresat").setAsString(QStringLiteral("Úrad"));
        }
        r.dm->QKolvar.Post();
        QCOMPARE(r.dm->CanEditZaznam(), canEdit);
        QCOMPARE(r.dm->IsCurrentZaznam(), current);
    }

    void deletePolicies_data()
    {
        QTest::addColumn<int>("policy");
        QTest::newRow("strict keeps the row") << 0;
        QTest::newRow("same day removes it") << 1;
        QTest::newRow("free removes it") << 2;
    }
    void deletePolicies()
    {
        QFETCH(int, policy);
        Records r(QStringLiteral("[Zaznamy]\nZmena=%1\n").arg(policy));
        const QString id = r.reserve();
        const QString other = r.reserve();
        // Attachments of both records, and a change-log row of the first.
        for (const QString &rec : {id, other})
            r.dm->DBR.execute(QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor) VALUES (?, 'a.pdf', 'a.pdf')"), {rec});
        r.dm->DBR.execute(QStringLiteral("INSERT INTO KolvarZmeny (id_posty, akcia) VALUES (?, 1)"), {id});
        // Rows written straight through DBR are followed by Unlock before the datasets are used
        // again, as in the other tests here.
        r.dm->Unlock();
        QVERIFY(r.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        r.dm->DeleteZaznam();
        auto count = [&](const QString &table, const QString &rec) {
            return scalar(r.dm->DBR, QStringLiteral("select count(*) from %1 where id_posty='%2'").arg(table, rec)).toInt();
        };
        // Policy 0 keeps the row, marks it with stav_posty -1 and keeps its attachment. Policies 1
        // and 2 remove both the row and its attachments.
        if (policy == 0) {
            QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select stav_posty from Kolvar where id_posty='%1'").arg(id)).toInt(), -1);
            QCOMPARE(count(QStringLiteral("KolvarPrilohy"), id), 1);
        } else {
            QCOMPARE(count(QStringLiteral("Kolvar"), id), 0);
            QCOMPARE(count(QStringLiteral("KolvarPrilohy"), id), 0);
        }
        // Under every policy the change-log row stays, and the other record and its attachment are
        // untouched.
        QCOMPARE(count(QStringLiteral("KolvarZmeny"), id), 1);
        QCOMPARE(count(QStringLiteral("KolvarPrilohy"), other), 1);
        QCOMPARE(count(QStringLiteral("Kolvar"), other), 1);
    }

    void changeLog()
    {
        Records r;
        // Reserved record filled in and assigned in one save: actions 0 and 2, no 1.
        const QString id = r.reserve();
        // A reserved record's post logs nothing.
        QCOMPARE(r.actions(id), QList<int>());
        r.dm->QKolvar.Edit();
        r.field("odosielatel").setAsString(QStringLiteral("Mestský úrad"));
        r.field("adresat").setAsString(QStringLiteral("Sekretariát primátora"));
        r.field("vec").setAsString(QStringLiteral("Žiadosť"));
        r.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        r.dm->QKolvar.Post();
        // One post that fills in the record and assigns it logs 0 and then 2, and no 1.
        QCOMPARE(r.actions(id), (QList<int>{0, 2}));
        // The assignment row stores the department in poznamka and the user in kto_zapis.
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select poznamka from KolvarZmeny where akcia=2")).toString(),
                 QStringLiteral("Ekonomický odbor"));
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select kto_zapis from KolvarZmeny where akcia=2")).toString(),
                 QStringLiteral("novak"));

        // Two descriptive columns changed: one action 1.
        r.dm->QKolvar.Edit();
        r.field("poznamka").setAsString(QStringLiteral("urgentné"));
        r.field("listy").setAsInteger(3);
        r.dm->QKolvar.Post();
        // Changing two watched columns in one post adds a single action 1.
        QCOMPARE(r.actions(id), (QList<int>{0, 2, 1}));

        // A column outside the watched range logs nothing.
        r.dm->QKolvar.Edit();
        // id_spisu is not a watched column, so the count stays at 3.
        r.field("id_spisu").setAsString(id);
        r.dm->QKolvar.Post();
        QCOMPARE(r.actions(id).size(), 3);

        // Only the sender filled in on a reserved record: a change (1), not the first save (0).
        const QString half = r.reserve();
        r.dm->QKolvar.Edit();
        r.field("odosielatel").setAsString(QStringLiteral("Mesto"));
        r.dm->QKolvar.Post();
        QCOMPARE(r.actions(half), QList<int>{1});

        // Resolution on a new record's first post: action 4.
        r.dm->QKolvar.Append();
        // A resolution date on a new record's first post logs action 4 alone, not 0.
        r.field("d_vybav").setAsDateTime(r.now);
        r.dm->QKolvar.Post();
        QCOMPARE(r.actions(r.field("id_posty").AsString()), QList<int>{4});

        // The history query lists them with the action names.
        QVERIFY(r.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        // Reopened after Locate, the history query lists the three rows of that record. The row
        // current after opening is named Zaevidovanie.
        r.dm->QKolvarZmeny.Close();
        r.dm->QKolvarZmeny.Open();
        QCOMPARE(r.dm->QKolvarZmeny.RecordCount(), 3);
        QCOMPARE(r.dm->QKolvarZmeny.FieldByName(QStringLiteral("nazov")).AsString(), QStringLiteral("Zaevidovanie"));
    }

    void digest_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QByteArray() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("abc") << QByteArray("abc") << "a9993e364706816aba3e25717850c26c9cd0d89d";
        // Worked out separately, block by block, with the 0x80 byte closing the first block.
        QTest::newRow("55 bytes") << QByteArray(55, 'a') << "95e1bd51a218fc017dc138e5b214c6240d0c8ccb";
    }
    void digest()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, digest);
        // The expected digests are given as fixed hex text, compared as strings.
        QCOMPARE(util::controlDigest(message), digest);
    }

    void digestEqualsSha1ForOtherLengths()
    {
        // None of these lengths leaves 55 bytes over a multiple of 64. For all of them the control
        // digest must equal Qt's SHA-1 hex text.
        for (int n : {54, 56, 63, 64, 118, 120, 200}) {
            const QByteArray m(n, 'x');
            const QString standard = QString::fromLatin1(QCryptographicHash::hash(m, QCryptographicHash::Sha1).toHex());
            QCOMPARE(util::controlDigest(m), standard);
        }
        const QByteArray m(119, 'x');  // 119 % 64 == 55
        // At 119 bytes, 55 over a multiple of 64, the digest must differ from Qt's SHA-1. The
        // message plus the 0x80 byte then fills 56 bytes, leaving exactly 8 for the length.
        QVERIFY(util::controlDigest(m) != QString::fromLatin1(QCryptographicHash::hash(m, QCryptographicHash::Sha1).toHex()));
    }

    // The processor's SHA instructions give the digest of the portable rounds, padding quirk and all.
    void digestSameWithEveryKindOfRounds()
    {
        // Without SHA instructions both kinds of rounds run the same code, so the comparison would
        // prove nothing.
        if (!util::fastDigestAvailable())
            QSKIP("this processor has no SHA instructions; both kinds of rounds are the portable ones");
        QByteArray m;
        // Lengths 0 to 300 cover every remainder modulo 64 at least four times, including 55, 119,
        // 183 and 247.
        for (int n = 0; n <= 300; ++n) {
            QCOMPARE(util::controlDigest(m), util::controlDigest(m, util::DigestRounds::Portable));
            // The byte is appended after the comparison, so the empty message is checked first.
            // Bytes vary as n*131+7 mod 256, for example 7 and then 138.
            m += char((n * 131 + 7) & 0xFF);
        }
    }

    void sealedTextFormat()
    {
        Records r;
        r.dm->QKolvar.Append();
        r.field("typ_posty1").setAsString(QStringLiteral("D"));
        r.field("vec").setAsString(QStringLiteral("Žiadosť"));
        // The issue date is cleared, so its place in the sealed text holds the day-zero value.
        r.field("d_vystav").Clear();
        r.field("hodnota").setAsFloat(250);
        r.field("hodn_dom").setAsFloat(12.5);
        r.field("listy").setAsInteger(2);
        r.dm->QKolvar.Post();
        // Columns in order; dates as yyyymmddhhnnss, an empty one as day zero; reals in the general format.
        const QString sealed = QStringLiteral("1") + QStringLiteral("240001") + QStringLiteral("A-240001-") + QStringLiteral("20240305000000")
                               + QStringLiteral("novak") + QStringLiteral("D") + QStringLiteral("Žiadosť")
                               + QStringLiteral("18991230000000")
                               + QStringLiteral("2") + QStringLiteral("250") + QStringLiteral("12.5")
                               + QStringLiteral("18991230000000") + QStringLiteral("18991230000000") + QStringLiteral("0")
                               + QStringLiteral("0") + QStringLiteral("20240305120000");
        QByteArray bytes = sealed.toUtf8();
        // Worked example: the length is counted in UTF-8 bytes and appended as decimal text.
        // "Žiadosť" adds 9 bytes, not its 7 characters.
        bytes += QByteArray::number(bytes.size());  // the length in bytes: "Žiadosť" counts 9
        QCOMPARE(r.field("kontrolny_kod").AsString(), util::controlDigest(bytes));
        // d_zmeny is expected half a second after the clock's 12:00, while the sealed text ends in
        // 20240305120000 with no fraction.
        QCOMPARE(r.field("d_zmeny").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0, 500)));
    }

    void controlCodeDetectsOutsideChanges_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<bool>("ok");
        QTest::newRow("read back unchanged") << "" << true;
        // Each update changes the stored row behind the module's back, so the code read back no
        // longer fits the values.
        QTest::newRow("sealed text column") << "vec='Iná vec'" << false;
        QTest::newRow("sealed date") << "d_posty=d_posty+1" << false;
        QTest::newRow("sealed number") << "hodnota=251" << false;
        // Changing the code's letters to capitals alone is enough for the check to fail.
        QTest::newRow("the code itself") << "kontrolny_kod=upper(kontrolny_kod)" << false;
    }
    void controlCodeDetectsOutsideChanges()
    {
        QFETCH(QString, update);
        QFETCH(bool, ok);
        Records r;
        const QString id = r.reserve();
        r.dm->QKolvar.Edit();
        r.field("odosielatel").setAsString(QStringLiteral("Ján Malý, Hlavná 1"));
        r.field("vec").setAsString(QStringLiteral("Faktúra 'zálohová'"));
        r.field("hodnota").setAsFloat(250.75);
        r.dm->QKolvar.Post();
        if (!update.isEmpty())
            r.dm->DBR.execute(QStringLiteral("UPDATE Kolvar SET %1 WHERE id_posty=?").arg(update), {id});
        r.dm->Unlock();
        // Reopening and locating the record makes KontrolnyKodOK check the row as stored, not the
        // values the dataset posted.
        r.dm->QKolvar.Close();
        r.dm->QKolvar.Open();
        QVERIFY(r.dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        QCOMPARE(r.dm->KontrolnyKodOK(), ok);
    }

    void controlCodesOff()
    {
        // With KontrolnyKod=0 no code is written, and the check passes even after an outside
        // change.
        Records r(QStringLiteral("[Zaznamy]\nZmena=2\nKontrolnyKod=0\n"));
        r.reserve();
        QCOMPARE(r.field("kontrolny_kod").AsString(), QString());
        r.dm->DBR.execute(QStringLiteral("UPDATE Kolvar SET vec='x'"));
        QVERIFY(r.dm->KontrolnyKodOK());
    }

    void duplicateRecordIsRefusedWholly()
    {
        Records r;
        // Another workstation takes the number this one is about to use.
        auto other = std::make_unique<db::Connection>();
        // A second connection to the same file stands in for another workstation.
        other->DatabaseName = r.f.folder() + QStringLiteral("Kolvar.sdb");
        other->Open();
        r.dm->QKolvar.Append();
        const QString id = r.field("id_posty").AsString();
        // It inserts the identity this module gave on Append and commits it, so the later post
        // meets a duplicate.
        other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, ?)"), {id});
        other->SQLTransaction().CommitRetaining();
        // This record carries an assignment (a change-log row) and an attachment row.
        r.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        r.dm->QKolvarPrilohy.Open();
        r.dm->QKolvarPrilohy.Append();
        r.dm->QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("a.pdf"));
        r.dm->QKolvarPrilohy.Post();
        // The duplicate message is answered Ok; Post reports it through the dialog and does not
        // throw.
        r.f.dialogs.queueMessage(MsgResult::Ok);
        r.dm->QKolvar.Post();

        const auto call = r.f.dialogs.calls().last();
        QCOMPARE(call.text, QStringLiteral("Registratúrny záznam s rovnakým číslom už existuje!"));
        QCOMPARE(call.title, QStringLiteral("Duplicitný registratúrny záznam"));
        QCOMPARE(call.icon, MsgIcon::Error);
        // Nothing of the refused post is written: no log row, no attachment, and only the other
        // workstation's record.
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarZmeny")).toInt(), 0);
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarPrilohy")).toInt(), 0);
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from Kolvar")).toInt(), 1);
        // Each dataset still holds its one pending change, so the user's work survives the
        // refusal.
        QCOMPARE(r.dm->QKolvar.ChangeCount(), 1);
        QCOMPARE(r.dm->QKolvarPrilohy.ChangeCount(), 1);
        QCOMPARE(r.dm->QKolvarZmeny.ChangeCount(), 1);

        // Posted again under a free number, everything goes in once.
        r.dm->QKolvar.Edit();
        // The record and its attachment are moved to 240002 by hand before posting again.
        r.field("c_posty").setAsInteger(240002);
        r.field("id_posty").setAsString(QStringLiteral("A-240002-"));
        r.dm->QKolvarPrilohy.First();
        r.dm->QKolvarPrilohy.Edit();
        r.dm->QKolvarPrilohy.FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("A-240002-"));
        r.dm->QKolvarPrilohy.Post();
        r.dm->QKolvar.Post();
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from Kolvar")).toInt(), 2);
        // Only the assignment's log row is written, once, under the new identity.
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select group_concat(id_posty || ':' || akcia) from KolvarZmeny")).toString(),
                 QStringLiteral("A-240002-:2"));
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select group_concat(id_posty) from KolvarPrilohy")).toString(), QStringLiteral("A-240002-"));
        // After the successful post no dataset holds pending changes, and the control code fits
        // the row.
        QCOMPARE(r.dm->QKolvar.ChangeCount() + r.dm->QKolvarPrilohy.ChangeCount() + r.dm->QKolvarZmeny.ChangeCount(), 0);
        QVERIFY(r.dm->KontrolnyKodOK());
    }

    void noLockWhileTheUserIsAsked()
    {
        Records r;
        const QString file = r.f.folder() + QStringLiteral("Kolvar.sdb");
        WritingWhileAsked dialogs(file);
        // The scope makes the module's message boxes go to WritingWhileAsked for as long as scope
        // lives.
        widgets::DialogServiceScope scope(&dialogs);
        auto other = r.f.connect();
        r.dm->QKolvar.Append();
        other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-')"));
        other->SQLTransaction().CommitRetaining();
        r.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        dialogs.queueMessage(MsgResult::Ok);
        // The only message box is the duplicate one. While it was shown the other connection could
        // write, so no lock of the module was held.
        r.dm->QKolvar.Post();  // refused: the duplicate message is shown
        QCOMPARE(dialogs.calls().size(), 1);
        QCOMPARE(dialogs.blocked, 0);
        QCOMPARE(dialogs.writes, 1);

        // Lookups of rights, department and office sign leave nothing locked either.
        r.dm->SetPodatelna(2);
        r.dm->Opravnenie();
        r.dm->UtvarUzivatela();
        r.dm->QRPodatelne.Close();
        r.dm->ZnakPodatelne(1);
        QVERIFY(anotherWorkstationCanWrite(file));
    }

    void refusedRecordKeepsNoStaleNumbers()
    {
        Records r;
        auto other = r.f.connect();
        r.dm->QKolvar.Append();
        // The other connection takes A-240001- before this module posts, so the post below is
        // refused.
        other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-')"));
        other->SQLTransaction().CommitRetaining();
        r.dm->QKolvarPrilohy.Open();
        r.dm->QKolvarPrilohy.Append();
        r.dm->QKolvarPrilohy.FieldByName(QStringLiteral("nazov")).setAsString(QStringLiteral("a.pdf"));
        r.dm->QKolvarPrilohy.Post();
        r.f.dialogs.queueMessage(MsgResult::Ok);
        r.dm->QKolvar.Post();
        // The attachment number the rolled-back insert was given is free again and gets taken.
        other->execute(QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov) VALUES ('A-240001-', 'b.pdf')"));
        other->SQLTransaction().CommitRetaining();
        // RenumberNewRecord moves the pending record to the next free number.
        r.dm->RenumberNewRecord();
        // Two attachment rows: the other workstation's b.pdf stays, and this record's moves to
        // A-240002-.
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarPrilohy")).toInt(), 2);
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarPrilohy where id_posty='A-240002-'")).toInt(), 1);
        // No change is left pending in either dataset.
        QCOMPARE(r.dm->QKolvar.ChangeCount() + r.dm->QKolvarPrilohy.ChangeCount(), 0);
    }

    void recordsNeverWrittenLeaveNoLogRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused, then deleted") << "delete";
        QTest::newRow("post failed after logging, then cancelled") << "cancel";
    }
    void recordsNeverWrittenLeaveNoLogRows()
    {
        QFETCH(QString, how);
        Records r;
        auto other = r.f.connect();
        r.dm->QKolvar.Append();
        r.field("komu_pridel").setAsString(QStringLiteral("Ekonomický odbor"));
        if (how == QLatin1String("delete")) {
            other->execute(QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty) VALUES (1, 240001, 'A-240001-')"));
            other->SQLTransaction().CommitRetaining();
            r.f.dialogs.queueMessage(MsgResult::Ok);
            // The refused post is followed by Delete of the never-written record.
            r.dm->QKolvar.Post();
            r.dm->QKolvar.Delete();
        } else {
            // Clearing the office makes the post fail after its change-log row was already
            // prepared.
            r.field("c_podatelne").Clear();  // refused after the change was logged
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.dm->QKolvar.Post());
            r.dm->QKolvar.Cancel();
        }
        // A later successful post must not carry the abandoned log rows along, so the table and
        // the dataset stay empty.
        r.reserve();
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from KolvarZmeny")).toInt(), 0);
        QCOMPARE(r.dm->QKolvarZmeny.ChangeCount(), 0);
    }

    void otherWriteErrorKeepsItsText()
    {
        Records r;
        // The trigger aborts every insert into Kolvar with its own text.
        r.dm->DBR.execute(QStringLiteral("CREATE TRIGGER nie BEFORE INSERT ON Kolvar BEGIN SELECT RAISE(ABORT, 'zápis zakázaný'); END"));
        r.dm->Unlock();
        r.f.dialogs.queueMessage(MsgResult::Ok);
        // reserve returns normally: the failure is shown as a message box, and the database's text
        // must appear in it.
        r.reserve();
        const auto call = r.f.dialogs.calls().last();
        QCOMPARE(call.title, QStringLiteral("Chyba pri zápise registratúrneho záznamu"));
        QVERIFY(call.text.contains(QStringLiteral("zápis zakázaný")));
    }

    void dossiers()
    {
        Records r;
        // Both parameters are set before Open, so the dossier query opens for office 1 and user
        // novak.
        r.dm->QRSpisy.ParamByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        r.dm->QRSpisy.ParamByName(QStringLiteral("kto_zapis")).setAsString(QStringLiteral("novak"));
        r.dm->QRSpisy.Open();
        r.dm->QRSpisy.Append();
        // Append gives today's date at midnight, state 0 and the user as writer.
        QCOMPARE(r.dm->QRSpisy.FieldByName(QStringLiteral("d_vystav")).AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(r.dm->QRSpisy.FieldByName(QStringLiteral("stav_spisu")).AsInteger(), 0);
        QCOMPARE(r.dm->QRSpisy.FieldByName(QStringLiteral("kto_zapis")).AsString(), QStringLiteral("novak"));
        r.dm->QRSpisy.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        r.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240001-"));
        r.dm->QRSpisy.Post();
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from RSpisy")).toInt(), 1);

        r.dm->QRSpisy.Append();
        r.dm->QRSpisy.FieldByName(QStringLiteral("c_podatelne")).setAsInteger(1);
        r.dm->QRSpisy.FieldByName(QStringLiteral("id_spisu")).setAsString(QStringLiteral("A-240001-"));
        r.f.dialogs.queueMessage(MsgResult::Ok);
        // A second dossier with the same id_spisu is refused with a message. One row stays, and
        // the change stays pending.
        r.dm->QRSpisy.Post();
        const auto call = r.f.dialogs.calls().last();
        QCOMPARE(call.text, QStringLiteral("Spis s rovnakým číslom už existuje!"));
        QCOMPARE(call.title, QStringLiteral("Duplicitný spis"));
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from RSpisy")).toInt(), 1);
        QCOMPARE(r.dm->QRSpisy.ChangeCount(), 1);
    }

    void isUnused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("cPosty");
        QTest::addColumn<bool>("unused");
        // An empty value returns true without querying.
        QTest::newRow("empty value, no query") << "id_posty" << "" << 0 << true;
        QTest::newRow("existing identity") << "id_posty" << "A-240001-" << 0 << false;
        // cPosty 240001 excludes the record with that number, so its own identity counts as
        // unused.
        QTest::newRow("the record itself excluded") << "id_posty" << "A-240001-" << 240001 << true;
        QTest::newRow("unknown identity") << "id_posty" << "A-249999-" << 0 << true;
        // The stored value is S-1', written in SQL with a doubled apostrophe. The same text with
        // one apostrophe finds it.
        QTest::newRow("apostrophe matched literally") << "id_spisu" << "S-1'" << 0 << false;
        // The whole value is compared as one literal, so this text matches no row and the result
        // is true.
        QTest::newRow("apostrophe cannot widen the match") << "id_spisu" << "x' or '1'='1" << 0 << true;
    }
    void isUnused()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(int, cPosty);
        QFETCH(bool, unused);
        Records r(QStringLiteral("[Zaznamy]\nZmena=2\n"),
                  QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 240001, 'A-240001-', 'S-1''');"));
        QCOMPARE(r.dm->IsUnused(column, value, cPosty), unused);
    }

    void isUnusedChecksTheColumn()
    {
        Records r;
        // A column argument that is not a plain column name throws EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, r.dm->IsUnused(QStringLiteral("1=1 or id_posty"), QStringLiteral("x"), 0));
    }

    void renumberSpis()
    {
        Records r(QStringLiteral("[Zaznamy]\nZmena=2\n"),
                  QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 240001, 'A-240001-', 'A-230001-');"
                                 "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 240002, 'A-240002-', 'A-230001-');"
                                 "INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, id_spisu) VALUES (1, 240003, 'A-240003-', 'B''1');"));
        // Renumbering a dossier to its own number leaves both of its rows in place.
        r.dm->RenumberSpis(QStringLiteral("A-230001-"), QStringLiteral("A-230001-"));
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select count(*) from Kolvar where id_spisu='A-230001-'")).toInt(), 2);
        r.dm->RenumberSpis(QStringLiteral("A-230001-"), QStringLiteral("A-240001-"));
        // Old and new numbers containing an apostrophe are handled as plain text.
        r.dm->RenumberSpis(QStringLiteral("B'1"), QStringLiteral("B'2"));
        r.dm->Unlock();
        // Values are joined in c_posty order, so the expected text lists the three rows in order.
        QCOMPARE(scalar(r.dm->DBR, QStringLiteral("select group_concat(id_spisu, '|') from (select id_spisu from Kolvar order by c_posty)")).toString(),
                 QStringLiteral("A-240001-|A-240001-|B'2"));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
