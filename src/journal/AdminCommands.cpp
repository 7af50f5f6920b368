/*
 * Carries out the administrator's menu commands, each of which first asks allowed(), and so the
 * settingsVisible switch of the arguments held by reference. The journal audit collects its scope
 * and the exported seals from the user and its other options from the data module, runs under a
 * bar made by m_auditProgress, and ends in either a message or the findings window. The findings
 * and disposal windows are made once, with the main window as parent, and reused; the seal
 * commands go to m_seals.
 */
#include "journal/AdminCommands.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarVyradenie.h"
#include "data/JournalAudit.h"
#include "data/KolvarDM.h"
#include "journal/AuditFindings.h"
#include "journal/KolvarArguments.h"
#include "journal/KolvarKontrola.h"
#include "widgets/DialogService.h"

#include <QComboBox>

namespace journal {

namespace {

const QString AuditTitle = QStringLiteral("Kontrola denníka");

}  // namespace

AdminCommands::AdminCommands(TDMR &dm, QWidget *window, const TKolvarArguments &arguments, const QComboBox &offices)
    : m_dm(dm), m_window(window), m_arguments(arguments), m_offices(offices),
      m_auditProgress([window] { return audit::progressBar(window); }), m_seals(dm, window)
{
}

AdminCommands::~AdminCommands() = default;

bool AdminCommands::allowed() const
{
    return m_arguments.settingsVisible;
}

void AdminCommands::mnuNastaveniaClick()
{
    // m_settings stays null until setSettingsForm is called, and until then this command does
    // nothing.
    if (m_settings && allowed())
        widgets::DialogService::instance().runModal(m_settings);
}

void AdminCommands::mnuKontrolaDennikaClick()
{
    if (!allowed())
        return;
    audit::Options options;
    QString scope;
    // Cancelling either question ends the command before the audit reads anything.
    if (!askAuditScope(options.office, scope))
        return;
    const auto exported = m_seals.askExportedSeals();
    if (!exported)
        return;
    options.exportedSeals = *exported;
    options.checkControlCodes = m_dm.UseKontrolnyKod;
    options.now = m_dm.Now();
    options.attachmentsFolder = m_dm.PrilohyAdresar;
    audit::Result result;
    {
        // The bar goes when the audit is over.
        const util::Progress progress = m_auditProgress();
        result = audit::run(m_dm.DBR, options, progress);
    }
    // A cancelled audit shows only how many records were checked, even when it had already found
    // something.
    if (result.cancelled || result.findings.empty()) {
        widgets::inform(result.cancelled ? audit::cancelledText(result.recordsChecked)
                                         : audit::cleanJournalText(result.recordsChecked),
                        AuditTitle);
        return;
    }
    if (!m_kontrola)
        m_kontrola = new TKolvarKontrolaForm(m_dm, m_window);
    // A reused window gets the new result and scope before each showing.
    m_kontrola->setResult(result, scope);
    widgets::DialogService::instance().runModal(m_kontrola);
}

bool AdminCommands::askAuditScope(std::optional<int> &office, QString &scope)
{
    const QString all = QStringLiteral("všetky podateľne");
    const QString current = m_offices.currentText();
    QStringList items;
    if (!current.isEmpty())
        items << QStringLiteral("zvolenú podateľňu (%1)").arg(current);
    items << all;
    int chosen = 0;
    if (!widgets::DialogService::instance().itemQuery(AuditTitle, QStringLiteral("Skontrolovať:"), items, chosen))
        return false;
    // Compared by text because the office item may be missing: with current "2" the items are
    // "zvolenú podateľňu (2)" and "všetky podateľne", and chosen 1 means all offices; with no
    // current text there is only index 0, all.
    if (items.value(chosen) == all) {
        office.reset();
        scope = QStringLiteral("Všetky podateľne");
    } else {
        // The office number comes from the data module's Podatelna, not from the combo's text.
        office = m_dm.Podatelna;
        scope = current;
    }
    return true;
}

void AdminCommands::mnuZapecatitClick()
{
    if (allowed())
        m_seals.sealJournal();
}

void AdminCommands::mnuPecatDnaClick()
{
    if (allowed())
        m_seals.showDaySeal();
}

void AdminCommands::mnuExportPecatiClick()
{
    if (allowed())
        m_seals.exportSeals();
}

void AdminCommands::mnuNavrhVyradeniaClick()
{
    if (!allowed())
        return;
    if (!m_vyradenie)
        m_vyradenie = new TKolvarVyradenieForm(m_dm, m_window);
    m_vyradenie->setOffice(m_dm.Podatelna);
    widgets::DialogService::instance().runModal(m_vyradenie);
}

}  // namespace journal
