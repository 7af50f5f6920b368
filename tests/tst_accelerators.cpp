// The Alt keys of every window: no two controls shown together answer the same one, every item of
// every menu has its own, and every caption of the record and dossier dialogs leads to its control.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "detail/KolvarD.h"
#include "detail/KolvarScan.h"
#include "journal/Kolvar1.h"
#include "journal/KolvarKontrola.h"
#include "journal/KolvarZmeny.h"
#include "widgets/DBText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <map>

namespace {

// Who answers an Alt key, e.g. "btnKoniec \"Kon&iec\"".
using Owners = std::map<QString, QStringList>;

QString keyOf(const QString &text)
{
    return QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
}

// The Alt keys of what the window shows at this moment: buttons, captions of controls, group
// boxes, the tabs of its tab bars and the items of its menu bar.
Owners shownKeys(QWidget *window)
{
    Owners owners;
    auto add = [&owners](const QString &text, const QString &who) {
        const QString key = keyOf(text);
        if (!key.isEmpty())
            owners[key] << QStringLiteral("%1 \"%2\"").arg(who, text);
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(button->text(), button->objectName());
        } else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy()) {
            add(label->text(), label->objectName());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            add(group->title(), group->objectName());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i), tabs->parentWidget()->objectName() + QStringLiteral(" tab"));
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : bar->actions()) {
                if (a->isVisible())
                    add(a->text(), a->menu() ? a->menu()->objectName() : a->objectName());
            }
        }
    }
    return owners;
}

QStringList collisions(const Owners &owners)
{
    QStringList out;
    for (const auto &[key, who] : owners) {
        if (who.size() > 1)
            out << key + QStringLiteral(": ") + who.join(QStringLiteral(", "));
    }
    return out;
}

// Every state of a window a clerk sees: each page of each of its tab widgets shown in turn.
QStringList collisionsInEveryState(QWidget *window, const QString &name)
{
    QStringList out;
    const QList<QTabWidget *> tabs = window->findChildren<QTabWidget *>();
    QList<int> pages;
    for (QTabWidget *t : tabs)
        pages << t->count();
    if (tabs.isEmpty()) {
        for (const QString &c : collisions(shownKeys(window)))
            out << name + QStringLiteral(": ") + c;
        return out;
    }
    for (int t = 0; t < tabs.size(); ++t) {
        for (int page = 0; page < pages[t]; ++page) {
            tabs[t]->setCurrentIndex(page);
            for (const QString &c : collisions(shownKeys(window)))
                out << QStringLiteral("%1, page \"%2\": %3").arg(name, tabs[t]->tabText(page), c);
        }
    }
    return out;
}

// Every menu of the window: each visible item has an Alt key of its own within its menu.
QStringList menuProblems(QWidget *window, const QString &name)
{
    QStringList out;
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        Owners owners;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            const QString key = keyOf(a->text());
            if (key.isEmpty())
                out << QStringLiteral("%1: %2 \"%3\" has no key").arg(name, menu->objectName(), a->text());
            else
                owners[key] << a->text();
        }
        for (const QString &c : collisions(owners))
            out << QStringLiteral("%1: %2: %3").arg(name, menu->objectName(), c);
    }
    return out;
}

// Every caption of a dialog leads to the control it names: a control that takes input by its
// Alt key, a shown value (a text the clerk cannot change) without a key that would do nothing.
QStringList captionProblems(QWidget *dialog)
{
    QStringList out;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (qobject_cast<widgets::DBText *>(label) || label->text().isEmpty() || label->window() != dialog)
            continue;  // a value, or a text the dialog writes itself
        QWidget *control = label->buddy();
        if (!control) {
            out << QStringLiteral("%1 \"%2\" leads to no control").arg(label->objectName(), label->text());
            continue;
        }
        const bool shownValue = qobject_cast<QLabel *>(control) != nullptr;
        if (shownValue == !keyOf(label->text()).isEmpty())
            out << QStringLiteral("%1 \"%2\" for %3: %4").arg(label->objectName(), label->text(), control->objectName(),
                                                              shownValue ? QStringLiteral("a key for a shown value")
                                                                         : QStringLiteral("no key"));
    }
    return out;
}

}  // namespace

class TestAccelerators : public QObject {
    Q_OBJECT

    DataModuleFixture f;
    TDMR *dm = nullptr;

private slots:
    void initTestCase()
    {
        f.createDatabase();
        dm = &f.create();
    }

    void mainWindow()
    {
        TKolvar1Form form(*dm);
        TKolvarDForm detail(*dm, &form);
        form.setDetailForm(&detail);
        // With the administrator's switch every menu item is shown.
        form.setArguments({QStringLiteral("-a")});
        form.FormShow();
        // The filter panels shown too: what they hold must not take a key of the window.
        form.findChild<QGroupBox *>(QStringLiteral("gbFilter"))->setVisible(true);
        form.findChild<QGroupBox *>(QStringLiteral("gbSpisyFilter"))->setVisible(true);
        const QStringList problems = collisionsInEveryState(&form, QStringLiteral("Kolvar")) + menuProblems(&form, QStringLiteral("Kolvar"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The journal page's own keys are there at all (a window without keys passes the above).
        form.findChild<QTabWidget *>(QStringLiteral("pcKolvar"))->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tabKolvar")));
        const Owners keys = shownKeys(&form);
        for (const char *key : {"Alt+K", "Alt+I", "Alt+S", "Alt+R", "Alt+E", "Alt+N", "Alt+V"})
            QVERIFY2(keys.count(QString::fromLatin1(key)), key);
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("captions");  // every caption leads to its control
        for (const char *name : {"TKolvarDForm", "TRSpisForm"})
            QTest::newRow(name) << name << true;
        for (const char *name : {"TKolvarSettingsForm", "TKolvarZmenyForm", "TKolvarKontrolaForm", "TScanForm"})
            QTest::newRow(name) << name << false;
    }
    void dialogs()
    {
        QFETCH(QString, form);
        QFETCH(bool, captions);
        std::unique_ptr<QWidget> window;
        if (form == QLatin1String("TKolvarDForm"))
            window = std::make_unique<TKolvarDForm>(*dm);
        else if (form == QLatin1String("TRSpisForm"))
            window = std::make_unique<TRSpisForm>(*dm);
        else if (form == QLatin1String("TKolvarSettingsForm"))
            window = std::make_unique<TKolvarSettingsForm>(*dm);
        else if (form == QLatin1String("TKolvarZmenyForm"))
            window = std::make_unique<TKolvarZmenyForm>(*dm);
        else if (form == QLatin1String("TKolvarKontrolaForm"))
            window = std::make_unique<TKolvarKontrolaForm>(*dm);
        else
            window = std::make_unique<TScanForm>();
        // Boxes the dialog shows only for some records are counted as shown.
        for (QGroupBox *group : window->findChildren<QGroupBox *>())
            group->setVisible(true);
        QStringList problems = collisionsInEveryState(window.get(), form) + menuProblems(window.get(), form);
        if (captions)
            problems += captionProblems(window.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

KOLVAR_TEST_MAIN(TestAccelerators)
#include "tst_accelerators.moc"
