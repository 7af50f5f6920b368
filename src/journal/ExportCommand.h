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

    // parent: the window over which the progress of a long export shows. title and fileName:
    // the save dialog's title and the file it proposes first, for lists other than the journal.
    explicit ExportCommand(QWidget *parent = nullptr, QString title = Title, QString fileName = QStringLiteral("export.csv"))
        : m_parent(parent), m_title(std::move(title)), m_fileName(std::move(fileName))
    {
    }

    // Asks for the file and writes the query's rows into it. False when the user cancelled.
    // Errors of the file are raised (EKolvarError) for the application's error box.
    bool ExportToFile(db::Query &query);

    // The file the dialog proposes next.
    const QString &fileName() const { return m_fileName; }

private:
    QWidget *m_parent;
    QString m_title;
    QString m_fileName;
};

}  // namespace journal
