#include "journal/ExportCommand.h"

#include "widgets/DialogService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

namespace journal {

const QString ExportCommand::Title = QStringLiteral("Uložiť registratúrne záznamy do súboru:");
const QString ExportCommand::Filter = widgets::qtFileFilter(QStringLiteral("Textový súbor (.csv)|*.CSV|Textový súbor (.json)|*.JSON"));

namespace {

// A progress bar that appears only when the export takes more than a moment.
class ProgressWindow : public ExportProgress {
public:
    explicit ProgressWindow(QWidget *parent) : m_parent(parent) { m_clock.start(); }
    void exportProgress(int rowsWritten, int rowCount) override
    {
        if (!m_dialog) {
            if (m_clock.elapsed() < 400 || rowsWritten >= rowCount)
                return;
            m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Ukladajú sa registratúrne záznamy..."), QString(), 0, rowCount, m_parent);
            m_dialog->setWindowTitle(QStringLiteral("Export"));
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
        }
        m_dialog->setValue(rowsWritten);
    }

private:
    QWidget *m_parent;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};

}  // namespace

bool ExportCommand::ExportToFile(db::Query &query)
{
    const QString chosen = widgets::DialogService::instance().saveFile(Title, m_fileName, Filter);
    if (chosen.isEmpty())
        return false;
    m_fileName = chosen;
    ProgressWindow progress(m_parent ? m_parent : QApplication::activeWindow());
    QueryExport::writeFile(query, chosen, &progress);
    return true;
}

}  // namespace journal
