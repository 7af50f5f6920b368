/*
 * Carries out the administrator's seal commands. The sealing, reading and writing of seals is left
 * to the seals functions, and every question and message goes through the dialog service.
 * haveTable guards each command that needs an existing seal table, while sealJournal offers to add
 * the table. m_exportFile is shared by exportSeals and askExportedSeals, so the file saved or read
 * last is proposed next time.
 */
#include "journal/SealCommands.h"

#include "data/KolvarDM.h"
#include "platform/FormatSettings.h"
#include "util/Errors.h"
#include "widgets/DialogService.h"
#include "widgets/ProgressBar.h"

#include <QClipboard>
#include <QGuiApplication>

namespace journal {

namespace {

// Filter for both the save and the open dialog: text files, or any file.
const QString TextFilter = QStringLiteral("Textové súbory (*.txt);;Všetky súbory (*)");

// The last seal of each office, one line each.
QString lastSeals(db::Connection &c)
{
    // Office signs are read once and looked up per seal; an office without a sign gets an empty
    // string from value().
    const QHash<int, QString> signs = seals::officeSigns(c);
    QStringList lines;
    for (const seals::Seal &seal : seals::lastSeals(c))
        lines << seals::printedLine(seal, signs.value(seal.office));
    // Empty when there is no seal, and sealJournal then leaves the list out of its message.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

const QString SealCommands::Title = QStringLiteral("Pečate denníka");

bool SealCommands::haveTable()
{
    if (seals::tableExists(m_dm.DBR))
        return true;
    widgets::inform(seals::missingTableText(), Title);
    return false;
}

void SealCommands::sealJournal()
{
    if (!seals::tableExists(m_dm.DBR)) {
        const QString question = seals::missingTableText()
                                 + QStringLiteral("\n\nPridať tabuľku pečatí do databázy teraz? Ostatné tabuľky sa nemenia.");
        if (!widgets::confirm(question, Title))
            return;
        // Reached only after the administrator agrees; a refusal ends the command with the
        // database unchanged.
        seals::addTable(m_dm.DBR);
    }
    seals::SealOptions options;
    options.now = m_dm.Now();
    options.user = m_dm.Uzivatel.Meno;
    seals::SealOutcome outcome;
    {
        const util::Progress progress =
            widgets::progressBar(m_parent, Title, QStringLiteral("Pečatia sa uplynulé dni denníka..."), QStringLiteral("Zrušiť"));
        outcome = seals::sealPastDays(m_dm.DBR, options, progress);
    }
    // The cancelled and contended notes are each added after the count, so both may appear in one
    // message.
    QString text = outcome.made.empty() ? QStringLiteral("Všetky uplynulé dni sú už zapečatené.")
                                        : QStringLiteral("Zapečatených dní: %1.").arg(outcome.made.size());
    if (outcome.cancelled)
        text += QStringLiteral(" Pečatenie bolo zrušené, ďalšie dni sa zapečatia neskôr.");
    if (outcome.contended)
        text += QStringLiteral(" Iná pracovná stanica pečatí súčasne, ďalšie dni zapečatí ona.");
    const QString last = lastSeals(m_dm.DBR);
    if (!last.isEmpty())
        text += QStringLiteral("\n\nPosledné pečate:\n") + last;
    widgets::inform(text, Title);
}

void SealCommands::showDaySeal()
{
    const platform::FormatSettings &formats = platform::FormatSettings::current();
    // Yesterday is proposed in the locale's date form, the same form parseDate reads back.
    QString answer = formats.formatDate(m_dm.Today().addDays(-1));
    if (!widgets::DialogService::instance().inputQuery(Title, QStringLiteral("Pečať dňa:"), answer))
        return;
    const QDate day = formats.parseDate(answer.trimmed());
    // The date is checked before the table, so a bad date raises EConvertError even on a database
    // without seals.
    if (!day.isValid())
        throw EConvertError(QStringLiteral("\"%1\" nie je platný dátum").arg(answer));
    if (!haveTable())
        return;
    const QHash<int, QString> signs = seals::officeSigns(m_dm.DBR);
    QStringList lines;
    for (const seals::Seal &seal : seals::storedSeals(m_dm.DBR, std::nullopt, day))
        lines << seals::printedLine(seal, signs.value(seal.office));
    const QString dayText = day.toString(QStringLiteral("dd.MM.yyyy"));
    if (lines.isEmpty()) {
        widgets::inform(QStringLiteral("Deň %1 nemá pečať: v ten deň sa v denníku nič nezapísalo, alebo ešte nebol zapečatený.")
                            .arg(dayText),
                        Title);
        return;
    }
    // If no clipboard is available, the lines are still shown.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(lines.join(QLatin1Char('\n')));
    widgets::inform(QStringLiteral("Pečate dňa %1 (skopírované do schránky):\n\n").arg(dayText) + lines.join(QLatin1Char('\n')),
                    Title);
}

void SealCommands::exportSeals()
{
    if (!haveTable())
        return;
    // The first proposal is "pecate-" followed by today's yyyy-MM-dd; later ones reuse the path
    // chosen last.
    if (m_exportFile.isEmpty())
        m_exportFile = QStringLiteral("pecate-%1.txt").arg(m_dm.Today().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = widgets::DialogService::instance().saveFile(QStringLiteral("Exportovať pečate denníka"), m_exportFile,
                                                                     TextFilter);
    if (path.isEmpty())
        return;
    // Remembered before the file is written, so a write that raises still proposes this path next
    // time.
    m_exportFile = path;
    // Read once, so the message counts the same seals the file received.
    const std::vector<seals::Seal> all = seals::storedSeals(m_dm.DBR);
    seals::writeSealFile(path, all, seals::officeSigns(m_dm.DBR), m_dm.Now());
    widgets::inform(QStringLiteral("Pečate denníka (%1) sú uložené v súbore „%2“. Súbor uschovajte mimo databázového "
                                   "servera, kam jeho správca nemá prístup; kontrola denníka s ním porovná pečate v databáze.")
                        .arg(all.size())
                        .arg(path),
                    Title);
}

std::optional<std::vector<seals::PrintedSeal>> SealCommands::askExportedSeals()
{
    std::vector<seals::PrintedSeal> none;
    // Without a table or without any seal, nothing is asked and an empty list means there is
    // nothing to compare.
    if (!seals::tableExists(m_dm.DBR) || !seals::anySeal(m_dm.DBR))
        return none;
    const widgets::Choice answer = widgets::askYesNoCancel(
        QStringLiteral("Porovnať pečate denníka aj so súborom exportovaných pečatí?"), QStringLiteral("Kontrola denníka"));
    if (answer == widgets::Choice::Cancel)
        return std::nullopt;
    if (answer == widgets::Choice::No)
        return none;
    const QStringList files = widgets::DialogService::instance().openFiles(QStringLiteral("Súbor exportovaných pečatí"),
                                                                           m_exportFile, TextFilter, false);
    // Closing the file dialog without a choice cancels the whole audit, as Cancel does.
    if (files.isEmpty())
        return std::nullopt;
    m_exportFile = files.first();
    // Only the first chosen file is read and remembered.
    return seals::readSealFile(files.first());
}

}  // namespace journal
