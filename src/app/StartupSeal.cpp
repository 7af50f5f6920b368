/*
 * Seals the past journal days at start-up without blocking the first paint. sealAfterFirstPaint
 * defers sealPastDays until the main window has been painted. sealPastDays seals only the offices
 * where the user may write, behind a progress bar that can be cancelled. It gives nullopt when
 * there is no connection, no seal table, no writable office, or when an exception was caught and
 * logged with qWarning.
 */
#include "app/StartupSeal.h"

#include "app/FirstPaintExit.h"
#include "data/KolvarDM.h"
#include "util/ErrorText.h"
#include "widgets/ProgressBar.h"

#include <QtGlobal>

namespace startup {

void sealAfterFirstPaint(TDMR &dm, QWidget *window)
{
    // dm is captured by reference, so the data module must outlive the window's first paint.
    afterFirstPaint(window, [&dm, window] { sealPastDays(dm, window); });
}

std::optional<seals::SealOutcome> sealPastDays(TDMR &dm, QWidget *window)
{
    try {
        if (!dm.DBR.Connected() || !seals::tableExists(dm.DBR))
            return std::nullopt;
        seals::SealOptions options;
        options.offices = seals::writableOffices(dm.DBR, dm.Uzivatel.Meno);
        // A user who may write in no office causes no sealing and no progress bar.
        if (options.offices.empty())
            return std::nullopt;
        options.now = dm.Now();
        options.user = dm.Uzivatel.Meno;
        const util::Progress progress = widgets::progressBar(window, QStringLiteral("Pečate denníka"),
                                                             QStringLiteral("Pečatia sa uplynulé dni denníka..."),
                                                             QStringLiteral("Zrušiť"));
        return seals::sealPastDays(dm.DBR, options, progress);
    } catch (...) {
        qWarning("Kolvar: uplynulé dni denníka sa nepodarilo zapečatiť: %s", qPrintable(util::currentErrorText()));
    }
    return std::nullopt;
}

}  // namespace startup
