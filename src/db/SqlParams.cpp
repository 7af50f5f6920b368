/*
 * Walks SQL text with one character scanner that skips quoted texts, bracketed or quoted
 * identifiers and comments, so only real SQL is seen. A callback gets each character's index and
 * returns the index to continue from, which lets it take a whole name or word in one step; a
 * second layer adds the bracket depth. On top of this the file turns named parameters into
 * positional ones, finds a statement's first table, decides whether an ORDER BY may be appended,
 * and splits a script into statements. The script splitter has its own loop because it must keep
 * quoted parts in its output rather than skip them.
 */
#include "db/SqlParams.h"

namespace db {

namespace {

// Any Unicode letter counts, so a name may begin with an accented letter; a digit may not begin
// one.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Calls onChar for every character outside quotes and comments, with its index.
template <typename F>
void scanTopLevel(const QString &sql, F onChar)
{
    // onChar must return an index past i, or the loop never advances.
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A doubled quote character inside, as in 'O''Brien', is an escaped quote and the scan
        // goes on. An unclosed quote leaves j at n, so i becomes n+1 and the loop ends.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        // A bracketed identifier such as [Order Date] ends at the first ']' with no escape; if
        // unclosed it takes the rest of the text.
        if (c == QLatin1Char('[')) {
            const int j = int(sql.indexOf(QLatin1Char(']'), i + 1));
            i = j < 0 ? n : j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The newline is skipped as well; a comment with no newline runs to the end.
            const int j = int(sql.indexOf(QLatin1Char('\n'), i));
            i = j < 0 ? n : j + 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = j < 0 ? n : j + 2;
            continue;
        }
        i = onChar(i);
    }
}

// scanTopLevel with the depth of brackets: visit(i, depth) for each character that is not a
// bracket, returning where to go on.
template <typename Visit>
void scanWithDepth(const QString &sql, Visit visit)
{
    // Brackets inside quotes or comments never reach this callback, so a '(' in 'a(b' leaves depth
    // unchanged.
    int depth = 0;
    scanTopLevel(sql, [&](int i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
            return i + 1;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            return i + 1;
        }
        return visit(i, depth);
    });
}

}  // namespace

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    // copied marks how much of sql is already in out.sql, so the text between placeholders is
    // appended in slices.
    int copied = 0;
    scanTopLevel(sql, [&](int i) {
        const int n = int(sql.size());
        if (sql.at(i) != QLatin1Char(':'))
            return i + 1;
        // Both characters are skipped, so the second colon of '::' is never seen as the start of a
        // parameter.
        if (i + 1 < n && (sql.at(i + 1) == QLatin1Char(':') || sql.at(i + 1) == QLatin1Char('=')))
            return i + 2;
        // A colon straight after another one, such as the third in ':::x', is not a parameter
        // start either; there x stays in the text.
        if (i > 0 && sql.at(i - 1) == QLatin1Char(':'))
            return i + 1;
        // A colon not followed by a letter or '_', as in ':1' or a trailing ':', stays as written.
        if (i + 1 >= n || !isNameStart(sql.at(i + 1)))
            return i + 1;
        int j = i + 1;
        while (j < n && isNameChar(sql.at(j)))
            ++j;
        // Example: 'where a = :id and b = :id' becomes 'where a = ? and b = ?' with names [id,
        // id].
        out.sql += QStringView(sql).mid(copied, i - copied);
        out.sql += QLatin1Char('?');
        out.names << sql.mid(i + 1, j - i - 1);
        copied = j;
        return j;
    });
    // Appends the tail after the last parameter, or the whole text when there is none.
    out.sql += QStringView(sql).mid(copied);
    return out;
}

QStringList distinctParamNames(const QString &sql)
{
    QStringList result;
    // The linear search keeps first-seen order; for ':Id' then ':ID' only 'Id' is kept.
    for (const QString &name : parseSqlParams(sql).names) {
        if (!result.contains(name, Qt::CaseInsensitive))
            result << name;
    }
    return result;
}

QString firstTableName(const QString &sql)
{
    QString table;
    bool done = false;
    // Once the name is found, done makes every later call jump to the end, since the scan cannot
    // be stopped in any other way.
    scanWithDepth(sql, [&](int i, int depth) {
        if (done)
            return int(sql.size());
        const QChar c = sql.at(i);
        // Only a word start at depth zero can be FROM, so a subquery's FROM and the 'from' inside
        // 'datefrom' are passed over.
        if (depth != 0 || !c.isLetter() || (i > 0 && isNameChar(sql.at(i - 1))))
            return i + 1;
        if (sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) != 0
            || (i + 4 < sql.size() && isNameChar(sql.at(i + 4))))
            return i + 1;
        // Spaces, tabs and newlines between FROM and the name are skipped.
        int j = i + 4;
        while (j < sql.size() && sql.at(j).isSpace())
            ++j;
        QChar close;
        if (j < sql.size() && (sql.at(j) == QLatin1Char('"') || sql.at(j) == QLatin1Char('`')))
            close = sql.at(j);
        else if (j < sql.size() && sql.at(j) == QLatin1Char('['))
            close = QLatin1Char(']');
        // A quoted name is returned without its marks: 'from [My Table]' gives 'My Table'.
        if (!close.isNull()) {
            const int k = int(sql.indexOf(close, j + 1));
            table = sql.mid(j + 1, (k < 0 ? sql.size() : k) - j - 1);
        } else {
            // An unquoted name keeps its dots and ends at any other character: 'from dbo.Orders o'
            // gives 'dbo.Orders', and 'from (select ...)' gives an empty string.
            int k = j;
            while (k < sql.size() && (isNameChar(sql.at(k)) || sql.at(k) == QLatin1Char('.')))
                ++k;
            table = sql.mid(j, k - j);
        }
        done = true;
        return int(sql.size());
    });
    return table;
}

bool acceptsOrderBy(const QString &sql)
{
    const QString trimmed = sql.trimmed();
    // Only the end of the text is checked; an appended ORDER BY after a final ';' would lie
    // outside the statement.
    if (trimmed.endsWith(QLatin1Char(';')))
        return false;
    QStringList words;  // the top-level words, lower case
    // Words inside brackets are still taken whole, so their letters are not revisited, but only
    // depth-zero words are kept.
    scanWithDepth(sql, [&](int i, int depth) {
        const QChar c = sql.at(i);
        if (!isNameStart(c))
            return i + 1;
        int j = i + 1;
        while (j < sql.size() && isNameChar(sql.at(j)))
            ++j;
        if (depth == 0)
            words << sql.mid(i, j - i).toLower();
        return j;
    });
    // An ORDER BY inside a subquery or a WITH body sits above depth zero and does not count; only
    // the outer query's clauses refuse.
    if (words.isEmpty() || (words.first() != QLatin1String("select") && words.first() != QLatin1String("with")))
        return false;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        // Any top-level limit, offset or fetch word refuses, because ORDER BY has to come before
        // them.
        if (w == QLatin1String("limit") || w == QLatin1String("offset") || w == QLatin1String("fetch"))
            return false;
        if (w == QLatin1String("order") && i + 1 < words.size() && words[i + 1] == QLatin1String("by"))
            return false;
    }
    return true;
}

QStringList splitSqlScript(const QString &script)
{
    QStringList statements;
    QString current;
    const int n = int(script.size());
    int i = 0;
    // flush trims each statement and drops empty ones, so ';;' or a trailing ';' adds nothing.
    auto flush = [&] {
        if (!current.trimmed().isEmpty())
            statements << current.trimmed();
        current.clear();
    };
    while (i < n) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const int j = int(script.indexOf(QLatin1Char('\n'), i));
            i = j < 0 ? n : j + 1;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const int j = int(script.indexOf(QLatin1String("*/"), i + 2));
            i = j < 0 ? n : j + 2;
            current += QLatin1Char(' ');
            continue;
        }
        // Quoted text is copied whole, so a ';' inside a string does not split the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed quote the length runs past the end and mid returns the rest of the
            // text; i becomes n+1 and ends the loop.
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement needs no closing ';'.
    flush();
    return statements;
}

}  // namespace db
