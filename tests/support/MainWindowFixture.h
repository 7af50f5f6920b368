#pragma once

// The main window on a test database: the data module at a fixed moment, the window with the
// dialogs it was given, shown for a user with command-line switches. Controls are found by
// objectName, as the program's translations and a clerk's clicks find them.
#include "DataModuleFixture.h"
#include "TestDatabase.h"

#include "admin/KolvarSpis.h"
#include "detail/KolvarD.h"
#include "journal/Kolvar1.h"
#include "widgets/DBGrid.h"

// The kinds of control the window is made of, for find<>().
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <memory>

struct MainWindowSetup {
    QString user = QStringLiteral("novak");
    QStringList arguments;
    QString ini = QStringLiteral("[Zaznamy]\nZmena=1\n");
    QString sql;  // rows besides the demo code tables
    QString engine = QStringLiteral("SQLite");
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    bool detailForm = false;   // the record detail dialog
    bool dossierForm = false;  // the dossier dialog
};

// A record as addRecord writes it through the data module.
struct TestRecord {
    QString kind = QStringLiteral("D");
    int daysAgo = 0;
    QString creator{};  // empty: the window's user
    QString sender = QStringLiteral("Ján Kováč");
    QString dossier{};
};

class MainWindowFixture {
public:
    explicit MainWindowFixture(const MainWindowSetup &setup = MainWindowSetup());

    // The control of that objectName in the window or one of its dialogs; the test stops when
    // there is none of that type.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        for (QObject *root : roots()) {
            if (T *found = root->findChild<T *>(name))
                return found;
        }
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return nullptr;
    }
    // The command of that objectName: an action, or the action that opens a submenu.
    QAction *command(const QString &name) const;
    // Makes the page of that objectName the current one.
    void showPage(const QString &name);

    db::Query &journal() const { return dm->QKolvar; }
    db::Field &field(const char *name) const { return dm->QKolvar.FieldByName(QString::fromLatin1(name)); }

    // The signs of the offices the office list offers, in its order.
    QStringList officeSigns() const;
    // Picks the office list's item as the user does.
    void chooseOffice(int item);
    // The journal with every record, as a filter would show it.
    void showAll();
    bool locate(const QString &id) const;
    // Writes a record through the data module; its number.
    QString addRecord(const TestRecord &record = TestRecord());

    QVariant scalar(const QString &sql) const { return ::scalar(dm->DBR, sql); }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
    // A column of a stored record, as text.
    QString value(const QString &id, const char *column) const;

    // Confirms the next detail dialog after writing the sender into the record.
    void queueConfirm(const QString &sender = QStringLiteral("Mestská polícia"));

    // Destroyed in reverse: the dialogs, the window, then the data module and its database.
    DataModuleFixture f;
    TDMR *dm = nullptr;
    QDateTime now;
    std::unique_ptr<TKolvar1Form> form;
    std::unique_ptr<TKolvarDForm> detail;
    std::unique_ptr<TRSpisForm> dossier;

private:
    QList<QObject *> roots() const;
};
