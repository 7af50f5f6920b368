#pragma once

#include <QString>
#include <QStringList>

namespace db {

// An SQL text whose ":name" parameters were replaced by "?" placeholders.
struct ParsedSql {
    QString sql;        // with "?" in place of every parameter
    QStringList names;  // parameter name of each "?", in order (a name may repeat)
};

// Finds ":name" parameters outside quoted texts, quoted identifiers and comments.
// "::" and ":=" are left alone.
ParsedSql parseSqlParams(const QString &sql);

// The distinct parameter names in order of first appearance, compared without case.
QStringList distinctParamNames(const QString &sql);

// The table a statement reads first: the name after the first FROM at the top level.
QString firstTableName(const QString &sql);

// Whether an ORDER BY may be added at the end of a statement: a SELECT (or WITH) that has no
// ORDER BY, LIMIT, OFFSET or FETCH of its own at the top level and does not end in ";".
bool acceptsOrderBy(const QString &sql);

// The statements of a script, split at ";" outside quotes and comments; comments removed.
QStringList splitSqlScript(const QString &script);

}  // namespace db
