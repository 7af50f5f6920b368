/*
 * Implements the windowless sealing command. requested scans the raw argv for the switch before
 * any Qt object exists. run parses Qt's argument list and hands a lambda to
 * console::runOnDataModule, which calls it with the open data module. The lambda seals the past
 * days through seals::sealPastDays and prints each new seal with its office sign. It then prints
 * one day's stored seals when that is asked for, and writes an export file when that is asked for.
 */
#include "app/SealCommand.h"

#include "app/ConsoleDialogService.h"
#include "data/JournalSeals.h"

#include <cstring>

namespace sealcli {

namespace {

const char *usage = "Použitie: kolvar --seal [--office N] [--day RRRR-MM-DD] [--export SÚBOR]";

// Tries the ISO form first, then day.month.year with one- or two-digit day and month. An invalid
// QDate means neither form matched, and run treats that as a bad argument.
QDate parseDay(const QString &text)
{
    QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        day = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return day;
}

}  // namespace

bool requested(int argc, char **argv)
{
    // Starts at 1 to skip the program name; the switch may stand anywhere among the arguments.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seal") == 0)
            return true;
    return false;
}

int run(const QStringList &arguments, const TDMRSetup &setup, QTextStream &out, QTextStream &err)
{
    std::optional<int> office;
    std::optional<QDate> day;
    QString exportFile;
    // Each switch that takes a value consumes the next argument through ++i, and a repeated switch
    // keeps its last value. Any unknown word leaves ok false and ends with the usage text and code
    // 2. So does a value that fails, for example "--office x", where toInt fails.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--seal"))
            continue;
        bool ok = false;
        // A value switch given as the last argument matches no branch, so ok stays false.
        if (i + 1 < arguments.size()) {
            if (a == QLatin1String("--office")) {
                office = arguments[++i].toInt(&ok);
            } else if (a == QLatin1String("--day")) {
                day = parseDay(arguments[++i]);
                ok = day->isValid();
            } else if (a == QLatin1String("--export")) {
                exportFile = arguments[++i];
                ok = !exportFile.isEmpty();
            }
        }
        if (!ok) {
            err << "Neznámy parameter: " << a << Qt::endl << usage << Qt::endl;
            return 2;
        }
    }

    return console::runOnDataModule(setup, err, QStringLiteral("Denník sa nepodarilo zapečatiť"), [&](TDMR &dm) {
        // Without the seal table nothing is sealed. The statements that would create it are
        // printed on err, each ended with a semicolon, so they can be run by hand.
        if (!seals::tableExists(dm.DBR)) {
            err << seals::missingTableText() << Qt::endl << Qt::endl;
            for (const QString &statement : seals::setupStatements(dm.DBR))
                err << statement << ';' << Qt::endl;
            return 2;
        }
        seals::SealOptions options;
        // With --office only that one office is sealed; otherwise offices is left as SealOptions
        // has it.
        if (office)
            options.offices = {*office};
        options.now = dm.Now();
        options.user = dm.Uzivatel.Meno;
        const seals::SealOutcome outcome = seals::sealPastDays(dm.DBR, options);
        // Signs are read once and looked up per seal; an office missing from the hash prints with
        // an empty sign, as QHash::value returns a default string.
        const QHash<int, QString> signs = seals::officeSigns(dm.DBR);
        for (const seals::Seal &seal : outcome.made)
            out << seals::printedLine(seal, signs.value(seal.office)) << Qt::endl;
        out << QStringLiteral("Zapečatených dní: %1.").arg(outcome.made.size());
        // The note goes on the same line as the count, before the single newline below.
        if (outcome.contended)
            out << QStringLiteral(" Iná pracovná stanica pečatí súčasne, ďalšie dni zapečatí ona.");
        out << Qt::endl;
        if (day) {
            // The day's stored seals are listed whether or not this run made them, limited to the
            // one office when --office was given.
            const std::vector<seals::Seal> ofDay = seals::storedSeals(dm.DBR, office, *day);
            for (const seals::Seal &seal : ofDay)
                out << seals::printedLine(seal, signs.value(seal.office)) << Qt::endl;
            if (ofDay.empty())
                out << QStringLiteral("Deň %1 nemá pečať.").arg(day->toString(QStringLiteral("dd.MM.yyyy"))) << Qt::endl;
        }
        if (!exportFile.isEmpty()) {
            // The export holds every stored seal, not only this run's, and is stamped with the
            // same now that the sealing used.
            const std::vector<seals::Seal> all = seals::storedSeals(dm.DBR, office);
            seals::writeSealFile(exportFile, all, signs, options.now);
            out << QStringLiteral("Pečate (%1) uložené do súboru %2.").arg(all.size()).arg(exportFile) << Qt::endl;
        }
        return 0;
    });
}

}  // namespace sealcli
