#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace widgets {

// A progress bar, modal to its window, that appears only when the work takes more than a
// moment: a short task shows nothing. While it is up, each step lets the window repaint and
// the user press its cancel button (when it has one).
class DelayedProgress {
public:
    static constexpr int DefaultDelayMs = 400;

    // cancelText empty: no cancel button.
    DelayedProgress(QWidget *parent, QString title, QString label, QString cancelText = QString(),
                    int delayMs = DefaultDelayMs);
    ~DelayedProgress();
    DelayedProgress(const DelayedProgress &) = delete;
    DelayedProgress &operator=(const DelayedProgress &) = delete;

    // done of total steps; false once the user has cancelled.
    bool setProgress(int done, int total);
    // The bar, once it has appeared; nullptr before.
    QProgressDialog *dialog() const { return m_dialog.get(); }

private:
    QWidget *m_parent;
    QString m_title, m_label, m_cancelText;
    int m_delayMs;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};

}  // namespace widgets
