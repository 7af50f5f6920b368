#include "db/EngineErrors.h"

namespace db {

QString explainedError(const QString &explanation, const QString &engineText)
{
    return explanation + QStringLiteral("\n\nPodrobnosti pre správcu: ") + engineText;
}

QString lockWaitExplanation(bool write)
{
    const QString busy = QStringLiteral("Do databázy práve zapisuje iná pracovná stanica a čakanie na koniec jej zápisu "
                                        "prekročilo časový limit.");
    return busy + (write ? QStringLiteral(" Zmeny neboli uložené, o chvíľu ich potvrďte znova.")
                         : QStringLiteral(" O chvíľu to skúste znova."));
}

QString connectionExplanation(const QString &dataSource)
{
    return QStringLiteral("K databázovému serveru sa nepodarilo pripojiť (zdroj údajov „%1“). Skontrolujte, či server "
                          "beží a je dostupný v sieti a či je v nastaveniach programu (časť [Konfiguracia], kľúč "
                          "Databaza) správny zdroj údajov; potom program spustite znova.")
        .arg(dataSource);
}

}  // namespace db
