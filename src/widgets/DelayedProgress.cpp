#include "widgets/DelayedProgress.h"

#include <QProgressDialog>

namespace widgets {

DelayedProgress::DelayedProgress(QWidget *parent, QString title, QString label, QString cancelText, int delayMs)
    : m_parent(parent), m_title(std::move(title)), m_label(std::move(label)), m_cancelText(std::move(cancelText)),
      m_delayMs(delayMs)
{
    m_clock.start();
}

DelayedProgress::~DelayedProgress() = default;

bool DelayedProgress::setProgress(int done, int total)
{
    if (!m_dialog) {
        // Nothing to show for work that is quick or already over.
        if (m_clock.elapsed() < m_delayMs || done >= total)
            return true;
        m_dialog = std::make_unique<QProgressDialog>(m_label, m_cancelText, 0, total, m_parent);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(320);
    }
    if (m_dialog->wasCanceled())
        return false;
    m_dialog->setMaximum(total);
    // A modal bar handles the window's events here, the cancel button's click among them.
    m_dialog->setValue(done);
    return !m_dialog->wasCanceled();
}

}  // namespace widgets
