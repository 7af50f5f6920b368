#pragma once

#include "data/JournalSeals.h"

#include <QString>
#include <optional>
#include <vector>

class QWidget;
class TDMR;

namespace journal {

// The administrator's commands of the journal's seals ("Pečate denníka"): seal the days gone by,
// show a day's seal on one line, export every seal to a file. They ask and tell through the
// dialog service; errors of the database or the file are raised for the application's error box.
class SealCommands {
public:
    static const QString Title;

    SealCommands(TDMR &dm, QWidget *parent) : m_dm(dm), m_parent(parent) {}

    // Seals every unsealed past day of every office. A database without the seal table is told how
    // to get one and, when the administrator agrees, gets it.
    void sealJournal();
    // Asks for a day (yesterday first) and shows its seals, one line an office, and puts them on
    // the clipboard.
    void showDaySeal();
    // Writes every seal to a file the administrator chooses.
    void exportSeals();
    // For the journal audit of a journal that has seals: asks whether to compare them with an
    // exported file and reads it. Unset when the user cancelled; an empty list when not wanted.
    std::optional<std::vector<seals::PrintedSeal>> askExportedSeals();

private:
    // False, after saying so, when the database has no seal table.
    bool haveTable();

    TDMR &m_dm;
    QWidget *m_parent;
    QString m_exportFile;
};

}  // namespace journal
