#pragma once

#include <QDate>
#include <QString>

// Fills a database that holds the create script and the code tables (offices, departments,
// registry marks) with realistic registry records: every office, all three kinds, numbered per
// office and year as the program numbers them, some assigned, resolved, published, related or
// in dossiers, each with its change-log rows and a control code the program accepts. Few
// records lie in the last six weeks up to today; many spread over as many past years as the
// four-digit yearly counter needs. One transaction, prepared statements.
struct KolvarGeneratorOptions {
    QString databasePath;
    int count = 400;
    QDate today = QDate::currentDate();
    // Users who create records; besides the demo users, the one who will start the program, so
    // a newcomer finds records of his own.
    QStringList users = {QStringLiteral("novak"), QStringLiteral("kovacova")};
    // The one who will start the program: every fifth record of the last 30 days that is
    // assigned goes to him and is not resolved yet, so his "Nevybavené" is not empty. Empty: none.
    QString clerk;
    quint32 seed = 20240611;
};

// Returns an empty text on success, otherwise what went wrong.
QString generateKolvarRecords(const KolvarGeneratorOptions &options);
