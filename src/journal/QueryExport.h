#pragma once

#include "util/Progress.h"

#include <QString>

class QIODevice;

namespace db {
class Query;
}

namespace journal {

enum class ExportFormat { Csv, Json };

// ".json" (exactly so) is JSON; any other name, ".JSON" and ".CSV" included, is CSV.
ExportFormat exportFormatFor(const QString &fileName);

// Writes every row of an open query, in its column order: CSV with ";" and a header line, or a
// JSON array of objects; UTF-8 without a byte-order mark, lines ending in CR LF. Controls
// bound to the query are not updated meanwhile; the query is left on its last row (on the row
// it stopped at when writing failed). A write error raises EKolvarError. Progress is told every
// ProgressStep rows and at the end; an export runs to its end, whatever progress answers.
class QueryExport {
public:
    static constexpr int ProgressStep = 500;

    static void write(db::Query &query, QIODevice &out, ExportFormat format, const util::Progress &progress = {});
    // Creates the file, or empties it, and writes it in the format its name asks for. A file
    // that cannot be created raises EKolvarError before anything is written or moved.
    static void writeFile(db::Query &query, const QString &fileName, const util::Progress &progress = {});
};

}  // namespace journal
