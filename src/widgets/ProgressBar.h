#pragma once

#include "util/Progress.h"

#include <QString>

class QWidget;

namespace widgets {

constexpr int ProgressDelayMs = 400;

// The progress of long work, as a bar modal to parent that appears only when the work takes more
// than delayMs: a short task shows nothing. While it is up, each step lets the window repaint and
// the user press its cancel button (none when cancelText is empty); once pressed, the progress
// answers false. The bar stays while the returned progress, or a copy of it, exists.
util::Progress progressBar(QWidget *parent, const QString &title, const QString &label, const QString &cancelText = QString(),
                           int delayMs = ProgressDelayMs);

}  // namespace widgets
