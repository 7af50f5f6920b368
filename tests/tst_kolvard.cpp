// The record detail dialog on a data module, driven headless through the scripted dialog service.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "controls/xCtrls2.h"
#include "detail/KolvarD.h"
#include "detail/KolvarDLookups.h"
#include "detail/KolvarScan.h"
#include "platform/Scanner.h"
#include "util/CommaText.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using widgets::DBComboBox;
using widgets::DBDateEdit;
using widgets::DBEdit;
using widgets::MsgIcon;
using widgets::MsgResult;
using Kind = widgets::ScriptedDialogService::CallKind;

namespace {

// Drives the record detail dialog TKolvarDForm over a data module on a freshly created demo
// database, with no real dialog shown. EditRecord runs the form as a modal of the scripted dialog
// service, and the queued callback plays the clerk and finishes with OK or Cancel. The Detail
// fixture freezes the module's clock at Noon2024 (5 March 2024, 12:00), points TMPDIR at a folder
// of the test database, and installs FakeScanner. It also offers helpers to create or open records
// and to read what another connection sees. Tests check the widgets and fields while the dialog
// runs, and the database once it has closed.
const QDateTime Noon2024(QDate(2024, 3, 5), QTime(12, 0));

// Office 3 has a single department.
const QString OneDepartmentOffice = QStringLiteral(
    "INSERT INTO RPodatelne (c_podatelne, znak, nazov) VALUES (3, 'C', 'Obecný úrad');"
    "INSERT INTO RUtvary (c_podatelne, nazov, email) VALUES (3, 'Podateľňa obce', '');");

// Types text key by key, letters outside ASCII included.
void typeText(QWidget *control, const QString &text)
{
    // An ASCII character is sent as a key click. Any other character has no key code here, so it
    // goes out as a press and a release with Key_unknown carrying the character as text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(control, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// A scanner that hands over a page of a known size, or backs out where told.
class FakeScanner : public platform::Scanner {
public:
    // Returned unchanged by isAvailable. enabledStates sets it to 0 to expect a disabled scan
    // button.
    int available = 1;
    // Returned by selectImageSource. The scan test uses 0 for "no scanner chosen" and then queues
    // no preview.
    int chosen = 1;
    // A 120×170 grey page. The scan test compares the stored JPEG's size with this image's size.
    QImage page = [] {
        QImage image(120, 170, QImage::Format_Grayscale8);
        image.fill(200);
        return image;
    }();
    int isAvailable() override { return available; }
    int selectImageSource(const SourceChooser &) override { return chosen; }
    // Always hands over a copy of page and reports success.
    int acquire(QImage &out) override
    {
        out = page;
        return 1;
    }
};

// A data module on a fresh demo database at a fixed moment, the dialog, and a scanner the test owns.
struct Detail {
    // By default the ini holds [Zaznamy] Zmena=2, the setting under which enabledStates expects
    // the registration controls to be editable. sql is run after OneDepartmentOffice, so extra
    // rows can refer to office 3. scannerScope is built from &scanner, which works only because
    // scanner is declared, and so constructed, before it.
    explicit Detail(const QString &ini = QStringLiteral("[Zaznamy]\nZmena=2\n"), const QString &sql = QString(),
                    const QString &engine = QStringLiteral("SQLite"))
        : scannerScope(&scanner), oldTemp(qgetenv("TMPDIR"))
    {
        // Scans and e-mail parts go to the temporary folder: this test's own.
        QDir().mkpath(temp());
        // TMPDIR is changed before the form exists, so the dialog's temporary files land in
        // temp(). droppedMessage and scan check afterwards that this folder is empty.
        qputenv("TMPDIR", QFile::encodeName(temp()));
        f.setEngine(engine);
        f.createDatabase(OneDepartmentOffice + sql);
        f.writeIni(ini);
        // The module works in office 1. Its clock reads the fixture's now, so a test can move the
        // time while the dialog is open, as dateLabels does.
        dm = &f.createInOffice(1);
        dm->Now = [this] { return now; };
        form = std::make_unique<TKolvarDForm>(*dm);
    }
    // The form is destroyed before TMPDIR is restored. If TMPDIR was unset at construction (a null
    // value from qgetenv), it is unset again rather than set to an empty value.
    ~Detail()
    {
        form.reset();
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }

    QString temp() const { return f.folder() + QStringLiteral("temp"); }
    // A field of QKolvar's current record, in whatever state the dataset is in.
    db::Field &field(const char *name) { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }
    // A missing control stops the whole run with its name through qFatal, rather than handing a
    // null pointer to the test.
    template <class W>
    W *w(const char *name) const
    {
        W *widget = form->findChild<W *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // A new record as the journal's "new" command makes it: stored at once with "-" for sender
    // and addressee, then opened for editing with both empty.
    QString newRecord(const QString &type, qint16 office = 1)
    {
        // The office is set first; typeSetUp passes offices 2 and 3 to get different department
        // lists. In a fresh database the first new record gets id A-240001-, and the scan test
        // builds file names from that.
        dm->SetPodatelna(office);
        dm->QKolvar.Last();
        dm->QKolvar.Append();
        field("typ_posty1").setAsString(type);
        field("odosielatel").setAsString(QStringLiteral("-"));
        field("adresat").setAsString(QStringLiteral("-"));
        dm->QKolvar.Post();
        dm->QKolvar.Edit();
        field("odosielatel").setAsString(QString());
        field("adresat").setAsString(QString());
        return field("id_posty").AsString();
    }
    // An existing record, opened for editing.
    void editRecord(const QString &id)
    {
        // When it fails, QVERIFY returns from this helper only; the failure is recorded and the
        // calling test carries on.
        QVERIFY(dm->QKolvar.Locate(QStringLiteral("id_posty"), {id}));
        dm->QKolvar.Edit();
    }
    // Closing and reopening makes QKolvar read rows that the constructor's SQL inserted directly.
    void reopenJournal()
    {
        dm->QKolvar.Close();
        dm->QKolvar.Open();
    }

    // Runs the dialog; fill acts as the clerk and closes it.
    bool run(const std::function<void()> &fill)
    {
        // The queued callback runs in place of the modal loop, so fill must close the form itself
        // through OK, Cancel or close. EditRecord's result, not the Accepted returned here, tells
        // whether the record was written, as confirmOrCancel and ctrlEnter check.
        f.dialogs.queueModal([fill](QDialog *) {
            fill();
            return int(QDialog::Accepted);
        });
        return form->EditRecord();
    }
    // BtnZapis is the OK button and BtnNezapis the cancel button, clicked as a mouse click would.
    void clickOk() { QTest::mouseClick(w<QPushButton>("BtnZapis"), Qt::LeftButton); }
    void clickCancel() { QTest::mouseClick(w<QPushButton>("BtnNezapis"), Qt::LeftButton); }
    // Replaces a text control's contents as typed by the clerk.
    void type(QWidget *control, const QString &text)
    {
        // Select all and Delete empty the control first, so text replaces rather than appends.
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Delete);
        typeText(control, text);
    }

    // What another workstation reads.
    QVariant scalar(const QString &sql) { return ::scalar(*f.connect(), sql); }
    // Each read opens a fresh connection and binds the id as a parameter, so only what reached the
    // database is seen. A missing row yields "<no record>", which differs from an empty column.
    QString stored(const QString &column, const QString &id)
    {
        auto c = f.connect();
        db::Query q(c.get());
        q.setSQLText(QStringLiteral("select %1 from Kolvar where id_posty=:id").arg(column));
        q.ParamByName(QStringLiteral("id")).setAsString(id);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<no record>") : q.Fields(0).AsString();
    }

    // Members are built in this order and destroyed in reverse. f must exist before dm and form,
    // scanner before scannerScope, and form comes last.
    DataModuleFixture f;
    FakeScanner scanner;
    platform::ScannerScope scannerScope;
    QByteArray oldTemp;
    // Owned by f; taken from createInOffice.
    TDMR *dm = nullptr;
    // What dm->Now returns. Tests change it to move the dialog's clock.
    QDateTime now = Noon2024;
    std::unique_ptr<TKolvarDForm> form;
};

// An existing record of office 1, written directly.
QString existingRecord(const QString &id, int cPosty, const QString &columns, const QString &values)
{
    // Builds one INSERT for office 1, dated 2024-03-04 (a day before Noon2024), of type D. columns
    // and values are pasted in as raw SQL, so text values must already be quoted. For example,
    // ("A-240009-", 240009, "odosielatel", "'Iný'") gives VALUES (1, 240009, 'A-240009-',
    // julianday('2024-03-04'), 'D', 'Iný'). The last two placeholders are filled in one pass, so a
    // % sign inside values is not substituted again.
    return QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, d_posty, typ_posty1, %1) "
                          "VALUES (1, %2, '%3', julianday('2024-03-04'), 'D', %4);")
        .arg(columns)
        .arg(cPosty)
        .arg(id, values);
}

// Counts how often the mark list's query changes its rows under the controls.
class RowsChanged : public db::DataLink {
public:
    // Incremented on every DataSetChanged notification from the linked source.
    // markListFollowsTheType compares it before and after a drop-down to show whether the mark
    // query reloaded.
    int count = 0;

protected:
    void DataSetChanged() override { ++count; }
};

// Opens and closes the drop-down before reading the items, so anything the drop-down handler loads
// is included.
QStringList marksOf(DBComboBox *combo)
{
    combo->showPopup();
    combo->hidePopup();
    return combo->items();
}

}  // namespace

class TestKolvarD : public QObject {
    Q_OBJECT

private slots:
    void commaText_data();
    void commaText();
    void typeSetUp_data();
    void typeSetUp();
    void enabledStates_data();
    void enabledStates();
    void markAndInvoiceBox_data();
    void markAndInvoiceBox();
    void markListFollowsTheType();
    void suggestions_data();
    void suggestions();
    void dateLabels_data();
    void dateLabels();
    void leavingKomu_data();
    void leavingKomu();
    void attachmentNote_data();
    void attachmentNote();
    void confirmOrCancel_data();
    void confirmOrCancel();
    void closeBoxAsksBeforeChangesGo_data();
    void closeBoxAsksBeforeChangesGo();
    void markListShowsWhatMarksMean();
    void ctrlEnter_data();
    void ctrlEnter();
    void refusedRecordKeepsTheDialog_data();
    void refusedRecordKeepsTheDialog();
    void droppedMessage_data();
    void droppedMessage();
    void scan_data();
    void scan();
};

// A leading comma yields an empty first item. Quoted items may contain commas and doubled quotes:
// "Odbor ""A"", B" becomes Odbor "A", B. Empty text gives no items at all, and a trailing comma
// yields a trailing empty item.
void TestKolvarD::commaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("option default") << ",D,E,P" << QStringList{"", "D", "E", "P"};
    QTest::newRow("quoted names") << "\"Sekretariát primátora\",\"Odbor \"\"A\"\", B\""
                                  << QStringList{"Sekretariát primátora", "Odbor \"A\", B"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("trailing comma") << "A," << QStringList{"A", ""};
}

void TestKolvarD::commaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(util::commaTextItems(text), items);
}

void TestKolvarD::typeSetUp_data()
{
    QTest::addColumn<QString>("before");  // type of an earlier record shown in the dialog
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("office");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QStringList>("addressees");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("addressee");
    QTest::addColumn<bool>("senderSuggests");
    QTest::addColumn<bool>("addresseeSuggests");
    const QStringList one{"Podateľňa obce"};
    const QStringList two{"Stavebný úrad", "Územné plánovanie"};
    QTest::newRow("incoming, one department preselected")
        << "" << "D" << 3 << "Došlá pošta" << QStringList() << one << "" << "Podateľňa obce" << true << false;
    QTest::newRow("incoming, two departments")
        << "" << "D" << 2 << "Došlá pošta" << QStringList() << two << "" << "" << true << false;
    QTest::newRow("outgoing, one department preselected")
        << "" << "O" << 3 << "Odoslaná pošta" << one << QStringList() << "Podateľňa obce" << "" << false << true;
    QTest::newRow("internal, no preselection") << "" << "I" << 3 << "Interná pošta" << one << one << "" << ""
                                               << false << false;
    QTest::newRow("other letter keeps the earlier set-up")
        << "O" << "X" << 2 << "Registratúrny záznam" << two << QStringList() << "" << "" << false << true;
}

void TestKolvarD::typeSetUp()
{
    QFETCH(QString, before);
    QFETCH(QString, type);
    QFETCH(int, office);
    QFETCH(QString, caption);
    QFETCH(QStringList, senders);
    QFETCH(QStringList, addressees);
    QFETCH(QString, sender);
    QFETCH(QString, addressee);
    QFETCH(bool, senderSuggests);
    QFETCH(bool, addresseeSuggests);
    Detail d;
    // A record of the earlier type is first shown and cancelled, so the form carries that set-up
    // into the record under test.
    if (!before.isEmpty()) {
        d.newRecord(before, qint16(office));
        d.run([&] { d.clickCancel(); });
    }
    d.newRecord(type, qint16(office));
    auto *senderBox = d.w<DBComboBox>("DBcbODOSIELATEL");
    auto *addresseeBox = d.w<DBComboBox>("DBcbADRESAT");
    d.run([&] {
        QCOMPARE(d.form->windowTitle(), caption);
        QCOMPARE(senderBox->items(), senders);
        QCOMPARE(addresseeBox->items(), addressees);
        QCOMPARE(senderBox->currentText(), sender);
        QCOMPARE(addresseeBox->currentText(), addressee);
        // The preselection must reach the record's fields, not only the combo's text.
        QCOMPARE(d.field("odosielatel").AsString(), sender);
        QCOMPARE(d.field("adresat").AsString(), addressee);
        // Whether a combo has a drop-down handler tells which side offers suggestions.
        QCOMPARE(bool(senderBox->OnDropDown), senderSuggests);
        QCOMPARE(bool(addresseeBox->OnDropDown), addresseeSuggests);
        d.clickCancel();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
}

void TestKolvarD::enabledStates_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("addressee");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("scannerAvailable");
    QTest::addColumn<bool>("registration");
    QTest::addColumn<bool>("addresseeEnabled");
    QTest::addColumn<bool>("subjectEnabled");
    QTest::addColumn<bool>("attachments");
    QTest::addColumn<bool>("scanEnabled");
    // With Zmena=0 under [Zaznamy], the row's date (4 March, while the clock says 5 March) locks
    // the registration controls. [Prilohy] Zmena then decides the attachments. In the editable row
    // the attachments stay open even with [Prilohy] Zmena=0. An addressee or subject stays
    // editable on a locked record only while it is empty: in the first row the addressee is empty
    // and enabled, while the subject holds Žiadosť and is disabled.
    const QString strict = QStringLiteral("[Zaznamy]\nZmena=0\n[Prilohy]\nZmena=%1\n");
    QTest::newRow("locked, attachments locked too")
        << strict.arg(0) << "" << "Žiadosť" << 1 << false << true << false << false << false;
    QTest::newRow("locked, attachments may change")
        << strict.arg(1) << "Ekonomický odbor" << "" << 1 << false << false << true << true << true;
    QTest::newRow("locked, no scanner") << strict.arg(1) << "Ekonomický odbor" << "" << 0 << false << false << true
                                        << true << false;
    QTest::newRow("editable") << QStringLiteral("[Zaznamy]\nZmena=2\n[Prilohy]\nZmena=0\n") << "Ekonomický odbor"
                              << "Žiadosť" << 1 << true << true << true << true << true;
}

void TestKolvarD::enabledStates()
{
    QFETCH(QString, ini);
    QFETCH(QString, addressee);
    QFETCH(QString, subject);
    QFETCH(int, scannerAvailable);
    QFETCH(bool, registration);
    QFETCH(bool, addresseeEnabled);
    QFETCH(bool, subjectEnabled);
    QFETCH(bool, attachments);
    QFETCH(bool, scanEnabled);
    Detail d(ini, existingRecord(QStringLiteral("A-240005-"), 240005, QStringLiteral("odosielatel, adresat, vec"),
                                 QStringLiteral("'Obec', '%1', '%2'").arg(addressee, subject)));
    // Set before the journal is reopened and the dialog runs, so the scan button's state is
    // computed with it.
    d.scanner.available = scannerAvailable;
    d.reopenJournal();
    d.editRecord(QStringLiteral("A-240005-"));
    d.run([&] {
        for (const char *name : {"DBeID_POSTY", "DBComboZNACKA", "DBComboTYP_POSTY3", "DBeD_VYSTAV", "DBeC_VYSTAV",
                                 "DBcbSPOSOB_PODANIA", "DBcbODOSIELATEL", "DBcomboLISTY", "gbFaktura"})
            QVERIFY2(d.w<QWidget>(name)->isEnabled() == registration, name);
        QCOMPARE(d.w<QWidget>("DBcbADRESAT")->isEnabled(), addresseeEnabled);
        QCOMPARE(d.w<QWidget>("DBeVEC")->isEnabled(), subjectEnabled);
        QCOMPARE(d.w<QWidget>("DBcomboPRILOHY")->isEnabled(), attachments);
        QCOMPARE(d.w<QWidget>("btnAttach")->isEnabled(), attachments);
        QCOMPARE(d.w<QWidget>("btnScan")->isEnabled(), scanEnabled);
        QVERIFY(d.w<QWidget>("DBvPrilohy")->isEnabled());
        // The attachment list stays enabled for viewing but turns read-only whenever attachments
        // may not change.
        QCOMPARE(d.w<TDBFileListView>("DBvPrilohy")->ReadOnly(), !attachments);
        // Note, assignment and resolution stay open on every record.
        for (const char *name : {"DBePOZNAMKA", "DBeD_PRIDEL", "DBcomboKOMU_PRIDEL", "DBeD_VYBAV", "DBeSPOSOB_VYBAV",
                                 "BtnNezapis"})
            QVERIFY2(d.w<QWidget>(name)->isEnabled(), name);
        // The focus goes to the number when it may change, to the note otherwise.
        QCOMPARE(d.form->focusWidget()->objectName(), QString::fromLatin1(registration ? "DBeID_POSTY" : "DBePOZNAMKA"));
        d.clickCancel();
    });
}

void TestKolvarD::markAndInvoiceBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("invoice");
    // The mark is stored in upper case, and the invoice box shows only when the mark begins with
    // EF. "XEF" holds EF, but not at the start, so the box stays hidden.
    QTest::newRow("invoice mark") << "EF12" << "EF12" << true;
    QTest::newRow("typed in lower case") << "ef12" << "EF12" << true;
    QTest::newRow("invoice letters not at the start") << "XEF" << "XEF" << false;
}

void TestKolvarD::markAndInvoiceBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, mark);
    QFETCH(bool, invoice);
    Detail d;
    const QString id = d.newRecord(QStringLiteral("D"));
    auto *box = d.w<QGroupBox>("gbFaktura");
    auto *combo = d.w<DBComboBox>("DBComboZNACKA");
    // The size is captured before the run, so showing or hiding the invoice box must not resize
    // the dialog.
    const QSize fixed = d.form->size();
    QVERIFY(d.run([&] {
        QVERIFY(!box->isVisible());
        d.type(combo, typed);
        QCOMPARE(combo->currentText(), mark);
        QCOMPARE(box->isVisible(), invoice);
        QCOMPARE(d.form->size(), fixed);
        typeText(d.w<DBEdit>("DBeVEC"), QStringLiteral("Test"));
        d.clickOk();
    }));
    // Read through another connection, the stored mark is the upper-case form even when it was
    // typed in lower case.
    QCOMPARE(d.stored(QStringLiteral("znacka"), id), mark);

    // Shown again with the stored mark, the box matches it from the start.
    d.editRecord(id);
    // On reopening, the box's visibility comes from the stored mark, with nothing typed.
    d.run([&] {
        QCOMPARE(box->isVisible(), invoice);
        d.clickCancel();
    });
}

void TestKolvarD::markListFollowsTheType()
{
    Detail d;
    RowsChanged marksQuery;
    // A non-visual link on the mark list's data source counts its reloads without acting as a
    // control.
    marksQuery.VisualControl = false;
    marksQuery.setDataSource(&d.dm->DSRZnacky);
    auto *combo = d.w<DBComboBox>("DBComboZNACKA");
    const QStringList incoming{"A1-01", "A1-05", "A2-10", "A2-11", "B1-01", "EF10", "EF12"};
    const QStringList outgoing{"A1-01", "A1-05", "A3-20", "B1-01", "EO10"};

    d.newRecord(QStringLiteral("D"));
    // A second drop-down of the same list must not reload the query.
    d.run([&] {
        QCOMPARE(marksOf(combo), incoming);
        const int changes = marksQuery.count;
        QCOMPARE(marksOf(combo), incoming);
        QCOMPARE(marksQuery.count, changes);
        d.clickCancel();
    });
    // Another incoming record: the list stands as it is.
    d.newRecord(QStringLiteral("D"));
    // Another D record keeps the loaded list: the count taken before the run must not change.
    // Switching to O reloads it, replacing A2 and EF marks with A3-20 and EO10.
    const int changes = marksQuery.count;
    d.run([&] {
        QCOMPARE(marksOf(combo), incoming);
        QCOMPARE(marksQuery.count, changes);
        d.clickCancel();
    });
    d.newRecord(QStringLiteral("O"));
    d.run([&] {
        QCOMPARE(marksOf(combo), outgoing);
        d.clickCancel();
    });
}

void TestKolvarD::suggestions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    // An empty expected list stands for the check on "Obec": exactly 30 distinct items, each
    // beginning with it. Matching ignores surrounding blanks and letter case ("  o'b " finds
    // O'Brien a syn) and takes % and _ literally. Rows of office 2 or of type O never appear.
    QTest::addColumn<QStringList>("expected");  // empty: 30 values beginning with the typed text
    for (const QString &engine : testEngines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine; };
        row("at most 30, same office and type only") << "Obec" << QStringList();
        row("apostrophe") << "O'B" << QStringList{"O'Brien a syn"};
        row("percent sign matched as itself") << "100%" << QStringList{"100% Stav s.r.o."};
        row("underscore matched as itself") << "Obec_" << QStringList{"Obec_Nova"};
        row("blanks around the text ignored") << "  o'b " << QStringList{"O'Brien a syn"};
        row("nothing begins with it") << "Zzz" << QStringList();
    }
}

void TestKolvarD::suggestions()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QString sql;
    int n = 240100;
    // n is incremented first, so ids run T-240101-, T-240102-, and so on. Apostrophes are doubled
    // for SQL: O'Brien a syn is inserted as 'O''Brien a syn'.
    auto add = [&](int office, const char *type, const QString &sender) {
        ++n;
        sql += QStringLiteral("INSERT INTO Kolvar (c_podatelne, c_posty, id_posty, typ_posty1, odosielatel) "
                              "VALUES (%1, %2, 'T-%2-', '%3', '%4');")
                   .arg(office)
                   .arg(n)
                   .arg(QLatin1String(type), QString(sender).replace(QLatin1Char('\''), QStringLiteral("''")));
    };
    // Zero padding gives Obec 01 to Obec 35. With the repeated Obec 01 and Obec_Nova, 37 rows
    // begin with "Obec" and 36 are distinct, more than the 30 shown.
    for (int i = 1; i <= 35; ++i)
        add(1, "D", QStringLiteral("Obec %1").arg(i, 2, 10, QLatin1Char('0')));
    add(1, "D", QStringLiteral("Obec 01"));  // twice, listed once
    add(1, "D", QStringLiteral("Obec_Nova"));
    add(1, "D", QStringLiteral("O'Brien a syn"));
    add(1, "D", QStringLiteral("100% Stav s.r.o."));
    // Read as a LIKE pattern, 100% would also match "100 Stavieb", and Obec_ would match "Obec
    // 01". The expected single items show that both signs are matched as themselves.
    add(1, "D", QStringLiteral("100 Stavieb"));
    add(2, "D", QStringLiteral("O'Brien z inej podateľne"));
    add(1, "O", QStringLiteral("O'Brien odoslané"));
    Detail d(QStringLiteral("[Zaznamy]\nZmena=2\n"), sql, engine);
    d.reopenJournal();
    d.newRecord(QStringLiteral("D"));
    auto *sender = d.w<DBComboBox>("DBcbODOSIELATEL");
    d.run([&] {
        d.type(sender, typed);
        sender->showPopup();
        sender->hidePopup();
        // What was typed stays.
        QCOMPARE(sender->currentText(), typed);
        QStringList items = sender->items();
        if (expected.isEmpty() && typed == QLatin1String("Obec")) {
            QCOMPARE(items.size(), 30);
            for (const QString &item : items)
                QVERIFY2(item.startsWith(QLatin1String("Obec")), qPrintable(item));
            // removeDuplicates returns how many items it removed, so 0 means the repeated Obec 01
            // appears once.
            QCOMPARE(items.removeDuplicates(), 0);
        } else {
            QCOMPARE(items, expected);
        }
        d.clickCancel();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
}

void TestKolvarD::dateLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("column");
    QTest::newRow("assigned") << "labelD_PRIDEL" << "d_pridel";
    QTest::newRow("resolved") << "labelD_VYBAV" << "d_vybav";
}

void TestKolvarD::dateLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, column);
    Detail d;
    const QString id = d.newRecord(QStringLiteral("D"));
    auto *dateLabel = d.form->findChild<QLabel *>(label);
    QVERIFY(dateLabel);
    QVERIFY(d.run([&] {
        // A click on the label sets the date column to the clock's day at midnight. After the
        // clock moves a day, a second click leaves 5 March in place. The clock is set back before
        // OK, and the stored value reads 05.03.2024.
        QTest::mouseClick(dateLabel, Qt::LeftButton);
        QCOMPARE(d.dm->QKolvar.FieldByName(column).AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // A day later a second click keeps the date already there.
        d.now = d.now.addDays(1);
        QTest::mouseClick(dateLabel, Qt::LeftButton);
        QCOMPARE(d.dm->QKolvar.FieldByName(column).AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        d.now = Noon2024;
        d.clickOk();
    }));
    QCOMPARE(d.stored(column, id), QStringLiteral("05.03.2024"));
}

void TestKolvarD::leavingKomu_data()
{
    QTest::addColumn<QString>("assignedBefore");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("dateAfter");
    // Leaving the assignee field with text in it fills an empty assignment date with today. An
    // existing date (01.03.2024) stays, and leaving the field empty sets no date.
    QTest::newRow("name typed, no date yet") << "" << "Ekonomický odbor" << "05.03.2024";
    QTest::newRow("date already there") << "01.03.2024" << "Ekonomický odbor" << "01.03.2024";
    QTest::newRow("nothing typed") << "" << "" << "";
}

void TestKolvarD::leavingKomu()
{
    QFETCH(QString, assignedBefore);
    QFETCH(QString, typed);
    QFETCH(QString, dateAfter);
    Detail d;
    const QString id = d.newRecord(QStringLiteral("D"));
    d.field("d_pridel").setAsString(assignedBefore);
    auto *komu = d.w<DBComboBox>("DBcomboKOMU_PRIDEL");
    QVERIFY(d.run([&] {
        // Leaving the field only counts on a real focus change, so the window is activated and the
        // focus moves are awaited with QTRY before the date is checked.
        QApplication::setActiveWindow(d.form.get());
        QVERIFY(QTest::qWaitForWindowActive(d.form.get()));
        komu->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(komu->hasFocus());
        typeText(komu, typed);
        QTest::keyClick(komu, Qt::Key_Tab);
        QTRY_VERIFY(!komu->hasFocus());
        QCOMPARE(d.field("d_pridel").AsString(), dateAfter);
        QCOMPARE(d.field("komu_pridel").AsString(), typed);
        d.clickOk();
    }));
    QCOMPARE(d.stored(QStringLiteral("d_pridel"), id), dateAfter);
    QCOMPARE(d.stored(QStringLiteral("komu_pridel"), id), typed);
}

void TestKolvarD::attachmentNote_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("answer");  // "<cancel>": the input box is cancelled
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("writer");
    // "<cancel>" marks a cancelled input box. The note and its writer change only when a new note
    // is entered and the record is then confirmed. Nothing selected means no input box at all.
    QTest::newRow("nothing selected asks nothing") << false << "" << true << "stará" << "kovac";
    QTest::newRow("new note kept with the record") << true << "nová" << true << "nová" << "novak";
    QTest::newRow("input box cancelled") << true << "<cancel>" << true << "stará" << "kovac";
    QTest::newRow("record cancelled takes the note along") << true << "nová" << false << "stará" << "kovac";
}

void TestKolvarD::attachmentNote()
{
    QFETCH(bool, select);
    QFETCH(QString, answer);
    QFETCH(bool, confirm);
    QFETCH(QString, note);
    QFETCH(QString, writer);
    Detail d(QStringLiteral("[Zaznamy]\nZmena=2\n"),
             existingRecord(QStringLiteral("A-240005-"), 240005, QStringLiteral("odosielatel, adresat"),
                            QStringLiteral("'Obec', 'Ekonomický odbor'"))
                 + QStringLiteral("INSERT INTO KolvarPrilohy (id_posty, nazov, subor, poznamka, kto_zapis) "
                                  "VALUES ('A-240005-', 'list.pdf', 'list.pdf', 'stará', 'kovac');"));
    d.reopenJournal();
    d.editRecord(QStringLiteral("A-240005-"));
    TDBFileListView *list = d.w<TDBFileListView>("DBvPrilohy");
    const QList<QAction *> menu = list->PopupMenu()->actions();
    QCOMPARE(menu.at(0)->objectName(), QStringLiteral("mnuPoznamka"));
    QCOMPARE(menu.at(0)->text(), QStringLiteral("Poz&námka"));
    QVERIFY(menu.at(1)->isSeparator());
    // Only the answers the run will use are queued. With nothing selected no input is queued, so
    // an input box asked anyway would be unscripted.
    if (answer == QLatin1String("<cancel>"))
        d.f.dialogs.queueInputCancel();
    else if (select)
        d.f.dialogs.queueInput(answer);
    d.run([&] {
        QCOMPARE(list->count(), 1);
        list->clearSelection();
        if (select)
            list->item(0)->setSelected(true);
        // The note command is triggered directly on the popup's first action.
        menu.at(0)->trigger();
        confirm ? d.clickOk() : d.clickCancel();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    const auto inputs = d.f.dialogs.calls(Kind::Input);
    QCOMPARE(inputs.size(), select ? 1 : 0);
    if (select) {
        QCOMPARE(inputs.at(0).title, QStringLiteral("Prílohy"));
        QCOMPARE(inputs.at(0).text, QStringLiteral("Poznámka"));
        // The input box comes prefilled with the current note, stará.
        QCOMPARE(inputs.at(0).value, QStringLiteral("stará"));
    }
    QCOMPARE(d.scalar(QStringLiteral("select poznamka from KolvarPrilohy")).toString(), note);
    QCOMPARE(d.scalar(QStringLiteral("select kto_zapis from KolvarPrilohy")).toString(), writer);
    if (writer == QLatin1String("novak")) {
        auto c = d.f.connect();
        db::Query q(c.get());
        q.setSQLText(QStringLiteral("select d_zapis from KolvarPrilohy"));
        q.Open();
        // A stored note's write time is the module clock, Noon2024.
        QCOMPARE(q.Fields(0).AsDateTime(), Noon2024);
    }
}

void TestKolvarD::confirmOrCancel_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK writes the record and its attachment") << true;
    QTest::newRow("Cancel discards both and the copy it made") << false;
}

void TestKolvarD::confirmOrCancel()
{
    QFETCH(bool, confirm);
    Detail d(QStringLiteral("[Zaznamy]\nZmena=2\n"),
             existingRecord(QStringLiteral("A-240005-"), 240005, QStringLiteral("odosielatel, adresat, vec"),
                            QStringLiteral("'Obec', 'Ekonomický odbor', 'Žiadosť'")));
    // Folder storage, as the journal window sets it up.
    TDBFileListView *list = d.w<TDBFileListView>("DBvPrilohy");
    const QString root = d.f.folder() + QStringLiteral("Prilohy");
    // Attachments are stored as files under root in subfolder 2024; confirming leaves list.pdf at
    // root/2024/list.pdf.
    d.form->setAttachmentFolder(root, QStringLiteral("2024"));
    const QString source = d.f.folder() + QStringLiteral("in/list.pdf");
    writeFile(source, "%PDF-1.4 list");
    d.reopenJournal();
    d.editRecord(QStringLiteral("A-240005-"));
    // The open-files answer is queued before the run, and the attach button inside the dialog
    // consumes it.
    d.f.dialogs.queueOpenFiles({source});
    const bool written = d.run([&] {
        typeText(d.w<DBEdit>("DBeVEC"), QStringLiteral(" o dotáciu"));
        QTest::mouseClick(d.w<QToolButton>("btnAttach"), Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        confirm ? d.clickOk() : d.clickCancel();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    QCOMPARE(written, confirm);
    QCOMPARE(d.stored(QStringLiteral("vec"), QStringLiteral("A-240005-")),
             confirm ? QStringLiteral("Žiadosť o dotáciu") : QStringLiteral("Žiadosť"));
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from KolvarPrilohy where id_posty='A-240005-'")).toInt(),
             confirm ? 1 : 0);
    // The folder holds exactly the listed attachments: a Cancel takes back the copy it made.
    QCOMPARE(readFile(root + QStringLiteral("/2024/list.pdf")), confirm ? QByteArray("%PDF-1.4 list") : QByteArray("<missing>"));
    // In both outcomes the journal ends browsing with no cached updates, and the attachment query
    // is closed.
    QVERIFY(!d.dm->QKolvar.UpdatesPending());
    QCOMPARE(d.dm->QKolvar.State(), db::DatasetState::Browse);
    QVERIFY(!d.dm->QKolvarPrilohy.Active());
}

// The close box asks before typed changes go (Esc and "Zrušiť" discard them without asking).
void TestKolvarD::closeBoxAsksBeforeChangesGo_data()
{
    QTest::addColumn<bool>("changed");
    // -1 means no question is queued, and none may be asked.
    QTest::addColumn<int>("answer");  // to the question; -1: none is asked
    QTest::addColumn<QString>("stored");
    QTest::newRow("unchanged: closes at once") << false << -1 << "Žiadosť";
    QTest::newRow("changed, Áno: stored") << true << int(MsgResult::Yes) << "Žiadosť o dotáciu";
    QTest::newRow("changed, Nie: discarded") << true << int(MsgResult::No) << "Žiadosť";
    QTest::newRow("changed, Zrušiť: back in the dialog") << true << int(MsgResult::Cancel) << "Žiadosť";
}

void TestKolvarD::closeBoxAsksBeforeChangesGo()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    Detail d(QStringLiteral("[Zaznamy]\nZmena=2\n"),
             existingRecord(QStringLiteral("A-240005-"), 240005, QStringLiteral("odosielatel, adresat, vec"),
                            QStringLiteral("'Obec', 'Ekonomický odbor', 'Žiadosť'")));
    d.reopenJournal();
    d.editRecord(QStringLiteral("A-240005-"));
    if (answer >= 0)
        d.f.dialogs.queueMessage(MsgResult(answer));
    bool stillOpen = false;
    const bool written = d.run([&] {
        if (changed) {
            // Still in the field: the close box takes what was typed there.
            auto *subject = d.w<DBEdit>("DBeVEC");
            // The cursor goes to the end, so the typed text is appended to Žiadosť and Yes stores
            // "Žiadosť o dotáciu".
            subject->setFocus();
            subject->end(false);
            typeText(subject, QStringLiteral(" o dotáciu"));
        }
        // close() goes through the close event. Only a Cancel answer keeps the form visible, and
        // the test then leaves through the cancel button, which discards without asking.
        d.form->close();
        stillOpen = d.form->isVisible();
        if (stillOpen)
            d.clickCancel();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    // Only Yes writes. No discards the change, and Cancel leaves it to the cancel button that
    // follows.
    QCOMPARE(written, answer == int(MsgResult::Yes));
    QCOMPARE(stillOpen, answer == int(MsgResult::Cancel));
    QCOMPARE(d.stored(QStringLiteral("vec"), QStringLiteral("A-240005-")), stored);
    const auto asked = d.f.dialogs.calls(Kind::Message);
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(asked[0].text, QStringLiteral("Záznam má neuložené zmeny. Uložiť ich?"));
        QCOMPARE(asked[0].buttons, widgets::MsgButtons::YesNoCancel);
    }
}

// The mark list tells what each mark means and how long its records are kept; choosing one
// writes the mark alone.
void TestKolvarD::markListShowsWhatMarksMean()
{
    Detail d;
    auto *combo = d.w<DBComboBox>("DBComboZNACKA");
    d.newRecord(QStringLiteral("D"));
    const QString id = d.field("id_posty").AsString();
    d.run([&] {
        marksOf(combo);
        QHash<QString, QString> shown;
        for (int i = 0; i < combo->count(); ++i)
            shown[combo->itemText(i)] = combo->itemDescription(i);
        // The description for A1-05 must equal the mark, its popis and its lehota in years, all
        // built by SQL from the same RZnacky row.
        QCOMPARE(shown.value(QStringLiteral("A1-05")), d.scalar(QStringLiteral("select znacka || ' ' || popis || ' (' || lehota || ' rokov)' "
                                                                                "from RZnacky where znacka='A1-05'")).toString());
        combo->setFocus();
        combo->showPopup();
        // The mark is picked by keyboard within the open list. Return commits it, and the field
        // receives the mark alone, not its description.
        QTest::keyClick(combo->view(), Qt::Key_Home);
        const int row = combo->findText(QStringLiteral("A1-05"));
        combo->view()->setCurrentIndex(combo->model()->index(row, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral("A1-05"));
        d.w<DBEdit>("DBeVEC")->setFocus();
        typeText(d.w<DBEdit>("DBeVEC"), QStringLiteral("Sťažnosť"));
        d.clickOk();
    });
    QCOMPARE(d.stored(QStringLiteral("znacka"), id), QStringLiteral("A1-05"));
}

void TestKolvarD::ctrlEnter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("closes");
    // Ctrl with Return, or with Enter on the keypad where the keypad flag is also set, writes and
    // closes. An added Shift or Alt does nothing. Plain Enter reaches OK as well. Without the
    // write right, neither key closes the dialog.
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << true;
    QTest::newRow("Ctrl+Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                              << true << true;
    QTest::newRow("Ctrl+Shift+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << true
                                      << false;
    QTest::newRow("Ctrl+Alt+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier) << true
                                    << false;
    QTest::newRow("no write right") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("Enter alone reaches the OK button") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
    QTest::newRow("Enter alone without the write right") << int(Qt::Key_Return) << int(Qt::NoModifier) << false
                                                         << false;
}

void TestKolvarD::ctrlEnter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, okEnabled);
    QFETCH(bool, closes);
    Detail d;
    const QString id = d.newRecord(QStringLiteral("D"));
    // Set before the run. The final check shows that the OK button's enabled state is still
    // exactly this after the dialog has closed.
    d.form->setWriteAllowed(okEnabled);
    const bool written = d.run([&] {
        auto *subject = d.w<DBEdit>("DBeVEC");
        typeText(subject, QStringLiteral("Žiadosť"));
        QTest::keyClick(subject, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(d.form->isVisible(), !closes);
        if (!closes)
            d.clickCancel();
    });
    QCOMPARE(written, closes);
    // A record that was not written keeps the empty subject it was created with.
    QCOMPARE(d.stored(QStringLiteral("vec"), id), closes ? QStringLiteral("Žiadosť") : QString());
    // The dialog never decides about its OK button.
    QCOMPARE(d.w<QPushButton>("BtnZapis")->isEnabled(), okEnabled);
}

void TestKolvarD::refusedRecordKeepsTheDialog_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<bool>("cancelInstead");
    QTest::addColumn<QString>("stored");
    const QString strict = QStringLiteral("[Zaznamy]\nZmena=0\n");
    const QString free = QStringLiteral("[Zaznamy]\nZmena=2\n");
    const QString appendOnly = QStringLiteral("Obsah pola \"sposob_vybav\" nemôže byť zmenený len doplnený!");
    const QString noSuchDay = QStringLiteral("V poli „odoslal dňa“ nie je platný dátum: „31.02.2024“.");
    // Old sposob_vybav is telefonicky, so a replacement (osobne) is refused while an extension
    // ("telefonicky, osobne") is accepted. The issue date may not come after the record's
    // 04.03.2024: 06.03 is refused and 02.03 accepted. 31.02.2024 is no date at all. Cancelling
    // keeps the original 01.03.2024.
    QTest::newRow("append-only column") << strict << "DBeSPOSOB_VYBAV" << "sposob_vybav" << "osobne" << "Kolvar"
                                        << appendOnly << "telefonicky, osobne" << false << "telefonicky, osobne";
    QTest::newRow("issue date after the record date")
        << free << "DBeD_VYSTAV" << "d_vystav" << "06.03.2024" << "Kolvar"
        << "Datum vystavenia je väčší ako dátum prijatia pošty !" << "02.03.2024" << false << "02.03.2024";
    QTest::newRow("a day that does not exist") << free << "DBeD_VYSTAV" << "d_vystav" << "31.02.2024" << "Kolvar"
                                               << noSuchDay << "02.03.2024" << false << "02.03.2024";
    QTest::newRow("a day that does not exist, then cancelled")
        << free << "DBeD_VYSTAV" << "d_vystav" << "31.02.2024" << "Kolvar" << noSuchDay << "" << true << "01.03.2024";
}

void TestKolvarD::refusedRecordKeepsTheDialog()
{
    QFETCH(QString, ini);
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, refused);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    QFETCH(QString, corrected);
    QFETCH(bool, cancelInstead);
    QFETCH(QString, stored);
    Detail d(ini, existingRecord(QStringLiteral("A-240005-"), 240005,
                                 QStringLiteral("odosielatel, adresat, vec, d_vystav, sposob_vybav, poznamka"),
                                 QStringLiteral("'Obec', 'Ekonomický odbor', 'Žiadosť', julianday('2024-03-01'), "
                                                "'telefonicky', 'pôvodná'"))
                      + existingRecord(QStringLiteral("A-240009-"), 240009, QStringLiteral("odosielatel"),
                                       QStringLiteral("'Iný'")));
    // The record date is today, so a same-day policy does not lock it.
    d.now = QDateTime(QDate(2024, 3, 4), QTime(12, 0));
    d.reopenJournal();
    d.editRecord(QStringLiteral("A-240005-"));
    auto *edit = d.w<DBEdit>(qPrintable(control));
    auto *note = d.w<DBEdit>("DBePOZNAMKA");
    // Exactly one error message is expected, and it is answered with Ok.
    d.f.dialogs.queueMessage(MsgResult::Ok);
    const bool written = d.run([&] {
        // The note is changed first, to show that it survives the refusal and is stored with the
        // correction, or is dropped on cancel.
        d.type(note, QStringLiteral("doplnená"));
        d.type(edit, refused);
        d.clickOk();
        // Still open, with everything the clerk typed.
        QVERIFY(d.form->isVisible());
        QCOMPARE(edit->text(), refused);
        QCOMPARE(note->text(), QStringLiteral("doplnená"));
        if (cancelInstead) {
            d.clickCancel();
            return;
        }
        d.type(edit, corrected);
        d.clickOk();
    });
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    const auto messages = d.f.dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).title, caption);
    QCOMPARE(messages.at(0).text, message);
    QCOMPARE(messages.at(0).icon, MsgIcon::Error);
    QCOMPARE(written, !cancelInstead);
    // The corrected value would become the id only if the refused column were id_posty. No row
    // here refuses id_posty, so the id is A-240005-.
    const QString id = cancelInstead || column != QLatin1String("id_posty") ? QStringLiteral("A-240005-") : corrected;
    QCOMPARE(d.stored(column, id), stored);
    QCOMPARE(d.stored(QStringLiteral("poznamka"), id), cancelInstead ? QStringLiteral("pôvodná") : QStringLiteral("doplnená"));
    // Nothing of the refused write waits to reach the database with the next record.
    QVERIFY(!d.dm->QKolvar.UpdatesPending());
    QVERIFY(!d.dm->QKolvarZmeny.Active() || !d.dm->QKolvarZmeny.UpdatesPending());
    // A successful write to A-240005- leaves one history row. Cancelling leaves none, so the
    // refused attempt logged nothing.
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from KolvarZmeny where id_posty='A-240005-'")).toInt(),
             cancelInstead ? 0 : int(id == QLatin1String("A-240005-")));
}

void TestKolvarD::droppedMessage_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("attachments");
    // Dropping the same message twice adds its invoice part twice. A file that is not a message
    // changes nothing: no sender, note, mark or attachment.
    QTest::newRow("invoice message") << QStringList{"invoice_mixed.eml"} << "Novák, Ján" << "Faktúra 2024015" << "EF" << 1;
    QTest::newRow("same message twice") << QStringList{"invoice_mixed.eml", "invoice_mixed.eml"} << "Novák, Ján"
                                        << "Faktúra 2024015" << "EF" << 2;
    QTest::newRow("not a message") << QStringList{"sample.pdf"} << "" << "" << "" << 0;
}

void TestKolvarD::droppedMessage()
{
    QFETCH(QStringList, files);
    QFETCH(QString, sender);
    QFETCH(QString, note);
    QFETCH(QString, mark);
    QFETCH(int, attachments);
    Detail d;
    const QString id = d.newRecord(QStringLiteral("D"));
    auto *senderBox = d.w<DBComboBox>("DBcbODOSIELATEL");
    QVERIFY(d.run([&] {
        QList<QUrl> urls;
        for (const QString &file : files)
            urls << QUrl::fromLocalFile(QStringLiteral(KOLVAR_TEST_DATA "/mail/") + file);
        QMimeData mime;
        mime.setUrls(urls);
        // The drop goes to the sender combo's line edit. The drag-enter must be accepted, or the
        // drop would have no meaning to a widget.
        QWidget *target = senderBox->lineEdit();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(senderBox->currentText(), sender);
        QCOMPARE(d.w<TDBFileListView>("DBvPrilohy")->count(), attachments);
        QCOMPARE(d.w<QGroupBox>("gbFaktura")->isVisible(), !mark.isEmpty());
        typeText(d.w<DBEdit>("DBeVEC"), QStringLiteral("Faktúra"));
        d.clickOk();
    }));
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    QCOMPARE(d.stored(QStringLiteral("odosielatel"), id), sender);
    QCOMPARE(d.stored(QStringLiteral("poznamka"), id), note);
    QCOMPARE(d.stored(QStringLiteral("znacka"), id), mark);
    // prilohy holds the attachment count as text, empty when there are none.
    QCOMPARE(d.stored(QStringLiteral("prilohy"), id), attachments ? QString::number(attachments) : QString());
    QCOMPARE(d.scalar(QStringLiteral("select count(*) from KolvarPrilohy where id_posty='%1' and nazov like 'faktura%'").arg(id)).toInt(),
             attachments);
    // The PDF parts were only passing through the temporary folder.
    QCOMPARE(QDir(d.temp()).entryList(QDir::Files), QStringList());
}

void TestKolvarD::scan_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("confirmPreview");
    QTest::addColumn<int>("attachments");
    // When planted, a symbolic link to a file outside the temporary folder sits at the name the
    // scanned page will use.
    QTest::addColumn<bool>("planted");  // another user's link waits at the page's name in the temporary folder
    QTest::newRow("page confirmed") << 1 << true << 1 << false;
    QTest::newRow("preview dropped") << 1 << false << 0 << false;
    QTest::newRow("no scanner chosen") << 0 << true << 0 << false;
    QTest::newRow("a link planted at the page's name") << 1 << true << 1 << true;
}

void TestKolvarD::scan()
{
    QFETCH(int, chosen);
    QFETCH(bool, confirmPreview);
    QFETCH(int, attachments);
    QFETCH(bool, planted);
    Detail d;
    d.scanner.chosen = chosen;
    const QString id = d.newRecord(QStringLiteral("D"));
    const QString victim = d.f.folder() + QStringLiteral("zmluva.pdf");
    // The page's temporary name is scan_ plus the record id plus .jpg, and the record id is
    // A-240001- for the first new record.
    const QString link = d.temp() + QStringLiteral("/scan_A-240001-.jpg");
    if (planted) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("zmluva") == 6);
        file.close();
        QVERIFY(QFile::link(victim, link));
    }
    int listed = -1;
    // Modal answers are used in queue order. The dialog comes first, and the preview opens from
    // inside the scan click while the dialog runs, so its answer is queued second.
    d.f.dialogs.queueModal([&](QDialog *) {
        QTest::mouseClick(d.w<QToolButton>("btnScan"), Qt::LeftButton);
        listed = d.w<TDBFileListView>("DBvPrilohy")->count();
        typeText(d.w<DBEdit>("DBeVEC"), QStringLiteral("Sken"));
        d.clickOk();
        return int(QDialog::Accepted);
    });
    // The preview comes up while the dialog is open.
    if (chosen == 1) {
        d.f.dialogs.queueModal([confirmPreview](QDialog *preview) {
            QTest::mouseClick(preview->findChild<QPushButton *>(confirmPreview ? "btnOk" : "btnCancel"), Qt::LeftButton);
            return confirmPreview ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    // EditRecord is called directly because run would queue only one modal, and this test scripts
    // two.
    QVERIFY(d.form->EditRecord());
    QCOMPARE(listed, attachments);
    KOLVAR_VERIFY_SCRIPT(d.f.dialogs);
    auto c = d.f.connect();
    db::Query q(c.get());
    q.setSQLText(QStringLiteral("select nazov, data from KolvarPrilohy where id_posty=:id"));
    q.ParamByName(QStringLiteral("id")).setAsString(id);
    q.Open();
    QCOMPARE(q.RecordCount(), attachments);
    if (attachments) {
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("scan_A-240001-.jpg"));
        QImage stored;
        // The stored data must decode as a JPEG of the scanner page's 120×170 size.
        QVERIFY(stored.loadFromData(q.Fields(1).AsBytes(), "JPG"));
        QCOMPARE(stored.size(), d.scanner.page.size());
    }
    // The page passed through a folder of the program's own, gone now; what others left stays as it was.
    QCOMPARE(QDir(d.temp()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             planted ? QStringList{QFileInfo(link).fileName()} : QStringList());
    if (planted) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("zmluva"));
    }
}

KOLVAR_TEST_MAIN(TestKolvarD)
#include "tst_kolvard.moc"
