/*
 * Runs the journal audit from the command line. commandRequested scans the raw argv for --audit.
 * runCommand parses the options, opens the data module read-only through the console runner, and
 * prints the findings and a summary. The exit code is 2 for bad arguments or a failed run, 1 when
 * anything was found, and 0 otherwise.
 */
#include "app/AuditCommand.h"

#include "app/ConsoleDialogService.h"
#include "data/JournalAudit.h"

#include <cstring>

namespace audit {

namespace {

const char *usage = "Použitie: kolvar --audit [--office N] [--seal-file SÚBOR]";

}  // namespace

bool commandRequested(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--audit") == 0)
            return true;
    return false;
}

int runCommand(const QStringList &arguments, const TDMRSetup &setup, QTextStream &out, QTextStream &err)
{
    Options options;
    QString sealFile;
    // Starts at 1 to skip the program name. Each option needs a value after it: "--office" at the
    // end or "--office x" leaves ok false, so the program reports it and returns 2 before any
    // database opens. A repeated option keeps its last value.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--audit"))
            continue;
        bool ok = false;
        if (a == QLatin1String("--office") && i + 1 < arguments.size())
            options.office = arguments[++i].toInt(&ok);
        if (a == QLatin1String("--seal-file") && i + 1 < arguments.size()) {
            sealFile = arguments[++i];
            ok = true;
        }
        if (!ok) {
            err << "Neznámy parameter: " << a << Qt::endl << usage << Qt::endl;
            return 2;
        }
    }

    // The audit only reads: a write-protected journal or an auditor's copy opens as well.
    TDMRSetup readOnly = setup;
    readOnly.readOnly = true;
    return console::runOnDataModule(readOnly, err, QStringLiteral("Kontrolu denníka sa nepodarilo vykonať"), [&](TDMR &dm) {
        // The seal file is read inside the runner, so an exception from reading it is reported and
        // ends in code 2.
        if (!sealFile.isEmpty())
            options.exportedSeals = seals::readSealFile(sealFile);
        options.checkControlCodes = dm.UseKontrolnyKod;
        options.now = dm.Now();
        options.attachmentsFolder = dm.PrilohyAdresar;
        const Result result = audit::run(dm.DBR, options);
        for (const audit::Finding &f : result.findings)
            out << kindName(f.kind) << ": " << f.text() << Qt::endl;
        // The office is optional: when it is absent, the summary names all offices.
        const QString where = options.office ? QStringLiteral("podateľne %1").arg(*options.office) : QStringLiteral("všetkých podateľní");
        out << QStringLiteral("Kontrola denníka %1: skontrolovaných záznamov %2, nálezov %3.")
                   .arg(where)
                   .arg(result.recordsChecked)
                   .arg(result.findings.size())
            << Qt::endl;
        // A single finding is enough for code 1.
        return result.findings.empty() ? 0 : 1;
    });
}

}  // namespace audit
