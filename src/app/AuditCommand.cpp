#include "app/AuditCommand.h"

#include "data/JournalAudit.h"
#include "util/ErrorText.h"
#include "widgets/DialogService.h"

#include <cstring>

namespace auditcli {

namespace {

// Without a window every message of the data module goes to the error output, and a question
// is answered No: nothing may wait for a user who is not there.
class ConsoleDialogService final : public widgets::DialogService {
public:
    explicit ConsoleDialogService(QTextStream &err) : m_err(err) {}
    widgets::MsgResult messageBox(const QString &title, const QString &text, widgets::MsgIcon, widgets::MsgButtons buttons) override
    {
        m_err << title << ": " << QString(text).replace(QLatin1Char('\r'), QString()) << Qt::endl;
        return buttons == widgets::MsgButtons::Ok ? widgets::MsgResult::Ok : widgets::MsgResult::No;
    }
    bool inputQuery(const QString &, const QString &, QString &) override { return false; }
    bool itemQuery(const QString &, const QString &, const QStringList &, int &) override { return false; }
    QStringList openFiles(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    int runModal(QDialog *) override { return 0; }

private:
    QTextStream &m_err;
};

const char *usage = "Použitie: kolvar --audit [--office N]";

}  // namespace

bool requested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--audit") == 0)
            return true;
    return false;
}

int run(const QStringList &arguments, const TDMRSetup &setup, QTextStream &out, QTextStream &err)
{
    audit::Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--audit"))
            continue;
        bool ok = false;
        if (a == QLatin1String("--office") && i + 1 < arguments.size())
            options.office = arguments[++i].toInt(&ok);
        if (!ok) {
            err << "Neznámy parameter: " << a << Qt::endl << usage << Qt::endl;
            return 2;
        }
    }

    ConsoleDialogService console(err);
    widgets::DialogServiceScope scope(&console);
    try {
        // The audit only reads: a write-protected journal or an auditor's copy opens as well.
        TDMRSetup readOnly = setup;
        readOnly.readOnly = true;
        TDMR dm(readOnly);
        if (dm.ConnectionFailed)
            return 2;
        options.checkControlCodes = dm.UseKontrolnyKod;
        options.now = dm.Now();
        options.attachmentsFolder = dm.PrilohyAdresar;
        const audit::Result result = audit::run(dm.DBR, options);
        for (const audit::Finding &f : result.findings)
            out << audit::kindName(f.kind) << ": " << f.text() << Qt::endl;
        const QString where = options.office ? QStringLiteral("podateľne %1").arg(*options.office) : QStringLiteral("všetkých podateľní");
        out << QStringLiteral("Kontrola denníka %1: skontrolovaných záznamov %2, nálezov %3.")
                   .arg(where)
                   .arg(result.recordsChecked)
                   .arg(result.findings.size())
            << Qt::endl;
        return result.findings.empty() ? 0 : 1;
    } catch (...) {
        err << "Kontrolu denníka sa nepodarilo vykonať: " << util::currentErrorText() << Qt::endl;
    }
    return 2;
}

}  // namespace auditcli
