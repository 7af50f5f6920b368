/*
 * Asks for the target file through the dialog service and has QueryExport write the query's rows
 * into it under a progress bar; the chosen file becomes the next proposal.
 */
#include "journal/ExportCommand.h"

#include "widgets/DialogService.h"
#include "widgets/ProgressBar.h"

#include <QApplication>

namespace journal {

const QString ExportCommand::Title = QStringLiteral("Uložiť registratúrne záznamy do súboru:");
const QString ExportCommand::Filter = widgets::qtFileFilter(QStringLiteral("Textový súbor (.csv)|*.CSV|Textový súbor (.json)|*.JSON"));

bool ExportCommand::ExportToFile(db::Query &query)
{
    const QString chosen = widgets::DialogService::instance().saveFile(m_title, m_fileName, Filter);
    if (chosen.isEmpty())
        return false;
    // Stored before writing, so a file whose write raises is still proposed next time.
    m_fileName = chosen;
    // An export runs to its end, so its bar has no cancel button.
    QueryExport::writeFile(query, chosen,
                           widgets::progressBar(m_parent ? m_parent : QApplication::activeWindow(), QStringLiteral("Export"),
                                                QStringLiteral("Ukladajú sa registratúrne záznamy...")));
    return true;
}

}  // namespace journal
