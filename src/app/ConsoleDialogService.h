#pragma once

#include "data/KolvarDM.h"
#include "util/ErrorText.h"
#include "widgets/DialogService.h"

#include <QTextStream>
#include <functional>

namespace console {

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

// Runs a command of the command line on the data module of setup, its messages on err: 2 when
// the database cannot be opened or the command fails (err then says why after failure), else
// what the command returns.
inline int runOnDataModule(const TDMRSetup &setup, QTextStream &err, const QString &failure,
                           const std::function<int(TDMR &)> &command)
{
    ConsoleDialogService console(err);
    widgets::DialogServiceScope scope(&console);
    try {
        TDMR dm(setup);
        return dm.ConnectionFailed ? 2 : command(dm);
    } catch (...) {
        err << failure << ": " << util::currentErrorText() << Qt::endl;
    }
    return 2;
}

}  // namespace console
