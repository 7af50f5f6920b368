// Translations of forms from resources: the line reader, the property paths and the lookup.
#include "DataModuleFixture.h"
#include "TestMain.h"

#include "admin/KolvarSettings.h"
#include "admin/KolvarSpis.h"
#include "admin/Localize.h"
#include "util/Errors.h"
#include "widgets/DBGrid.h"

#include <QPushButton>
#include <QTest>

namespace {

// Tests reading translation lines from a resource, applying one line's dotted property path to a
// form, and localising whole forms. Forms builds a database, a data module and two forms on it. It
// then makes ENU the current language code, so LocalizeForm looks for the English resource, and
// its destructor puts the Slovak formats back. Results are read back through widgets: a push
// button's text, a window title, and the header titles of the DBgUtvary grid on the settings form.
struct Forms {
    Forms()
    {
        f.createDatabase();
        dm = &f.create();
        spis = std::make_unique<TRSpisForm>(*dm);
        settings = std::make_unique<TKolvarSettingsForm>(*dm);
        // Starts from the Slovak formats and changes only the language code, so dates and numbers
        // stay as they were.
        platform::FormatSettings english = platform::FormatSettings::slovak();
        english.languageCode = QStringLiteral("ENU");
        platform::FormatSettings::setCurrent(english);
    }
    ~Forms() { platform::FormatSettings::setCurrent(platform::FormatSettings::slovak()); }

    QString button(QWidget *form, const char *name) const
    {
        return form->findChild<QPushButton *>(QString::fromLatin1(name))->text();
    }
    QString departmentsTitle(int column) const
    {
        auto *grid = settings->findChild<widgets::DBGrid *>(QStringLiteral("DBgUtvary"));
        // Columns count from 0, so column 1 is the grid's second column.
        return grid->model()->headerData(column, Qt::Horizontal).toString();
    }

    DataModuleFixture f;
    TDMR *dm = nullptr;
    std::unique_ptr<TRSpisForm> spis;
    std::unique_ptr<TKolvarSettingsForm> settings;
};

}  // namespace

class TestLocalize : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("resource");
        QTest::addColumn<QStringList>("lines");
        // A CR ends a line, but the final line counts only when CR LF ends it. Thus "a=1\r\nb=2"
        // and "a=1\r\nb=2\r" both yield just a=1, while a bare CR in the middle still splits.
        QTest::newRow("lines ended by CR LF") << QByteArray("a=1\r\nb=2\r\n") << QStringList{"a=1", "b=2"};
        QTest::newRow("last line without CR LF") << QByteArray("a=1\r\nb=2") << QStringList{"a=1"};
        QTest::newRow("last line with a bare CR") << QByteArray("a=1\r\nb=2\r") << QStringList{"a=1"};
        // Tabs, line feeds and other control bytes vanish, but spaces stay, so "a\t=\n1" becomes
        // a=1.
        QTest::newRow("tabs and line feeds dropped") << QByteArray("a\t=\n1\x01\x0c\r\n") << QStringList{"a=1"};
        QTest::newRow("CR alone ends a line") << QByteArray("a=1\rb=2\r\n") << QStringList{"a=1", "b=2"};
        QTest::newRow("blanks kept") << QByteArray(" a = 1 \r\n") << QStringList{" a = 1 "};
        QTest::newRow("UTF-8") << QByteArray("Caption=Spis č.\r\n") << QStringList{QString::fromUtf8("Caption=Spis č.")};
        QTest::newRow("a long line kept whole") << QByteArray("Caption=" + QByteArray(300, 'x') + "\r\n")
                                                << QStringList{QStringLiteral("Caption=") + QString(300, QLatin1Char('x'))};
    }
    void lines()
    {
        QFETCH(QByteArray, resource);
        QFETCH(QStringList, lines);
        QCOMPARE(localizeLines(resource), lines);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        // An empty error means nothing was thrown. Property names match regardless of case, but
        // blanks belong to the name: with spaces around the equals sign the path ends in "Caption
        // ", which is unknown.
        QTest::newRow("grid column title") << "DBgUtvary.Columns[1].Title.Caption=Department" << "";
        QTest::newRow("names without case") << "dbgutvary.COLUMNS[1].title.caption=Department" << "";
        QTest::newRow("no equals sign: nothing") << "DBgUtvary.Columns[1].Title.Caption" << "";
        QTest::newRow("blanks around the equals sign") << "DBgUtvary.Columns[1].Title.Caption = Department" << "Unknown property Caption ";
        QTest::newRow("unknown property on the way") << "DBgUtvary.Stlpce[1].Title.Caption=Department" << "Unknown property Stlpce";
        QTest::newRow("property that holds no object") << "DBgUtvary.font.Caption=Department" << "Invalid property path font";
        QTest::newRow("index on something not a list") << "DBgUtvary.Columns[1].Title[0].Caption=Department"
                                                       << "Indexed property, but no collection!";
        QTest::newRow("index outside the columns") << "DBgUtvary.Columns[7].Title.Caption=Department" << "Index 7 je mimo zoznamu";
        QTest::newRow("value of the wrong type") << "DBgUtvary.Columns[1].Width=široký" << "Hodnotu \"široký\" nie je možné nastaviť vlastnosti Width";
    }
    void paths()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        Forms forms;
        QString raised;
        try {
            applyLocalizeLine(forms.settings.get(), line);
        } catch (const EKolvarError &e) {
            raised = e.message();
        }
        QCOMPARE(raised, error);
        // The title changes only when nothing was thrown and the line had a value after an equals
        // sign. Otherwise the form's own Názov útvaru must survive, and column 0 must stay
        // unchanged in every case.
        const bool applied = error.isEmpty() && line.contains(QLatin1Char('='));
        QCOMPARE(forms.departmentsTitle(1), applied ? QStringLiteral("Department") : QStringLiteral("Názov útvaru"));
        QCOMPARE(forms.departmentsTitle(0), QStringLiteral("č.Registratúry"));
    }

    void formFromItsResource()
    {
        Forms forms;
        // The resource name is the form's class name upper-cased, an underscore, then the language
        // code upper-cased, e.g. TRSpisForm with enu gives TRSPISFORM_ENU.
        QCOMPARE(localizeResourceName(forms.spis.get(), QStringLiteral("enu")), QStringLiteral("TRSPISFORM_ENU"));
        QVERIFY(LocalizeForm(forms.spis.get()));
        QCOMPARE(forms.spis->windowTitle(), QStringLiteral("Dossier"));
        QCOMPARE(forms.button(forms.spis.get(), "btnPrenes"), QStringLiteral("Transfer"));

        // A failing line stops the rest; the lines before it stay applied.
        QString raised;
        try {
            LocalizeForm(forms.settings.get());
        } catch (const EKolvarError &e) {
            raised = e.message();
        }
        QCOMPARE(raised, QStringLiteral("Unknown property Caption "));
        // Settings and Department come from lines applied before the failing one, while btnCancel
        // keeps its Slovak Storno.
        QCOMPARE(forms.settings->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(forms.departmentsTitle(1), QStringLiteral("Department"));
        QCOMPARE(forms.button(forms.settings.get(), "btnCancel"), QStringLiteral("Storno"));
    }

    void noResourceForTheLanguage()
    {
        Forms forms;
        platform::FormatSettings german = platform::FormatSettings::current();
        german.languageCode = QStringLiteral("DEU");
        platform::FormatSettings::setCurrent(german);
        // With no DEU resource, LocalizeForm returns false and leaves the Slovak captions,
        // including the & that marks the button's shortcut letter.
        QVERIFY(!LocalizeForm(forms.spis.get()));
        QCOMPARE(forms.spis->windowTitle(), QStringLiteral("Spis"));
        QCOMPARE(forms.button(forms.spis.get(), "btnPrenes"), QStringLiteral("Pre&nes spis"));
    }
};

KOLVAR_TEST_MAIN(TestLocalize)
#include "tst_localize.moc"
