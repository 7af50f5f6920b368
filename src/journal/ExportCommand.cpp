#include "journal/ExportCommand.h"

#include "widgets/DelayedProgress.h"
#include "widgets/DialogService.h"

#include <QApplication>

namespace journal {

const QString ExportCommand::Title = QStringLiteral("Uložiť registratúrne záznamy do súboru:");
const QString ExportCommand::Filter = widgets::qtFileFilter(QStringLiteral("Textový súbor (.csv)|*.CSV|Textový súbor (.json)|*.JSON"));

namespace {

// The export's progress bar; an export runs to its end, so it has no cancel button.
class ProgressWindow : public ExportProgress {
public:
    explicit ProgressWindow(QWidget *parent)
        : m_progress(parent, QStringLiteral("Export"), QStringLiteral("Ukladajú sa registratúrne záznamy..."))
    {
    }
    void exportProgress(int rowsWritten, int rowCount) override { m_progress.setProgress(rowsWritten, rowCount); }

private:
    widgets::DelayedProgress m_progress;
};

}  // namespace

bool ExportCommand::ExportToFile(db::Query &query)
{
    const QString chosen = widgets::DialogService::instance().saveFile(m_title, m_fileName, Filter);
    if (chosen.isEmpty())
        return false;
    m_fileName = chosen;
    ProgressWindow progress(m_parent ? m_parent : QApplication::activeWindow());
    QueryExport::writeFile(query, chosen, &progress);
    return true;
}

}  // namespace journal
