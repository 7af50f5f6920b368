/*
 * Fills the Kolvar journal of an existing SQLite database with generated registry records.
 * Database and Statement wrap the sqlite3 C API and turn each error into a Failure exception;
 * generateKolvarRecords catches it and returns its text. Generator first reads the offices,
 * departments and marks from the code tables. It then reads Kolvar's columns and prepares three
 * inserts. Only after that, inside one transaction, does it write each office's records, with
 * their dossier rows, change-log rows and control code, and finish with ANALYZE.
 */
#include "KolvarGenerator.h"

#include "data/ControlCode.h"
#include "db/Types.h"
#include "util/DateUtil.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// Caught as std::exception in generateKolvarRecords, so its message becomes the returned error
// text.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    explicit Database(const QString &path)
    {
        // Opens read-write without SQLITE_OPEN_CREATE, so the file and its tables must already
        // exist. The message is read before closing because sqlite3_open_v2 can leave a handle
        // even on failure.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw Failure(("cannot open " + path + ": " + message).toStdString());
        }
    }
    ~Database() { sqlite3_close(m_db); }
    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Shared by Statement, so every failed prepare, step or exec reports the connection's latest
    // SQLite message next to the statement text.
    [[noreturn]] void fail(const char *what) const
    {
        throw Failure(std::string(what) + ": " + sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db = nullptr;
};

class Statement {
public:
    Statement(Database &db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            db.fail(sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // Returns true for a result row. When the statement is done it resets and clears the bindings,
    // so the same prepared insert can be bound and stepped again for the next record. Any other
    // result code throws.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.fail(sqlite3_sql(m_stmt));
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return false;
    }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)));
    }
    int integer(int column) const { return sqlite3_column_int(m_stmt, column); }
    // Binds a value the way the program stores it: dates as Julian day numbers.
    void bind(int index, db::FieldKind kind, const QVariant &value)
    {
        // Missing values arrive here as invalid QVariants, because Generator looks them up with
        // QHash::value; they are stored as SQL NULL.
        if (!value.isValid() || value.isNull()) {
            sqlite3_bind_null(m_stmt, index);
        } else if (db::isDateKind(kind)) {
            sqlite3_bind_double(m_stmt, index, util::dayCountToJulian(util::toDayCount(value.toDateTime())));
        } else if (kind == db::FieldKind::Integer) {
            sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        } else if (kind == db::FieldKind::Float) {
            sqlite3_bind_double(m_stmt, index, value.toDouble());
        } else {
            const QByteArray bytes = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because bytes is freed
            // when this method returns.
            sqlite3_bind_text(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
    }

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// number is c_podatelne and sign is the prefix of record ids. departments comes from RUtvary, or
// holds the single fallback name when the office has none there.
struct Office {
    int number;
    QString sign;
    QStringList departments;
};

// A mark with an empty kind suits records of every kind; see marksOf.
struct Mark {
    QString kind;  // "", "D", "O"
    QString mark;
    QString subject;
};

// id is the id of the record that opened the dossier; later records of the same office may join
// it.
struct Dossier {
    QString id;
    QString mark;
};

const QStringList Senders = {
    QStringLiteral("Ján Kováč"), QStringLiteral("Mária Horváthová"), QStringLiteral("Slovenská pošta, a. s."),
    QStringLiteral("Daňový úrad Bratislava"), QStringLiteral("Západoslovenská energetika, a. s."),
    QStringLiteral("Peter Novotný"), QStringLiteral("Okresný úrad Trnava"), QStringLiteral("Stavebné bytové družstvo"),
    QStringLiteral("Eva Szabóová"), QStringLiteral("Ministerstvo vnútra SR"), QStringLiteral("Orange Slovensko, a. s."),
    QStringLiteral("Anna Baranová"), QStringLiteral("Mestská polícia"), QStringLiteral("Vodárenská spoločnosť, a. s."),
    QStringLiteral("Tomáš Lukáč"), QStringLiteral("Základná škola Hlavná"), QStringLiteral("Zuzana Molnárová"),
};
const QStringList Subjects = {
    QStringLiteral("Žiadosť o informácie"), QStringLiteral("Oznámenie o zmene adresy"),
    QStringLiteral("Pozvánka na rokovanie"), QStringLiteral("Výzva na doplnenie podania"),
    QStringLiteral("Sťažnosť na hluk"), QStringLiteral("Návrh zmluvy o dielo"), QStringLiteral("Objednávka služieb"),
    QStringLiteral("Žiadosť o vyjadrenie k projektu"), QStringLiteral("Oznámenie o začatí konania"),
    QStringLiteral("Odvolanie proti rozhodnutiu"), QStringLiteral("Správa o kontrole"), QStringLiteral("Pripomienky k návrhu VZN"),
};
const QStringList Ways = {QStringLiteral("pošta"), QStringLiteral("e-mail"), QStringLiteral("osobne"),
                          QStringLiteral("elektronická schránka")};
const QStringList Resolutions = {QStringLiteral("vybavené listom"), QStringLiteral("vzaté na vedomie"),
                                 QStringLiteral("odpoveď e-mailom"), QStringLiteral("založené do spisu")};
// Three of the seven entries are empty, so any() leaves about 3 in 7 records without a note.
const QStringList Notes = {QString(), QString(), QString(), QStringLiteral("urgentné"), QStringLiteral("doporučene"),
                           QStringLiteral("kópia primátorovi"), QStringLiteral("lehota 30 dní")};

class Generator {
public:
    // The random engine is seeded from options.seed, so the same options and code tables give the
    // same records. The database is opened here, so a missing file throws before run.
    explicit Generator(const KolvarGeneratorOptions &options) : m_options(options), m_random(options.seed), m_db(options.databasePath)
    {
    }

    void run()
    {
        readCodeTables();
        readColumns();
        m_db.exec("PRAGMA synchronous=OFF");
        m_db.exec("BEGIN");
        try {
            // The count is split evenly, and the first count % offices offices get one more: 400
            // records over 3 offices gives 134, 133 and 133.
            const int offices = int(m_offices.size());
            for (int i = 0; i < offices; ++i)
                generateOffice(m_offices[i], m_options.count / offices + (i < m_options.count % offices ? 1 : 0));
            m_db.exec("COMMIT");
        } catch (...) {
            // Rolled back through the raw API, so a failing ROLLBACK cannot throw over the
            // original exception, which is rethrown.
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // A journal the program has used for years has the planner's statistics; so has this one.
        m_db.exec("ANALYZE");
    }

private:
    // Counts recent assigned records across all offices. It only advances when a clerk is set and
    // the record is at most 30 days old, so every fifth of those goes to the clerk.
    int m_recentAssigned = 0;

    // n must be at least 1. Callers keep this true: users are checked non-empty before generation,
    // departments always get a fallback, and marks are checked for emptiness before any().
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    template <typename T> const T &any(const QList<T> &list) { return list[pick(int(list.size()))]; }

    void readCodeTables()
    {
        Statement offices(m_db, "select c_podatelne, znak from RPodatelne order by 1");
        while (offices.step())
            m_offices.push_back({offices.integer(0), offices.text(1), {}});
        // Thrown here because run divides the record count by the number of offices.
        if (m_offices.empty())
            throw Failure("the database has no filing offices (RPodatelne)");
        Statement departments(m_db, "select c_podatelne, nazov from RUtvary");
        while (departments.step()) {
            for (Office &o : m_offices) {
                if (o.number == departments.integer(0))
                    o.departments << departments.text(1);
            }
        }
        for (Office &o : m_offices) {
            if (o.departments.isEmpty())
                o.departments << QStringLiteral("Podateľňa");
        }
        Statement marks(m_db, "select typ1, znacka, vec from RZnacky");
        while (marks.step())
            m_marks.push_back({marks.text(0), marks.text(1), marks.text(2)});
    }

    void readColumns()
    {
        Statement info(m_db, "PRAGMA table_info(Kolvar)");
        while (info.step()) {
            // Names are lowercased because every value in generateOffice is keyed by a lowercase
            // column name.
            m_columns << info.text(1).toLower();
            m_kinds.push_back(db::fieldKindFromDeclaredType(info.text(2).toUtf8().constData()));
        }
        // The control code is computed over all columns before kontrolny_kod in table order, so
        // that column must come last.
        if (m_columns.isEmpty() || m_columns.last() != QLatin1String("kontrolny_kod"))
            throw Failure("table Kolvar is missing or does not end with kontrolny_kod");
        // The insert lists every column in table order, so column c binds to parameter c + 1 in
        // generateOffice.
        QString sql = QStringLiteral("INSERT INTO Kolvar (%1) VALUES (").arg(m_columns.join(QLatin1Char(',')));
        for (int i = 0; i < m_columns.size(); ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        m_insertRecord = std::make_unique<Statement>(m_db, sql.toUtf8().constData());
        m_insertLog = std::make_unique<Statement>(
            m_db, "INSERT INTO KolvarZmeny (id_posty, d_zapis, kto_zapis, akcia, poznamka) VALUES (?,?,?,?,?)");
        m_insertDossier = std::make_unique<Statement>(
            m_db, "INSERT INTO RSpisy (c_podatelne, id_spisu, znacka, popis, utvar, d_vystav, kto_zapis, stav_spisu, d_vybav, "
                  "sposob_vybav) VALUES (?,?,?,?,?,?,?,0,?,?)");
    }

    // Record i of n of an office gets its date: n spread evenly over the span that ends today,
    // six weeks for a demo, as many years as a yearly counter of four digits needs for more.
    // The last twentieth (at most 30) is today's work, so the journal of today is not empty.
    QDate dateOf(int i, int n) const
    {
        constexpr int perYear = 9000;
        const int today = qMin(30, qMax(1, n / 20));
        if (i >= n - today)
            return m_options.today;
        // Example with n = 400: today's share is min(30, 20) = 20, so records 380 to 399 fall on
        // today and the span is 42 days. With n = 20000, today's share is 30 and the span is 3 ×
        // 365 = 1095 days.
        const int span = n <= perYear ? 42 : ((n + perYear - 1) / perYear) * 365;
        // Integer division spreads the earlier records from span days back to almost today: i = 0
        // gives 42 − 0 = 42, and i = 379 gives 42 − 42 = 0, which qMax lifts to 1, i.e. yesterday.
        const qint64 back = span - qint64(i + 1) * span / (n - today);
        return m_options.today.addDays(-qMax<qint64>(1, back));
    }

    QDateTime timeOn(const QDate &day)
    {
        // Office hours; half a second as the program stamps its changes.
        return QDateTime(day, QTime(7 + pick(9), pick(60), pick(60), 500));
    }

    QList<Mark> marksOf(const QString &kind) const
    {
        QList<Mark> result;
        for (const Mark &m : m_marks) {
            if (m.kind.isEmpty() || m.kind == kind)
                result << m;
        }
        return result;
    }

    void generateOffice(const Office &office, int n)
    {
        // The counter is per office and per two-digit year, so numbering restarts in each year.
        QHash<int, int> lastNumber;  // per year
        QList<Dossier> dossiers;
        QStringList ids;
        for (int i = 0; i < n; ++i) {
            const QDate day = dateOf(i, n);
            const int yy = day.year() % 100;
            // Example: the third record of 2024 gets 24 × 10000 + 3 = 240003.
            const int cPosty = yy * 10000 + ++lastNumber[yy];
            // Example: sign A and number 240003 give "A-240003-".
            const QString id = office.sign + QLatin1Char('-') + QStringLiteral("%1").arg(cPosty, 6, 10, QLatin1Char('0')) + QLatin1Char('-');
            const QString kind = QStringList{QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("O"),
                                             QStringLiteral("O"), QStringLiteral("I")}[pick(6)];
            const QString creator = any(m_options.users);
            const QString department = any(office.departments);
            const QList<Mark> marks = marksOf(kind);
            const Mark mark = marks.isEmpty() ? Mark{} : any(marks);
            // Only records whose mark starts with EF or EO get the invoice number, variable
            // symbol, currency and a nonzero amount.
            const bool invoice = mark.mark.startsWith(QLatin1String("EF")) || mark.mark.startsWith(QLatin1String("EO"));

            QHash<QString, QVariant> v;
            v[QStringLiteral("c_podatelne")] = office.number;
            v[QStringLiteral("c_posty")] = cPosty;
            v[QStringLiteral("id_posty")] = id;
            v[QStringLiteral("d_posty")] = QDateTime(day, QTime(0, 0));
            v[QStringLiteral("kto_zapis")] = creator;
            v[QStringLiteral("typ_posty1")] = kind;
            v[QStringLiteral("typ_posty3")] = QStringList{QString(), QString(), QString(), QStringLiteral("D"),
                                                          QStringLiteral("E"), QStringLiteral("P")}[pick(6)];
            v[QStringLiteral("znacka")] = mark.mark;
            const QString outside = any(Senders);
            v[QStringLiteral("odosielatel")] = kind == QLatin1String("D") ? outside : department;
            v[QStringLiteral("adresat")] = kind == QLatin1String("O") ? outside : (kind == QLatin1String("I") ? any(office.departments) : department);
            v[QStringLiteral("vec")] = mark.subject.isEmpty() ? any(Subjects) : mark.subject;
            v[QStringLiteral("d_vystav")] = QDateTime(day.addDays(-pick(5)), QTime(0, 0));
            v[QStringLiteral("sposob_podania")] = any(Ways);
            v[QStringLiteral("listy")] = 1 + pick(12);
            v[QStringLiteral("prilohy")] = pick(4);
            if (invoice) {
                const double value = (1000 + pick(250000)) / 100.0;
                v[QStringLiteral("c_vystav")] = QStringLiteral("FA%1%2").arg(day.year()).arg(cPosty % 10000, 4, 10, QLatin1Char('0'));
                v[QStringLiteral("vs")] = QStringLiteral("%1%2").arg(office.number).arg(cPosty, 8, 10, QLatin1Char('0'));
                v[QStringLiteral("hodnota")] = value;
                v[QStringLiteral("mena")] = QStringLiteral("EUR");
                v[QStringLiteral("hodn_dom")] = value;
            } else {
                v[QStringLiteral("hodnota")] = 0.0;
                v[QStringLiteral("hodn_dom")] = 0.0;
            }
            v[QStringLiteral("poznamka")] = any(Notes);

            // Some records start a dossier, more go into an open one.
            if (chance(4)) {
                dossiers << Dossier{id, mark.mark};
                v[QStringLiteral("id_spisu")] = id;
                m_insertDossier->bind(1, db::FieldKind::Integer, office.number);
                m_insertDossier->bind(2, db::FieldKind::String, id);
                m_insertDossier->bind(3, db::FieldKind::String, mark.mark);
                m_insertDossier->bind(4, db::FieldKind::String, v[QStringLiteral("vec")]);
                m_insertDossier->bind(5, db::FieldKind::String, department);
                m_insertDossier->bind(6, db::FieldKind::Date, QDateTime(day, QTime(0, 0)));
                m_insertDossier->bind(7, db::FieldKind::String, creator);
                // A dossier is closed once its matter is settled, mostly within a few months;
                // a clerk keeps only this season's dossiers and a few stragglers open.
                const int age = int(day.daysTo(m_options.today));
                // Only dossiers more than 120 days old can be closed, and 97% of those are. A
                // closed one gets a closing date 30 to 119 days after its opening and a
                // resolution.
                const bool closed = age > 120 && chance(97);
                m_insertDossier->bind(8, db::FieldKind::Date,
                                      closed ? QVariant(QDateTime(day.addDays(30 + pick(90)), QTime(0, 0))) : QVariant());
                m_insertDossier->bind(9, db::FieldKind::String, closed ? QVariant(any(Resolutions)) : QVariant());
                m_insertDossier->step();
            } else if (!dossiers.isEmpty() && chance(25)) {
                // 25% of the other records join one of the last five dossiers this office opened.
                v[QStringLiteral("id_spisu")] = dossiers[int(dossiers.size()) - 1 - pick(qMin(int(dossiers.size()), 5))].id;
            }
            // A related record names the first record of its chain.
            if (!ids.isEmpty() && chance(8))
                v[QStringLiteral("id_rodica")] = ids[int(ids.size()) - 1 - pick(qMin(int(ids.size()), 20))];

            // Actions are 0 for created, 2 for assigned and 4 for resolved. qMax keeps the times
            // non-decreasing, so last ends as the latest change and is written to d_zmeny.
            QList<std::pair<int, QDateTime>> log;  // action, time
            QDateTime last = timeOn(day);
            log << std::pair{0, last};
            const int age = int(day.daysTo(m_options.today));
            if (chance(60)) {
                // Assignment comes 0 to 2 days after the record date but never after today,
                // because qMin caps it at age.
                const QDate assigned = day.addDays(qMin(age, pick(3)));
                const bool forClerk = !m_options.clerk.isEmpty() && age <= 30 && ++m_recentAssigned % 5 == 0;
                const QString to = forClerk ? m_options.clerk : any(office.departments);
                v[QStringLiteral("d_pridel")] = QDateTime(assigned, QTime(0, 0));
                v[QStringLiteral("komu_pridel")] = to;
                last = qMax(last, timeOn(assigned));
                log << std::pair{2, last};
                // Records given to the clerk are never resolved. Others are resolved only when
                // more than 3 days old, in 60% of cases, 1 to 14 days after assignment and at most
                // today.
                if (!forClerk && age > 3 && chance(60)) {
                    const QDate resolved = assigned.addDays(qMin(int(assigned.daysTo(m_options.today)), 1 + pick(14)));
                    v[QStringLiteral("d_vybav")] = QDateTime(resolved, QTime(0, 0));
                    v[QStringLiteral("kto_vybav")] = any(m_options.users);
                    v[QStringLiteral("sposob_vybav")] = any(Resolutions);
                    last = qMax(last, timeOn(resolved));
                    log << std::pair{4, last};
                }
            }
            v[QStringLiteral("stav_posty")] = chance(10) ? 2 : 0;
            v[QStringLiteral("posledna_akcia")] = 0;
            v[QStringLiteral("d_zmeny")] = last;

            // Every column except the last, in table order, with unset ones as invalid QVariants,
            // matching what the insert below binds as NULL.
            std::vector<QVariant> sealed;
            for (int c = 0; c < m_columns.size() - 1; ++c)
                sealed.push_back(v.value(m_columns[c]));
            v[QStringLiteral("kontrolny_kod")] = controlcode::of(sealed, m_kinds);
            for (int c = 0; c < m_columns.size(); ++c)
                m_insertRecord->bind(c + 1, m_kinds[std::size_t(c)], v.value(m_columns[c]));
            m_insertRecord->step();

            for (const auto &[action, when] : log) {
                m_insertLog->bind(1, db::FieldKind::String, id);
                m_insertLog->bind(2, db::FieldKind::DateTime, when);
                // The change is logged under the resolver for action 4 and under the creator
                // otherwise. Only assignment rows carry the assignee in poznamka.
                m_insertLog->bind(3, db::FieldKind::String, action == 4 ? v[QStringLiteral("kto_vybav")] : creator);
                m_insertLog->bind(4, db::FieldKind::Integer, action);
                m_insertLog->bind(5, db::FieldKind::String, action == 2 ? v[QStringLiteral("komu_pridel")] : QVariant());
                m_insertLog->step();
            }
            ids << id;
        }
    }

    KolvarGeneratorOptions m_options;
    std::mt19937 m_random;
    Database m_db;
    std::vector<Office> m_offices;
    std::vector<Mark> m_marks;
    QStringList m_columns;
    std::vector<db::FieldKind> m_kinds;
    // Declared after m_db, so these statements are destroyed and finalized before the Database
    // closes its connection.
    std::unique_ptr<Statement> m_insertRecord, m_insertLog, m_insertDossier;
};

}  // namespace

QString generateKolvarRecords(const KolvarGeneratorOptions &options)
{
    // A count of 0 is accepted: the code tables are still read and ANALYZE still runs, but no
    // records are written.
    if (options.count < 0 || options.users.isEmpty())
        return QStringLiteral("a record count of 0 or more and at least one user are needed");
    try {
        // The temporary Generator is destroyed before returning, closing the database on success
        // and on failure alike.
        Generator(options).run();
        return QString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}
