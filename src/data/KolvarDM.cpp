/*
 * Builds and runs the registry's data module. The constructor gives each query its SQL, binds each
 * data source to its query and wires the event handlers, then DataModuleCreate reads the locale
 * formats and the INI settings, configures the connection for the chosen driver, opens it and
 * checks the program's tables. If that fails, it skips the rest of its set-up. The lookup helpers
 * share the scratch Query: they close it, set its text, read it and close it again. Several of
 * them then call Unlock, which commits the transaction and keeps it going.
 */
#include "data/KolvarDM.h"

#include "db/EngineErrors.h"
#include "platform/SystemInfo.h"
#include "util/Errors.h"
#include "util/IniFile.h"
#include "widgets/DialogService.h"

#include <QDir>
#include <QFileInfo>


namespace {

// Line separator used to join the statement lines of QKolvarZmeny's insert.
const QString CRLF = QStringLiteral("\r\n");

// Normalises to forward slashes and adds one trailing slash, so file names can be appended:
// "C:\Kolvar" gives "C:/Kolvar/", and "D:/data/" stays as it is.
QString withTrailingSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace

QString GetSQL(const db::Query &query)
{
    return query.SQLText();
}

// Replaces the whole statement text; QueryInt and SetPodatelna use it to reuse the shared Query
// for each lookup.
void SetSQL(db::Query &query, const QString &text)
{
    query.setSQLText(text);
}

// SQLTransaction binds to DBR's own transaction, so DBR must be constructed first, as its earlier
// declaration ensures; each query is created on DBR under its own name.
TDMR::TDMR(const TDMRSetup &setup)
    : SQLTransaction(DBR.SQLTransaction()),
      Query(&DBR, QStringLiteral("Query")),
      QKolvar(&DBR, QStringLiteral("QKolvar")),
      QKolvarPrilohy(&DBR, QStringLiteral("QKolvarPrilohy")),
      QKolvarZmeny(&DBR, QStringLiteral("QKolvarZmeny")),
      QRSpisy(&DBR, QStringLiteral("QRSpisy")),
      QRPodatelne(&DBR, QStringLiteral("QRPodatelne")),
      QRUtvary(&DBR, QStringLiteral("QRUtvary")),
      QRZnacky(&DBR, QStringLiteral("QRZnacky")),
      QRUzivatelia(&DBR, QStringLiteral("QRUzivatelia")),
      QRAkcie(&DBR, QStringLiteral("QRAkcie")),
      m_setup(setup)
{
    // No WHERE or ORDER BY here: the journal's conditions and sort come from outside, with
    // DefaultOrder used when the clerk has not sorted.
    QKolvar.setSQL({QStringLiteral("select *"), QStringLiteral("from Kolvar")});
    // Lists come in the order of registration unless the clerk sorts them (the order is kept
    // outside the SQL text, which commands extend with conditions).
    QKolvar.DefaultOrder = QStringLiteral("c_podatelne, d_posty, c_posty");
    QRSpisy.DefaultOrder = QStringLiteral("c_podatelne, d_vystav, id_spisu");
    // Attachment rows of one record, selected by the :id_posty parameter.
    QKolvarPrilohy.setSQL(
        {QStringLiteral("SELECT *"), QStringLiteral("FROM KolvarPrilohy"), QStringLiteral("WHERE id_posty=:id_posty")});
    // The history of one record with each action's name from RAkcie; the inner join leaves out
    // entries whose action has no RAkcie row.
    QKolvarZmeny.setSQL({QStringLiteral("SELECT a.*, b.nazov"),
                         QStringLiteral("FROM KolvarZmeny a JOIN RAkcie b ON a.akcia=b.akcia"),
                         QStringLiteral("WHERE id_posty=:id_posty"), QStringLiteral("ORDER BY a.d_zapis, a.akcia")});
    // The select also carries b.nazov from RAkcie, so new history rows are inserted through this
    // statement, which names only KolvarZmeny's own columns.
    QKolvarZmeny.InsertSQL = QStringList{QStringLiteral("INSERT INTO KolvarZmeny"),
                                         QStringLiteral("(id_posty, d_zapis, kto_zapis, akcia, poznamka)"),
                                         QStringLiteral("VALUES(:id_posty, :d_zapis, :kto_zapis, :akcia, :poznamka)")}
                                 .join(CRLF);
    // Dossiers still open (no d_vybav) of one office that one user created; both parameters need
    // values before opening.
    QRSpisy.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM RSpisy"),
                    QStringLiteral("WHERE c_podatelne=:c_podatelne AND d_vybav IS NULL AND kto_zapis=:kto_zapis"),
                    QStringLiteral("ORDER BY id_spisu")});
    // Offices sorted by their first column.
    QRPodatelne.setSQL({QStringLiteral("select *"), QStringLiteral("from RPodatelne"), QString(), QStringLiteral("order by 1")});
    QRUtvary.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM RUtvary")});
    QRZnacky.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM RZnacky")});
    QRUzivatelia.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM RUzivatelia")});
    QRAkcie.setSQL({QStringLiteral("SELECT *"), QStringLiteral("FROM RAkcie")});

    // Each data source paired with the query it shows; the loop below makes the binding.
    const std::pair<db::DataSource *, db::Query *> sources[] = {
        {&DSKolvar, &QKolvar},         {&DSKolvarPrilohy, &QKolvarPrilohy}, {&DSKolvarZmeny, &QKolvarZmeny},
        {&DSRSpisy, &QRSpisy},         {&DSRPodatelne, &QRPodatelne},       {&DSRUtvary, &QRUtvary},
        {&DSRZnacky, &QRZnacky},       {&DSRUzivatelia, &QRUzivatelia},     {&DSRAkcie, &QRAkcie}};
    for (const auto &[source, query] : sources)
        source->setDataSet(query);
    // The history is read-only: typing into its controls must not start an edit.
    DSKolvarZmeny.AutoEdit = false;

    // Handlers are bound before DataModuleCreate, so any query opened from here on already fires
    // them.
    bindEvents();
    DataModuleCreate();
}

TDMR::~TDMR()
{
    // A destructor must not throw, so a failure while closing the connection is swallowed.
    try {
        DataModuleDestroy();
    } catch (...) {
    }
}

// The steps run in order: formats, folders, INI settings, connection settings, opening, and then
// the folder and user that need a working connection.
void TDMR::DataModuleCreate()
{
    // The user's locale formats, with the date separator made to match the short date format.
    platform::FormatSettings formats = m_setup.formats ? *m_setup.formats : platform::FormatSettings::fromLocale(QLocale::system());
    formats.repairDateSeparator();
    platform::FormatSettings::setCurrent(formats);

    // Program folder and defaults.
    ProgramFolder = withTrailingSeparator(m_setup.programFolder.isEmpty() ? platform::programFolder() : m_setup.programFolder);
    const QString defaultDatabase = ProgramFolder + QStringLiteral("Kolvar.sdb");

    // The INI file beside the executable.
    const QString iniName = m_setup.iniFileName.isEmpty() ? platform::programBaseName() + QStringLiteral(".ini")
                                                          : m_setup.iniFileName;
    util::IniFile ini;
    // hasIni only chooses the Zmena defaults below; a failed load is not an error.
    const bool hasIni = ini.load(ProgramFolder + iniName);

    // Driver, database, log-in prompt.
    Driver = ini.readString(QStringLiteral("Konfiguracia"), QStringLiteral("Driver"), QStringLiteral("SQLite"));
    const QString databaza = ini.readString(QStringLiteral("Konfiguracia"), QStringLiteral("Databaza"), defaultDatabase);
    // The log-in prompt is off unless the INI turns it on.
    DBR.LoginPrompt = ini.readBool(QStringLiteral("Konfiguracia"), QStringLiteral("Prihlasenie"), false);
    DBR.ReadOnly = m_setup.readOnly;
    // The SQL dialect comes from the driver name alone, before any connection is made.
    DBR.Dialect = db::SqlDialect::fromDriver(Driver);

    // The connection by driver; an unknown driver leaves it unconfigured, so opening fails.
    if (Driver == QLatin1String("SQLite")) {
        DBR.ConnectorType = QStringLiteral("SQLite3");
        DBR.DatabaseName = databaza;
    } else if (Driver == QLatin1String("MSAccess") || Driver == QLatin1String("MSSQL") || Driver == QLatin1String("MySQL")
               || Driver == QLatin1String("Firebird")) {
        DBR.ConnectorType = QStringLiteral("ODBC");
        DBR.DatabaseName.clear();
        // For ODBC the Databaza value is a connection string split at ';'. Its CHARSET item,
        // matched without regard to case, sets the character set: "DSN=kolvar;CHARSET=utf8" gives
        // CharSet "utf8". Items without '=' or starting with '=' are skipped, and a later CHARSET
        // item overrides an earlier one.
        DBR.Params = databaza.split(QLatin1Char(';'));
        for (const QString &item : std::as_const(DBR.Params)) {
            const int eq = int(item.indexOf(QLatin1Char('=')));
            if (eq > 0 && item.left(eq).compare(QLatin1String("CHARSET"), Qt::CaseInsensitive) == 0)
                DBR.CharSet = item.mid(eq + 1);
        }
    }

    // Module options; the defaults differ between a missing key and a missing file.
    const int zmenaDefault = hasIni ? 1 : 0;
    ZaznamyZmena = ini.readInteger(QStringLiteral("Zaznamy"), QStringLiteral("Zmena"), zmenaDefault);
    UseKontrolnyKod = ini.readBool(QStringLiteral("Zaznamy"), QStringLiteral("KontrolnyKod"), false);
    ZnackaFaktur = ini.readString(QStringLiteral("Zaznamy"), QStringLiteral("ZnackaFaktur"), QStringLiteral("EF"));
    PrilohyAdresar = ini.readString(QStringLiteral("Prilohy"), QStringLiteral("Adresar"), QString());
    PrilohyZmena = ini.readInteger(QStringLiteral("Prilohy"), QStringLiteral("Zmena"), zmenaDefault);
    // Default list of types for the third code list.
    Typ3 = ini.readString(QStringLiteral("Ciselniky"), QStringLiteral("Typ3"), QStringLiteral(",D,E,P"));

    // Open the connection; without it, or without the tables, the rest of the set-up is skipped.
    try {
        // Opening, the table check and the planner statistics run in this order. Statistics are
        // kept only on a writable connection. Only EKolvarError is caught here; any other
        // exception leaves the constructor.
        DBR.Open();
        checkTables();
        if (!m_setup.readOnly)
            DBR.keepPlannerStatistics();
    } catch (const EKolvarError &) {
        DBR.Close();
        ConnectionFailed = true;
        widgets::showError(std::current_exception());
        // The early return also skips the attachments folder and the user name, so Uzivatel.Meno
        // stays empty after a failed connection.
        return;
    }

    // The attachments folder: in the database, an existing folder, or the shared data folder.
    if (PrilohyAdresar == QLatin1String("Databaza")) {
        PrilohyAdresar.clear();
    } else if (PrilohyAdresar.isEmpty() || !QFileInfo(PrilohyAdresar).isDir()) {
        const QString common = m_setup.commonAppDataFolder ? *m_setup.commonAppDataFolder : platform::commonAppDataFolder();
        if (!common.isEmpty())
            PrilohyAdresar = withTrailingSeparator(common) + QStringLiteral("Kolvar/Prilohy");
        else
            PrilohyAdresar = ProgramFolder + QStringLiteral("Prilohy");
    }

    // The current user.
    Uzivatel.Meno = m_setup.logonName ? *m_setup.logonName : platform::logonName();
}

// Checks all nine tables and collects every missing one, so the error names them all and not just
// the first.
void TDMR::checkTables()
{
    // SQLite opens any file, an empty one too: a database without the tables fails here, at once,
    // and not at the first window that reads one.
    static const char *const tables[] = {"Kolvar", "KolvarPrilohy", "KolvarZmeny", "RSpisy", "RPodatelne",
                                         "RUtvary", "RZnacky", "RUzivatelia", "RAkcie"};
    QStringList missing;
    for (const char *table : tables) {
        if (!DBR.tableInfo(QString::fromLatin1(table)).exists)
            missing << QString::fromLatin1(table);
    }
    if (missing.isEmpty())
        return;
    // The message names the SQLite file, or the ODBC parameters with any passwords taken out.
    const QString database = DBR.isSqlite() ? DBR.DatabaseName : db::withoutPasswords(DBR.Params.join(QLatin1Char(';')));
    const QString explanation =
        missing.size() == int(std::size(tables))
            ? QStringLiteral("Databáza „%1“ je prázdna alebo to nie je databáza programu Kolvar. Skontrolujte, či kľúč "
                             "Databaza v časti [Konfiguracia] nastavení programu vedie k správnej databáze; novú databázu "
                             "pripraví správca.")
                  .arg(database)
            : QStringLiteral("V databáze „%1“ chýbajú niektoré tabuľky programu Kolvar, databáza je neúplná. Obnovte ju zo "
                             "zálohy alebo sa obráťte na správcu.")
                  .arg(database);
    // The Slovak explanation goes to the user; the list of missing tables follows as the technical
    // detail.
    throw EDatabaseError(db::explainedError(explanation, QStringLiteral("chýbajúce tabuľky: ") + missing.join(QStringLiteral(", "))));
}

void TDMR::DataModuleDestroy()
{
    DBR.Close();
}

// Does nothing when not connected, so the lookups that call it have no effect after a failed
// connection.
void TDMR::Unlock()
{
    if (DBR.Connected())
        SQLTransaction.CommitRetaining();
}

void TDMR::bindEvents()
{
    // Both queries commit right after opening, so a read does not leave the transaction holding
    // its locks.
    Query.AfterOpen = [this](db::Query &q) { UnlockAfterOpen(q); };
    QRZnacky.AfterOpen = [this](db::Query &q) { UnlockAfterOpen(q); };

    // QKolvar and QRSpisy share one pattern: every post and delete leads to their ApplyUpdates
    // handler, and a refused write reaches their UpdateError handler.
    QKolvar.OnUpdateError = [this](db::Query &q, const EDatabaseError &e, db::UpdateKind k) { QKolvarUpdateError(q, e, k); };
    QKolvar.AfterDelete = [this](db::Query &q) { QKolvarApplyUpdates(q); };
    QKolvar.AfterPost = [this](db::Query &q) { QKolvarApplyUpdates(q); };
    QKolvar.AfterOpen = [this](db::Query &q) { QKolvarAfterOpen(q); };
    QKolvar.BeforeDelete = [this](db::Query &q) { QKolvarBeforeDelete(q); };
    QKolvar.BeforeCancel = [this](db::Query &q) { QKolvarBeforeCancel(q); };
    QKolvar.BeforePost = [this](db::Query &q) { QKolvarBeforePost(q); };
    QKolvar.OnNewRecord = [this](db::Query &q) { QKolvarNewRecord(q); };

    QKolvarPrilohy.AfterOpen = [this](db::Query &q) { QKolvarPrilohyAfterOpen(q); };
    QKolvarPrilohy.BeforeOpen = [this](db::Query &q) { QKolvarPrilohyBeforeOpen(q); };
    QKolvarPrilohy.OnNewRecord = [this](db::Query &q) { QKolvarPrilohyNewRecord(q); };

    QKolvarZmeny.AfterOpen = [this](db::Query &q) { QKolvarZmenyAfterOpen(q); };
    QKolvarZmeny.BeforeOpen = [this](db::Query &q) { QKolvarZmenyBeforeOpen(q); };

    QRSpisy.OnUpdateError = [this](db::Query &q, const EDatabaseError &e, db::UpdateKind k) { QRSpisyUpdateError(q, e, k); };
    QRSpisy.AfterDelete = [this](db::Query &q) { QRSpisyApplyUpdates(q); };
    QRSpisy.AfterPost = [this](db::Query &q) { QRSpisyApplyUpdates(q); };
    QRSpisy.AfterOpen = [this](db::Query &q) { QRSpisyAfterOpen(q); };
    QRSpisy.OnNewRecord = [this](db::Query &q) { QRSpisyNewRecord(q); };
    QRSpisy.BeforePost = [this](db::Query &q) { QRSpisyBeforePost(q); };
}

void TDMR::UnlockAfterOpen(db::Query &)
{
    Unlock();
}

// Reads only the first column of the first row. The result is 0 when there is no column or that
// value reads as empty text. The query is closed again, but the transaction is not committed here.
int TDMR::QueryInt(const QString &sql)
{
    Query.Close();
    SetSQL(Query, sql);
    Query.Open();
    int result = 0;
    if (Query.FieldCount() > 0 && !Query.Fields(0).AsString().isEmpty())
        result = int(Query.Fields(0).AsInteger());
    Query.Close();
    return result;
}

QString TDMR::SQLDate(const QDate &date) const
{
    return Dialect().date(date);
}

// The text is read in the current short date format; an invalid text raises EConvertError quoting
// it.
QString TDMR::SQLDateText(const QString &text) const
{
    const QDate date = platform::FormatSettings::current().parseDate(text);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("\"%1\" nie je platný dátum").arg(text));
    return SQLDate(date);
}

QString TDMR::LimitSQL(const QString &sql, int count) const
{
    return Dialect().limit(sql, count);
}

// Opens QRPodatelne on first use and moves its cursor to the matching office; "?" when there is
// none.
QString TDMR::ZnakPodatelne(qint16 cPodatelne)
{
    if (!QRPodatelne.Active())
        QRPodatelne.Open();
    if (QRPodatelne.Locate(QStringLiteral("c_podatelne"), {int(cPodatelne)}))
        return QRPodatelne.FieldByName(QStringLiteral("znak")).AsString();
    return QStringLiteral("?");
}

// Maps the locale's currency symbol to a code: "Sk" gives SKK, "Kč" gives CZK, and any other
// symbol gives EUR.
QString TDMR::DomacaMena() const
{
    const QString symbol = platform::FormatSettings::current().currencyString;
    if (symbol == QLatin1String("Sk"))
        return QStringLiteral("SKK");
    if (symbol == QStringLiteral("Kč"))
        return QStringLiteral("CZK");
    return QStringLiteral("EUR");
}

bool TDMR::IsFaktura(const QString &znacka) const
{
    // With ZnackaFaktur empty no mark counts as an invoice. The prefix test is case-sensitive:
    // with "EF", "EF12" is an invoice but "ef12" is not.
    return !ZnackaFaktur.isEmpty() && znacka.startsWith(ZnackaFaktur, Qt::CaseSensitive);
}

// ("A1-05", " Sťažnosti ", 5) gives "A1-05 Sťažnosti (5 rokov)". The word for years follows Slovak
// counting: 1 gives "rok", 2 to 4 give "roky", any other number, 0 included, gives "rokov". A null
// or invalid retention leaves the parentheses out.
QString TDMR::ZnackaText(const QString &znacka, const QString &popis, const QVariant &lehota)
{
    QString text = znacka;
    if (!popis.trimmed().isEmpty())
        text += QLatin1Char(' ') + popis.trimmed();
    if (lehota.isNull() || !lehota.isValid())
        return text;
    const qlonglong years = lehota.toLongLong();
    const QString unit = years == 1 ? QStringLiteral("rok") : years >= 2 && years <= 4 ? QStringLiteral("roky") : QStringLiteral("rokov");
    return text + QStringLiteral(" (%1 %2)").arg(years).arg(unit);
}

std::optional<QStringList> TDMR::FilterZnacky(const QString &typ, QStringList *listTexts)
{
    // Quotes are doubled for the filter literal. Type "D" gives "(typ1='' or typ1='D')", and the
    // same text applied again is recognised below and returns nothing.
    QString letter = typ;
    letter.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString filter = QStringLiteral("(typ1='' or typ1='%1')").arg(letter);
    if (QRZnacky.Active() && QRZnacky.Filtered() && QRZnacky.Filter() == filter)
        return std::nullopt;
    QRZnacky.setFilter(filter);
    QRZnacky.setFiltered(true);
    if (!QRZnacky.Active())
        QRZnacky.Open();
    QStringList marks;
    // Bound controls are disabled while the cursor walks the rows, so they do not follow each row;
    // the cursor ends past the last row.
    QRZnacky.DisableControls();
    for (QRZnacky.First(); !QRZnacky.Eof(); QRZnacky.Next()) {
        marks << QRZnacky.FieldByName(QStringLiteral("znacka")).AsString();
        if (listTexts) {
            *listTexts << ZnackaText(marks.last(), QRZnacky.FieldByName(QStringLiteral("popis")).AsString(),
                                     QRZnacky.FieldByName(QStringLiteral("lehota")).Value());
        }
    }
    QRZnacky.EnableControls();
    return marks;
}

// Makes the office current and builds Utvary as comma text of its department names, each quoted
// with inner quotes doubled: A and B"x give "A","B""x". The office number is inserted as digits.
void TDMR::SetPodatelna(qint16 cPodatelne)
{
    Podatelna = cPodatelne;
    Query.Close();
    SetSQL(Query, QStringLiteral("select nazov from RUtvary where c_podatelne=%1").arg(cPodatelne));
    Query.Open();
    Utvary.clear();
    for (Query.First(); !Query.Eof(); Query.Next()) {
        if (!Utvary.isEmpty())
            Utvary += QLatin1Char(',');
        // Inner quotes doubled, as comma text expects.
        QString name = Query.Fields(0).AsString();
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        Utvary += QLatin1Char('"') + name + QLatin1Char('"');
    }
    Query.Close();
    Unlock();
}

// Matches the current office and log-on name, leaving QRUzivatelia's cursor on the match for the
// field reads that follow.
bool TDMR::locateUserRow()
{
    if (!QRUzivatelia.Active())
        QRUzivatelia.Open();
    return QRUzivatelia.Locate(QStringLiteral("c_podatelne;user_name"), {int(Podatelna), Uzivatel.Meno},
                               db::LocateOptions{true, false});
}

// Without a user row the user gets full rights. Level 2 or more gives read and write, level 1 read
// only, and 0 or less nothing.
TOpravnenie TDMR::Opravnenie()
{
    if (!locateUserRow())
        return {true, true};
    const qlonglong level = QRUzivatelia.FieldByName(QStringLiteral("opravnenie")).AsInteger();
    if (level >= 2)
        return {true, true};
    if (level == 1)
        return {true, false};
    return {false, false};
}

// The department is cached for one office and looked up again only after the office changes; it is
// empty when the user has no row.
QString TDMR::UtvarUzivatela()
{
    if (!Uzivatel.Podatelna || *Uzivatel.Podatelna != Podatelna) {
        Uzivatel.Podatelna = Podatelna;
        Uzivatel.Utvar = locateUserRow() ? QRUzivatelia.FieldByName(QStringLiteral("utvar")).AsString() : QString();
    }
    return Uzivatel.Utvar;
}

QStringList TDMR::offeredOfficesSQL() const
{
    // The log-on name goes into the text as the engine's literal, so it stays a literal.
    const QString name = Dialect().quoteText(Uzivatel.Meno);
    // Offers offices where a row of this user, or a row with an empty user name, has rights above
    // 0. A user with no row at all is offered every office, which matches the full rights
    // Opravnenie grants in that case.
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM RPodatelne"),
            QStringLiteral("WHERE c_podatelne in (select c_podatelne from RUzivatelia where user_name in ('',%1) and "
                           "opravnenie>0) or (select count(*) from RUzivatelia where user_name=%1)=0 ")
                .arg(name),
            QStringLiteral("ORDER BY 1")};
}
