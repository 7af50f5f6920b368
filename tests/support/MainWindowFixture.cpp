/*
 * Builds the journal window on a fresh test database in a fixed order: engine, database, ini file,
 * data module for the user, a clock the fixture controls, then the window with any requested
 * dialogs, its arguments and its show step. The helpers look controls up by objectName across the
 * window and then its dialogs, drive the office list as a user would, and write records through
 * the data module's journal query while the clock and user name are briefly replaced.
 */
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

MainWindowFixture::MainWindowFixture(const MainWindowSetup &setup) : now(setup.now)
{
    f.setEngine(setup.engine);
    f.createDatabase(setup.sql);
    f.writeIni(setup.ini);
    dm = &f.create(setup.user);
    // The data module's Now reads the member now on each call, so assigning now moves the
    // program's clock; addRecord relies on that.
    dm->Now = [this] { return now; };
    form = std::make_unique<TKolvar1Form>(*dm);
    if (setup.detailForm) {
        detail = std::make_unique<TKolvarDForm>(*dm, form.get());
        form->setDetailForm(detail.get());
    }
    if (setup.dossierForm) {
        dossier = std::make_unique<TRSpisForm>(*dm, form.get());
        form->setDossierForm(dossier.get());
    }
    form->setArguments(setup.arguments);
    form->FormShow();
}

QList<QObject *> MainWindowFixture::roots() const
{
    // Search order for find and command: the window first, then the detail dialog, then the
    // dossier dialog, so a name used in more than one resolves to the window's control.
    QList<QObject *> out{form.get()};
    if (detail)
        out << detail.get();
    if (dossier)
        out << dossier.get();
    return out;
}

QAction *MainWindowFixture::command(const QString &name) const
{
    for (QObject *root : roots()) {
        if (auto *menu = root->findChild<QMenu *>(name))
            return menu->menuAction();
    }
    return find<QAction>(name);
}

void MainWindowFixture::showPage(const QString &name)
{
    find<QTabWidget>(QStringLiteral("pcKolvar"))->setCurrentWidget(find<QWidget>(name));
}

QStringList MainWindowFixture::officeSigns() const
{
    const auto *offices = find<QComboBox>(QStringLiteral("cbRPodatelne"));
    QStringList signs;
    for (int i = 0; i < offices->count(); ++i)
        signs << offices->itemText(i).section(QLatin1Char(' '), 0, 0);
    return signs;
}

void MainWindowFixture::chooseOffice(int item)
{
    find<QComboBox>(QStringLiteral("cbRPodatelne"))->setCurrentIndex(item);
    form->cbRPodatelneChange();
}

void MainWindowFixture::showAll()
{
    journal().Close();
    SetSQL(journal(), QStringLiteral("select * from Kolvar order by c_posty"));
    journal().Open();
}

bool MainWindowFixture::locate(const QString &id) const
{
    return journal().Locate(QStringLiteral("id_posty"), {id});
}

QString MainWindowFixture::addRecord(const TestRecord &record)
{
    const QDateTime saved = now;
    const QString savedUser = dm->Uzivatel.Meno;
    // Sets the clock daysAgo days earlier at the same time of day for this record only; both clock
    // and user name are put back after Post.
    now = saved.addDays(-record.daysAgo);
    if (!record.creator.isEmpty())
        dm->Uzivatel.Meno = record.creator;
    journal().Append();
    field("typ_posty1").setAsString(record.kind);
    field("odosielatel").setAsString(record.sender);
    field("adresat").setAsString(QStringLiteral("Ekonomický odbor"));
    field("vec").setAsString(QStringLiteral("Žiadosť"));
    if (!record.dossier.isEmpty())
        field("id_spisu").setAsString(record.dossier);
    journal().Post();
    const QString id = field("id_posty").AsString();
    now = saved;
    dm->Uzivatel.Meno = savedUser;
    return id;
}

QString MainWindowFixture::value(const QString &id, const char *column) const
{
    return scalar(QStringLiteral("select %1 from Kolvar where id_posty='%2'").arg(QString::fromLatin1(column), id)).toString();
}

void MainWindowFixture::queueConfirm(const QString &sender)
{
    // The filler writes the sender into the journal's current record, not into a dialog widget,
    // then presses the dialog's own save button found by objectName.
    f.dialogs.queueModal([this, sender](QDialog *dialog) {
        field("odosielatel").setAsString(sender);
        dialog->findChild<QPushButton *>(QStringLiteral("BtnZapis"))->click();
        return int(QDialog::Accepted);
    });
}
