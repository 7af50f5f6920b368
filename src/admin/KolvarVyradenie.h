#pragma once

#include "db/DataSource.h"
#include "db/Query.h"
#include "journal/ExportCommand.h"
#include "reports/PrintCommands.h"

#include <QDialog>
#include <QList>
#include <memory>

class TDMR;

namespace Ui {
class TKolvarVyradenieForm;
}

// What the disposal proposal of one office holds, by part and kind.
struct TVyradenieCounts {
    int archiveDossiers = 0, archiveRecords = 0;  // with "A": offered to the archive
    int destroyDossiers = 0, destroyRecords = 0;  // to be destroyed

    // Counted from the rows of an open proposal (columns archiv and druh).
    static TVyradenieCounts of(const db::Query &proposal);
    // "2 spisy, 1 záznam": what one part holds.
    static QString items(int dossiers, int records);
};

// "Návrh na vyradenie": the closed dossiers and the resolved records outside dossiers of one
// office whose retention has run out, those of archival value ("A") to be offered to the archive
// and the rest to be destroyed. Read only; saved to CSV or JSON like the journal and printed.
// Created once and shown modally through the dialog service.
class TKolvarVyradenieForm : public QDialog {
    Q_OBJECT

public:
    explicit TKolvarVyradenieForm(TDMR &dm, QWidget *parent = nullptr);
    ~TKolvarVyradenieForm() override;

    // Lists the offices the main window offers and shows the proposal of the given one (of the
    // first listed when it is not among them).
    void setOffice(int office);
    void cbPodatelneChange();
    void btnUlozitClick();
    void btnTlacClick();

    db::Query &proposal() { return m_proposal; }

private:
    struct Office {
        int number = 0;
        QString name;
    };
    const Office *currentOffice() const;

    TDMR &m_dm;
    std::unique_ptr<Ui::TKolvarVyradenieForm> ui;
    db::Query m_proposal;
    db::DataSource m_source;
    QList<Office> m_offices;
    journal::ExportCommand m_export;
    reports::PrintCommands m_print;
};
