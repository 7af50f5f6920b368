/*
 * Starts an application-wide event filter that waits for the first paint of any widget in the
 * given window, then removes itself and runs an action from a zero-delay timer.
 * exitAfterFirstPaint uses it to print the elapsed time and quit. The watcher is a child of the
 * window, so it is deleted along with it.
 */
#include "app/FirstPaintExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace startup {

namespace {

class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget *window, std::function<void()> action)
        : QObject(window), m_window(window), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Children count through window(), while paints of other windows are ignored. Removing the
        // filter at the first match queues the action only once, and returning false lets the
        // paint go on.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The rest of the window paints in the same pass, before the event loop runs this.
            QTimer::singleShot(0, this, [this] { m_action(); });
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_action;
};

}  // namespace

bool exitAfterFirstPaintRequested()
{
    const QByteArray value = qgetenv("KOLVAR_EXIT_AFTER_FIRST_PAINT");
    // Only an empty value or "0" turns the exit off; "false" turns it on.
    return !value.isEmpty() && value != "0";
}

void exitAfterFirstPaint(QWidget *window, const QElapsedTimer &started)
{
    afterFirstPaint(window, [started] {
        // Nanoseconds divided by 1e6 give milliseconds: 123456789 ns prints "first paint: 123.5
        // ms". The flush puts the line out before the exit, even when stdout is a pipe.
        std::printf("first paint: %.1f ms\n", started.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

void afterFirstPaint(QWidget *window, std::function<void()> action)
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatcher(window, std::move(action)));
}

}  // namespace startup
