// Whether an imported message is an invoice, and the invoice number it carries.
#include "detail/InvoiceRecognition.h"

#include <QTest>

// Runs recognizeInvoice and MatchPattern over data-driven rows: each *_data slot declares the
// columns and rows, and Qt Test calls the slot of the same name once per row.
class TestInvoiceRecognition : public QObject {
    Q_OBJECT

private slots:
    // number empty: nothing found, the record keeps its value.
    void recognize_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("number");

        QTest::newRow("word, blank, digits") << "Faktúra 2024001" << "" << true << "2024001";
        QTest::newRow("lower case word") << "faktúra 77" << "" << true << "77";
        // The keyword is found whatever its letter case, but no digits follow it, so the number
        // stays empty.
        QTest::newRow("mixed case still an invoice") << "FaKtÚrA za máj" << "" << true << "";
        // Unaccented spellings still flag the message, yet none of them yields the 5.
        QTest::newRow("without the accent") << "Posielame fakturu a faktura c. 5" << "" << true << "";
        QTest::newRow("English word in any case") << "Your inVoice" << "" << true << "";
        // A blank before the word is enough for a pattern to start there; a colon, as in the next
        // row, is not.
        QTest::newRow("reply prefix before the word") << "Re: Faktúra 123" << "" << true << "123";
        QTest::newRow("word after a colon is not anchored") << "Fw:Faktúra 123" << "" << true << "";
        // The first occurrence follows a hyphen, so its pattern fails, and the later "Faktúra 2"
        // is not searched, so the number stays empty.
        QTest::newRow("only the first occurrence is tried")
            << "Zálohová-Faktúra 1, Faktúra 2" << "" << true << "";
        // The figure is cut at the slash, so 2024/17 yields 2024, taken by a later pattern that
        // expects the abbreviation.
        QTest::newRow("abbreviated number fails the first pattern")
            << "Faktúra č. 2024/17" << "" << true << "2024";
        QTest::newRow("tabs after the abbreviation") << "Faktúra č.\t\t55" << "" << true << "55";
        // After the bare word exactly one blank is accepted; two give no number.
        QTest::newRow("two blanks before the digits") << "Faktúra  5" << "" << true << "";
        QTest::newRow("digits end at the first other byte") << "Faktúra 12ab" << "" << true << "12";
        // The body is searched for number patterns only: invoice stays false while 8812 is taken,
        // and the CR LF line ends do not hinder the match.
        QTest::newRow("accusative phrase in the body")
            << "Dodávka tovaru" << "Dobrý deň,\r\nposielame faktúru číslo: 8812\r\n" << false << "8812";
        QTest::newRow("colons and blanks before the digits")
            << "" << "faktúru číslo:::  9" << false << "9";
        QTest::newRow("variable symbol before a slash")
            << "Platba" << "Text\nVariabilný symbol: 20240099/2024" << false << "20240099";
        QTest::newRow("FA with a blank, its number") << "Zmluva FA 445" << "" << true << "445";
        // Keyword detection accepts "fa" and a blank even at the end of a longer word, yet no
        // number is taken.
        QTest::newRow("fa ending a longer word") << "Kúpa sofa na chodbu" << "" << true << "";
        QTest::newRow("FA without a blank") << "FAX 123" << "" << false << "";
        // Patterns are tried in a fixed order, each over the subject and then the body, so the
        // full-word pattern finds 22 in the body before the FA pattern reaches the subject.
        QTest::newRow("earlier pattern in the body beats a later one in the subject")
            << "FA 11" << "Faktúra 22" << true << "22";
        QTest::newRow("subject before body for the same pattern") << "Faktúra 1" << "Faktúra 2" << true << "1";
        QTest::newRow("keywords are not looked for in the body") << "Oznámenie" << "FAKTÚRA" << false << "";
        // The upper-case spelling matches no pattern, although the lower-case one matches in the
        // second row.
        QTest::newRow("patterns compare letter case exactly") << "" << "FAKTÚRA 5" << false << "";
        QTest::newRow("pattern after a tab in the body") << "" << "Text\tFaktúra 3" << false << "3";
    }
    void recognize()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        // value_or turns an absent number into the empty string that the rows expect.
        const invoice::InvoiceFindings found = invoice::recognizeInvoice(subject, body);
        QTEST(found.invoice, "invoice");
        QTEST(found.number.value_or(QString()), "number");
    }

    void matchPattern_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QByteArray>("captured");
        // A pattern may begin at the start of the text or right after a CR or LF, but not inside a
        // word.
        QTest::newRow("at the very start") << QByteArray("a \\d") << QByteArray("a 5") << true << QByteArray("5");
        QTest::newRow("after a line feed") << QByteArray("a \\d") << QByteArray("x\na 5") << true << QByteArray("5");
        QTest::newRow("after a carriage return") << QByteArray("a \\d") << QByteArray("x\ra 5") << true
                                                 << QByteArray("5");
        QTest::newRow("inside a word") << QByteArray("a \\d") << QByteArray("ba 5") << false << QByteArray();
        // A class takes bytes up to the literal that follows it in the pattern, and that literal
        // must then match.
        QTest::newRow("class up to the following literal") << QByteArray("a \\d-x") << QByteArray("a 12-x") << true
                                                           << QByteArray("12");
        QTest::newRow("following literal missing") << QByteArray("a \\d-x") << QByteArray("a 12") << false
                                                   << QByteArray();
        // The class stops at the 3 although 3 is a digit, so only 12 is captured.
        QTest::newRow("class limited before a byte it would take")
            << QByteArray("a \\d3") << QByteArray("a 1234") << true << QByteArray("12");
        // \w accepts every byte from '0' upward, so the UTF-8 bytes of č count, while '!' ends the
        // run.
        QTest::newRow("\\w takes bytes from 0 up") << QByteArray("a \\w") << QByteArray("a čo5! x") << true
                                                   << QByteArray("čo5");
        QTest::newRow("\\s may take nothing") << QByteArray("a\\s\\d") << QByteArray("a5") << true << QByteArray("5");
        QTest::newRow("\\W takes blanks and colons") << QByteArray("a\\W\\d") << QByteArray("a : :7") << true
                                                     << QByteArray("7");
        // A capturing class must take at least one byte, or the match fails.
        QTest::newRow("capturing class taking nothing") << QByteArray("a \\d") << QByteArray("a x") << false
                                                        << QByteArray();
        // Matching ends with the pattern, so trailing text is ignored; with no class in the
        // pattern, captured stays empty.
        QTest::newRow("rest of the text does not matter") << QByteArray("a") << QByteArray("a xyz") << true
                                                          << QByteArray();
        // An unknown class letter or a lone trailing backslash makes the whole match fail.
        QTest::newRow("unknown class") << QByteArray("a \\x") << QByteArray("a 5") << false << QByteArray();
        QTest::newRow("backslash at the end") << QByteArray("a \\") << QByteArray("a 5") << false << QByteArray();
    }
    void matchPattern()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, text);
        // Starts empty; every failing row expects it still empty afterwards.
        QByteArray captured;
        QTEST(invoice::MatchPattern(pattern, text, &captured), "matched");
        QTEST(captured, "captured");
    }
};

QTEST_MAIN(TestInvoiceRecognition)
#include "tst_invoicerecognition.moc"
