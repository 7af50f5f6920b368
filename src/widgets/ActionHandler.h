#pragma once

#include "widgets/DialogService.h"

#include <QAction>

namespace widgets {

// Runs handler whenever action is triggered while context lives. An error the handler raises is
// shown in the error box and the window carries on.
template <typename Handler>
void onTriggered(QAction *action, QObject *context, Handler handler)
{
    QObject::connect(action, &QAction::triggered, context, [handler] { showingErrors(handler); });
}

}  // namespace widgets
