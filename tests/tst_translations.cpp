// Qt's own texts follow the user's language; the program's icon is in place.
#include "app/KolvarApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsSpeakSlovak()
    {
        // The application object was started in a Slovak locale (see main below).
        QCOMPARE(QLocale::system().language(), QLocale::Slovak);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Kolvar"), QStringLiteral("Skutočne ukončiť program?"),
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Áno"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nie"));
    }

    void withoutCatalogueNothingBreaks()
    {
        auto *app = static_cast<KolvarApplication *>(QCoreApplication::instance());
        QTemporaryDir empty;
        QVERIFY(!app->installQtTranslations(QLocale(QLocale::Slovak), empty.path()));
        QVERIFY(!app->installQtTranslations(QLocale(QLocale::Zulu)));
        // The catalogue installed at start-up still answers.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Áno"));
    }

    void iconInEverySize()
    {
        const QIcon icon = KolvarApplication::applicationIcon();
        for (int size : {16, 32, 48, 256})
            QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
        QVERIFY(!QApplication::windowIcon().isNull());
    }
};

int main(int argc, char **argv)
{
    // As on a Slovak workstation.
    qputenv("LC_ALL", "sk_SK.UTF-8");
    qputenv("LANG", "sk_SK.UTF-8");
    qputenv("LANGUAGE", "sk");
    KolvarApplication app(argc, argv);
    TestTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
