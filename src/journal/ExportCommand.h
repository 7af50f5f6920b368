#pragma once

#include "journal/QueryExport.h"

#include <QString>

class QWidget;

namespace journal {

// "do Súboru": the window keeps one of these for its whole life, so the save dialog starts on
// the file chosen last time.
class ExportCommand {
public:
    static const QString Title;
    static const QString Filter;  // in the dialog service's form

    // parent: the window over which the progress of a long export shows.
    explicit ExportCommand(QWidget *parent = nullptr) : m_parent(parent) {}

    // Asks for the file and writes the query's rows into it. False when the user cancelled.
    // Errors of the file are raised (EKolvarError) for the application's error box.
    bool ExportToFile(db::Query &query);

    // The file the dialog proposes next.
    const QString &fileName() const { return m_fileName; }

private:
    QWidget *m_parent;
    QString m_fileName = QStringLiteral("export.csv");
};

}  // namespace journal
