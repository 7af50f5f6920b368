#pragma once

#include "widgets/DialogService.h"

#include <QTextStream>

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

}  // namespace console
