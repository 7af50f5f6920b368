#include "widgets/ProgressBar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

namespace widgets {

namespace {

class DelayedBar {
public:
    DelayedBar(QWidget *parent, QString title, QString label, QString cancelText, int delayMs)
        : m_parent(parent), m_title(std::move(title)), m_label(std::move(label)), m_cancelText(std::move(cancelText)),
          m_delayMs(delayMs)
    {
        m_clock.start();
    }
    ~DelayedBar() { delete m_dialog.data(); }
    DelayedBar(const DelayedBar &) = delete;
    DelayedBar &operator=(const DelayedBar &) = delete;

    bool step(int done, int total)
    {
        if (!m_dialog) {
            // Nothing to show for work that is quick or already over.
            if (m_clock.elapsed() < m_delayMs || done >= total)
                return true;
            m_dialog = new QProgressDialog(m_label, m_cancelText, 0, total, m_parent);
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

private:
    QWidget *m_parent;
    QString m_title, m_label, m_cancelText;
    int m_delayMs;
    QElapsedTimer m_clock;
    // Owned here; a parent that goes first takes it along.
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace

util::Progress progressBar(QWidget *parent, const QString &title, const QString &label, const QString &cancelText, int delayMs)
{
    auto bar = std::make_shared<DelayedBar>(parent, title, label, cancelText, delayMs);
    return [bar](int done, int total) { return bar->step(done, total); };
}

}  // namespace widgets
