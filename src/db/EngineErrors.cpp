/*
 * Builds the clerk-facing texts for engine errors: an explanation joined to the engine's own text,
 * and the lock-timeout explanation whose closing advice depends on whether the failed operation
 * was a write.
 */
#include "db/EngineErrors.h"

namespace db {

QString explainedError(const QString &explanation, const QString &engineText)
{
    return explanation + QStringLiteral("\n\nPodrobnosti pre správcu: ") + engineText;
}

QString lockWaitExplanation(bool write)
{
    // The shared sentence comes first; only the advice appended after it differs between a write
    // and a read.
    const QString busy = QStringLiteral("Do databázy práve zapisuje iná pracovná stanica a čakanie na koniec jej zápisu "
                                        "prekročilo časový limit.");
    return busy + (write ? QStringLiteral(" Zmeny neboli uložené, o chvíľu ich potvrďte znova.")
                         : QStringLiteral(" O chvíľu to skúste znova."));
}

}  // namespace db
