/*
 * Turns the main window's switches into a TKolvarArguments and derives the office statement and
 * the office list's filter from it. parse runs first, and the other two only read the fields it
 * set.
 */
#include "journal/KolvarArguments.h"

TKolvarArguments TKolvarArguments::parse(const QStringList &arguments)
{
    TKolvarArguments result;
    for (const QString &argument : arguments) {
        // An argument shorter than two characters gives a short option that matches nothing. A
        // bare "-r" adds no office but still turns the restriction on, so officeFilter returns
        // empty.
        const QString option = argument.left(2);
        const QString value = argument.mid(2);
        if (option == QLatin1String("-a")) {
            result.allOffices = true;
            result.restricted = false;
            result.settingsVisible = true;
        } else if (option == QLatin1String("-r")) {
            for (const QChar c : value) {
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && !result.offices.contains(c.digitValue()))
                    result.offices << c.digitValue();
            }
            result.restricted = true;
        } else if (option == QLatin1String("-d")) {
            result.editRecordDate = true;
        }
    }
    return result;
}

QString TKolvarArguments::applyToOfficeSQL(QString sql) const
{
    if (allOffices)
        sql.replace(QStringLiteral("WHERE "), QStringLiteral("WHERE c_podatelne>0 or "));
    return sql;
}

QString TKolvarArguments::officeFilter() const
{
    // While no digit has been collected the restriction lets every row pass.
    if (!restricted || offices.isEmpty())
        return QString();
    QStringList terms;
    for (int office : offices)
        terms << QStringLiteral("c_podatelne=%1").arg(office);
    // For example, "-r31" gives "c_podatelne=3 or c_podatelne=1".
    return terms.join(QStringLiteral(" or "));
}
