// The e-mail reader and the import of a dropped message into the open record.
#include "TestMain.h"
#include "DataModuleFixture.h"

#include "detail/MailImport.h"
#include "util/Base64.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using widgets::MsgIcon;

namespace {

// Tests ImportMessage, which reads a dropped .eml file, writes its PDF parts to temporary files
// for an attachment list, and fills the sender, note, mark and number of the open journal record.
// The reader's pieces are checked alone first: base64 decoding, encoded header words, the From
// split, Content-Type parameters and quoted-printable bodies. RecordingList stands in for the
// attachment list through a two-callback AttachmentSink, and OpenRecord supplies an inserted
// record whose earlier values the import must overwrite or keep. The fixture's dialogs record
// every message box, so a test can demand none or exactly one.
QString mailFixture(const QString &name)
{
    return QStringLiteral(KOLVAR_TEST_DATA "/mail/") + name;
}

QByteArray samplePdf()
{
    // Every fixture attaches this same PDF, so each returned part is compared with it byte for
    // byte.
    return readFile(mailFixture(QStringLiteral("sample.pdf")));
}

mail::MailMessage readBytes(const QByteArray &bytes)
{
    // The reader takes a QIODevice, so bytes held in memory go through a read-only QBuffer instead
    // of a file.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return mail::readMailMessage(buffer);
}

// The attachment list as the import sees it: keeps a copy of each file it is given, after
// the attachments it held before; a read-only list takes nothing.
struct RecordingList {
    // path is where the import wrote the part and data its bytes. The bytes are read during the
    // callback because the import removes its files before it returns.
    struct Item {
        QString path;
        QString name;
        QByteArray data;
    };
    // The attachments held before the import; the count callback adds what arrived, e.g. 2 held
    // plus 1 PDF reports 3.
    int heldBefore = 0;
    // When set, additions are ignored, so the count stays at heldBefore.
    bool readOnly = false;
    QList<Item> items;

    mail::AttachmentSink sink()
    {
        // The first callback receives each written part's path, and the second reports the item
        // count. Both capture this, so the RecordingList must outlive every import that uses its
        // sink.
        return mail::AttachmentSink{
            [this](const QString &path) {
                if (readOnly)
                    return;
                QFile f(path);
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
                items.append(Item{path, QFileInfo(path).fileName(), f.readAll()});
            },
            [this] { return heldBefore + int(items.size()); }};
    }
};

// A new journal record in insert state, its fields already filled in by an earlier drop.
struct OpenRecord {
    OpenRecord()
    {
        f.createDatabase();
        dm = &f.create();
        // The record is filled in every field the import may touch, so each test can tell which
        // fields were replaced. The dialogs are cleared last, so only the import's own message
        // boxes are counted.
        dm->SetPodatelna(1);
        dm->QKolvar.Open();
        dm->QKolvar.Append();
        set("odosielatel", "pôvodný odosielateľ");
        set("poznamka", "pôvodná poznámka");
        set("znacka", "A1-05");
        set("c_vystav", "A-7");
        field("prilohy").setAsInteger(0);
        f.dialogs.clear();
    }

    db::Field &field(const char *name) { return dm->QKolvar.FieldByName(QLatin1String(name)); }
    void set(const char *name, const char *value) { field(name).setAsString(QString::fromUtf8(value)); }
    QString text(const char *name) { return field(name).AsString(); }

    DataModuleFixture f;
    TDMR *dm = nullptr;
};

void writeMessage(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text);
}

// Two parts carry the same sample PDF. The first is named ok.pdf and the second takes the given
// name, so a bad second name fails only after the first part was handed over.
QByteArray twoPdfMessage(const QByteArray &secondName)
{
    const QByteArray pdf = samplePdf().toBase64();
    return "From: a@b.example\nSubject: Dve prilohy\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\nContent-Type: application/pdf; name=\"ok.pdf\"\nContent-Transfer-Encoding: base64\n\n"
           + pdf + "\n--b\nContent-Type: application/pdf; name=\"" + secondName
           + "\"\nContent-Transfer-Encoding: base64\n\n" + pdf + "\n--b--\n";
}

}  // namespace

class TestMailImport : public QObject {
    Q_OBJECT

private slots:
    void base64Decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("full group") << QByteArray("TWFu") << QByteArray("Man");
        QTest::newRow("one padding") << QByteArray("TWE=") << QByteArray("Ma");
        QTest::newRow("two paddings") << QByteArray("TQ==") << QByteArray("M");
        QTest::newRow("binary") << QByteArray("AP+A/w==") << QByteArray("\x00\xff\x80\xff", 4);
        QTest::newRow("length not a multiple of 4") << QByteArray("TWFuTW") << QByteArray();
        QTest::newRow("a line end is not skipped") << QByteArray("TWFu\r\n") << QByteArray();
        QTest::newRow("outside the alphabet counts as 0") << QByteArray("TW.u") << QByteArray("M`.");
        QTest::newRow("padding inside counts as 0") << QByteArray("T=Fu") << QByteArray("L\x01n");
        QTest::newRow("padding before the last character") << QByteArray("TQ=A") << QByteArray("M\0", 2);
    }
    void base64Decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(util::Base64Decode(text), bytes);
        // Message bodies arrive line by line: any split gives the same bytes.
        util::Base64Decoder decoder;
        // Each split from 0 to the full length is fed and then finished on one decoder, so finish
        // must also leave the decoder fresh for the next round; the last pass feeds one byte at a
        // time.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            decoder.feed(text.first(cut));
            decoder.feed(text.sliced(cut));
            QCOMPARE(decoder.finish(), bytes);
        }
        for (char c : text)
            decoder.feed(QByteArrayView(&c, 1));
        QCOMPARE(decoder.finish(), bytes);
    }

    void decodeWords_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("plain text") << QByteArray("Dobrý deň") << QStringLiteral("Dobrý deň");
        QTest::newRow("B in UTF-8") << QByteArray("=?UTF-8?B?xb1pYWRvc8WlIG8gc3RhdmVibsOpIHBvdm9sZW5pZQ==?=")
                                    << QStringLiteral("Žiadosť o stavebné povolenie");
        QTest::newRow("Q: underscore and two-byte letter")
            << QByteArray("=?utf-8?q?Fakt=C3=BAra_za_slu=c5=beby?=") << QStringLiteral("Faktúra za služby");
        QTest::newRow("text around and between words kept")
            << QByteArray("Re: =?UTF-8?Q?a?= =?UTF-8?B?xb5pYWRvc8Wl?= koniec") << QStringLiteral("Re: a žiadosť koniec");
        QTest::newRow("windows-1250") << QByteArray("=?windows-1250?Q?=9Aa=9Aa?=") << QStringLiteral("šaša");
        QTest::newRow("ISO-8859-2 in B") << QByteArray("=?ISO-8859-2?B?SuFu?=") << QStringLiteral("Ján");
        QTest::newRow("unknown charset, UTF-8 bytes") << QByteArray("=?x-nezname?Q?=C3=BA?=") << QStringLiteral("ú");
        QTest::newRow("unknown charset, other bytes") << QByteArray("=?x-nezname?Q?=FA?=") << QStringLiteral("ú");
        QTest::newRow("malformed UTF-8 still valid text") << QByteArray("=?UTF-8?Q?a=FFb?=") << QStringLiteral("a\uFFFDb");
        QTest::newRow("B word of a bad length vanishes")
            << QByteArray("a=?UTF-8?B?QUJD?= b =?UTF-8?B?QUJ?=c") << QStringLiteral("aABC b c");
        QTest::newRow("missing ? stops") << QByteArray("abc =?UTF-8?Q") << QStringLiteral("abc ");
        QTest::newRow("B without ?= stops") << QByteArray("abc =?UTF-8?B?QUJD") << QStringLiteral("abc ");
        QTest::newRow("unterminated Q takes the rest but its last character")
            << QByteArray("x =?UTF-8?Q?abc") << QStringLiteral("x ab");
        QTest::newRow("other encoding letter copies its text")
            << QByteArray("=?UTF-8?X?abc?= d") << QStringLiteral("abc?= d");
    }
    void decodeWords()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, decoded);
        QCOMPARE(QString::fromUtf8(mail::DecodeWords(header)), decoded);
    }

    void splitAddress_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("quoted name") << QByteArray("\"Novák, Ján\" <jan@firma.example>") << QByteArray("Novák, Ján")
                                     << QByteArray("jan@firma.example");
        QTest::newRow("plain name") << QByteArray("Ján Novák <jan@firma.example>") << QByteArray("Ján Novák")
                                    << QByteArray("jan@firma.example");
        QTest::newRow("bare address") << QByteArray("jan@firma.example") << QByteArray("jan@firma.example")
                                      << QByteArray();
        QTest::newRow("address in brackets") << QByteArray("<jan@firma.example>") << QByteArray()
                                             << QByteArray("jan@firma.example");
        QTest::newRow("no opening bracket") << QByteArray("jan@firma.example>") << QByteArray()
                                            << QByteArray("jan@firma.example");
        QTest::newRow("last bracket counts") << QByteArray("a <b> <c@d>") << QByteArray("a <b>") << QByteArray("c@d");
        QTest::newRow("empty quotes") << QByteArray("\"\" <c@d>") << QByteArray() << QByteArray("c@d");
        QTest::newRow("lone quote") << QByteArray("\"") << QByteArray() << QByteArray();
    }
    void splitAddress()
    {
        QFETCH(QByteArray, from);
        // Both outputs start non-empty, so every row also checks that SplitAddress overwrites
        // them, with empty where nothing was found.
        QByteArray name = "stale", address = "stale";
        mail::SplitAddress(from, name, address);
        QTEST(name, "name");
        QTEST(address, "address");
    }

    void parseContentType_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("boundary");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("no parameters") << QByteArray("text/plain") << false << QByteArray() << QByteArray()
                                       << QByteArray() << QString();
        QTest::newRow("charset quoted, lower case")
            << QByteArray("Text/Plain; charset=\"utf-8\"") << true << QByteArray("text/plain") << QByteArray()
            << QByteArray("UTF-8") << QString();
        QTest::newRow("boundary") << QByteArray("multipart/mixed; boundary=\"=_b\"") << true
                                  << QByteArray("multipart/mixed") << QByteArray("--=_b") << QByteArray() << QString();
        QTest::newRow("boundary takes the rest")
            << QByteArray("multipart/mixed; boundary=\"b\"; charset=x") << true << QByteArray("multipart/mixed")
            << QByteArray("--\"b\"; charset=x") << QByteArray() << QString();
        QTest::newRow("only other parameters") << QByteArray("text/plain; format=flowed") << false << QByteArray()
                                               << QByteArray() << QByteArray() << QString();
        QTest::newRow("other parameter first") << QByteArray("text/plain; format=flowed; charset=iso-8859-2") << true
                                               << QByteArray("text/plain") << QByteArray() << QByteArray("ISO-8859-2")
                                               << QString();
        QTest::newRow("encoded name") << QByteArray("application/pdf; name=\"=?UTF-8?Q?fakt=C3=BAra.pdf?=\"") << true
                                      << QByteArray("application/pdf") << QByteArray() << QByteArray()
                                      << QStringLiteral("faktúra.pdf");
        QTest::newRow("blanks around =") << QByteArray("text/plain; charset = utf-8") << false << QByteArray()
                                         << QByteArray() << QByteArray() << QString();
        QTest::newRow("tab before a parameter") << QByteArray("text/plain;\tcharset=utf-8") << false << QByteArray()
                                                << QByteArray() << QByteArray() << QString();
        QTest::newRow("upper-case parameter name") << QByteArray("text/plain; CHARSET=utf-8") << false << QByteArray()
                                                   << QByteArray() << QByteArray() << QString();
    }
    void parseContentType()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        mail::TMimeContentType parsed;
        // The fields are checked even when the call fails, so a rejected value must leave all four
        // empty.
        QCOMPARE(mail::ParseContentType(value, parsed), accepted);
        QTEST(parsed.ContentType, "type");
        QTEST(parsed.Boundary, "boundary");
        QTEST(parsed.Charset, "charset");
        QTEST(QString::fromUtf8(parsed.FileName), "fileName");
    }

    void readMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("pdfs");
        QTest::newRow("mixed: quoted-printable text and base64 PDF")
            << "invoice_mixed.eml" << "Novák, Ján" << "Faktúra 2024015"
            << "Dobrý deň,\r\nv prílohe posielame faktúru číslo: 2024015.\r\n" << QStringList{"faktura 2024015.pdf"};
        QTest::newRow("text one level deeper, PDF after the inner closing delimiter")
            << "alternative_inside.eml" << "info@dodavatel.example" << "Potvrdenieobjednavky"
            << "Text v alternatíve\r\n" << QStringList{"scan.pdf"};
        QTest::newRow("related part skipped as a whole")
            << "related_skipped.eml" << "Mestský úrad" << "Pozvánka" << "Viditeľný text\r\n"
            << QStringList{"PRILOHA.PDF"};
        QTest::newRow("message that is text/plain") << "plain_message.eml" << "Jana" << "Re: faktúra" << ""
                                                    << QStringList();
        QTest::newRow("message that is multipart/alternative")
            << "alternative_message.eml" << "jana@example.sk" << "" << "" << QStringList();
        QTest::newRow("message that is one PDF, last line without line end")
            << "single_pdf.eml" << "skener@urad.example" << "Sken" << "" << QStringList{"sken č.1.pdf"};
        QTest::newRow("message that is one PDF without a decoded encoding")
            << "single_pdf_7bit.eml" << "skener@urad.example" << "Sken bez kodovania" << "" << QStringList();
        QTest::newRow("last text part counts; parts not read; octet-stream PDF by name")
            << "skipped_parts.eml" << "test@example.sk" << "Casti" << "posledný\r\n" << QStringList{"Scan.Pdf"};
        QTest::newRow("windows-1250 body, ISO-8859-2 sender")
            << "cp1250_body.eml" << "Jiří Dvořák" << "Objednávka" << "Ďakujeme, posielame faktúru číslo: 3321\r\n"
            << QStringList();
        QTest::newRow("alternative inside an alternative")
            << "nested_alternative.eml" << "test@example.sk" << "Vnorene" << "hlboko\r\n" << QStringList{"vnorene.pdf"};
    }
    void readMessage()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, pdfs);
        const mail::MailMessage m = mail::readMailMessageFile(mailFixture(file));
        // sender is optional, but every fixture in these rows has a From line.
        QVERIFY(m.sender.has_value());
        QTEST(*m.sender, "sender");
        QTEST(m.subject, "subject");
        QTEST(m.bodyText, "body");
        QStringList names;
        for (const mail::MailPdfPart &part : m.pdfParts) {
            names.append(part.fileName);
            QCOMPARE(part.data, samplePdf());
        }
        QCOMPARE(names, pdfs);
    }

    void quotedPrintableBody_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("body");
        QTest::newRow("soft line break joins") << QByteArray("Dobr=\ny de=C5=88") << QStringLiteral("Dobry deň\r\n");
        QTest::newRow("lower-case hexadecimal") << QByteArray("fakt=c3=bara") << QStringLiteral("faktúra\r\n");
        QTest::newRow("escape of a non-hex character still a byte") << QByteArray("a=4Gb") << QStringLiteral("a@b\r\n");
        QTest::newRow("escape at the end takes the line end") << QByteArray("x=4\ny") << QStringLiteral("x@\ny\r\n");
        QTest::newRow("CR LF line ends") << QByteArray("a\r\nb=\r\nc") << QStringLiteral("a\r\nbc\r\n");
    }
    void quotedPrintableBody()
    {
        QFETCH(QByteArray, lines);
        // One UTF-8 text part in a minimal multipart message, so only the quoted-printable
        // decoding varies.
        const mail::MailMessage m = readBytes(
            "Content-Type: multipart/mixed; boundary=b\n\n--b\n"
            "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: Quoted-Printable\n\n"
            + lines + "\n--b--\n");
        QTEST(m.bodyText, "body");
    }

    void importFillsRecord_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("znacka");
        QTest::addColumn<QString>("cVystav");
        QTest::addColumn<int>("heldBefore");  // attachments already in the list
        QTest::addColumn<bool>("readOnly");   // the list ignores additions
        QTest::addColumn<int>("prilohy");     // the list's item count after the PDFs
        QTest::newRow("invoice with its number and a PDF")
            << "invoice_mixed.eml" << "Novák, Ján" << "Faktúra 2024015" << "EF" << "2024015" << 0 << false << 1;
        QTest::newRow("PDF added to a list that holds two")
            << "invoice_mixed.eml" << "Novák, Ján" << "Faktúra 2024015" << "EF" << "2024015" << 2 << false << 3;
        QTest::newRow("read-only list holding three takes no PDF")
            << "invoice_mixed.eml" << "Novák, Ján" << "Faktúra 2024015" << "EF" << "2024015" << 3 << true << 3;
        QTest::newRow("invoice keyword, number only in a body that is not read")
            << "plain_message.eml" << "Jana" << "Re: faktúra" << "EF" << "A-7" << 0 << false << 0;
        QTest::newRow("no subject empties the note")
            << "alternative_message.eml" << "jana@example.sk" << "" << "A1-05" << "A-7" << 0 << false << 0;
        QTest::newRow("number from a converted body")
            << "cp1250_body.eml" << "Jiří Dvořák" << "Objednávka" << "A1-05" << "3321" << 0 << false << 0;
        QTest::newRow("no From keeps the sender")
            << "no_from.eml" << "pôvodný odosielateľ" << "Sken zo schránky" << "A1-05" << "A-7" << 0 << false << 0;
    }
    void importFillsRecord()
    {
        QFETCH(QString, file);
        QFETCH(QString, znacka);
        QFETCH(int, heldBefore);
        QFETCH(bool, readOnly);
        OpenRecord r;
        RecordingList list;
        list.heldBefore = heldBefore;
        list.readOnly = readOnly;
        // The callback counts the mark changes and records znacka at that moment, so it must run
        // after the field has been written.
        int markChanges = 0;
        QString markSeen;
        const bool ok = mail::ImportMessage(mailFixture(file), r.dm->QKolvar, list.sink(), [&] {
            ++markChanges;
            markSeen = r.text("znacka");
        });
        QVERIFY(ok);
        QVERIFY2(r.f.dialogs.calls().isEmpty(), qPrintable(r.f.dialogs.calls().value(0).describe()));
        QTEST(r.text("odosielatel"), "sender");
        QTEST(r.text("poznamka"), "note");
        QCOMPARE(r.text("znacka"), znacka);
        QTEST(r.text("c_vystav"), "cVystav");
        QTEST(int(r.field("prilohy").AsInteger()), "prilohy");
        // The invoice box follows only a mark the import set.
        QCOMPARE(markChanges, znacka == QLatin1String("EF") ? 1 : 0);
        if (markChanges)
            QCOMPARE(markSeen, QStringLiteral("EF"));
        // Each written part, and the folder that held it, must be gone once ImportMessage returns.
        for (const RecordingList::Item &item : list.items) {
            QCOMPARE(item.data, samplePdf());
            QVERIFY2(!QFileInfo::exists(item.path), qPrintable(item.path));
            QVERIFY2(!QFileInfo::exists(QFileInfo(item.path).path()), "the temporary folder is left behind");
        }
    }

    void dropTwiceAttachesTwice()
    {
        OpenRecord r;
        RecordingList list;
        const QString path = mailFixture(QStringLiteral("invoice_mixed.eml"));
        // The same file dropped twice adds its PDF again, and prilohy follows the list's count to
        // 2.
        QVERIFY(mail::ImportMessage(path, r.dm->QKolvar, list.sink()));
        QVERIFY(mail::ImportMessage(path, r.dm->QKolvar, list.sink()));
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items[1].name, QStringLiteral("faktura 2024015.pdf"));
        QCOMPARE(list.items[1].data, samplePdf());
        QCOMPARE(r.field("prilohy").AsInteger(), 2);
        QCOMPARE(r.text("poznamka"), QStringLiteral("Faktúra 2024015"));
    }

    void otherFilesIgnored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper-case extension") << "sprava.EML";
        QTest::newRow("another extension after it") << "sprava.eml.txt";
        QTest::newRow("no extension") << "eml";
        QTest::newRow("dot only in the folder") << "priecinok.eml/sprava";
    }
    void otherFilesIgnored()
    {
        QFETCH(QString, name);
        OpenRecord r;
        RecordingList list;
        // Even an existing file is not read.
        QDir(r.f.dir.path()).mkpath(QFileInfo(r.f.dir.filePath(name)).path());
        QFile::copy(mailFixture(QStringLiteral("invoice_mixed.eml")), r.f.dir.filePath(name));
        QVERIFY(mail::ImportMessage(r.f.dir.filePath(name), r.dm->QKolvar, list.sink()));
        QVERIFY(r.f.dialogs.calls().isEmpty());
        QVERIFY(list.items.isEmpty());
        QCOMPARE(r.text("odosielatel"), QStringLiteral("pôvodný odosielateľ"));
        QCOMPARE(r.text("poznamka"), QStringLiteral("pôvodná poznámka"));
    }

    void unreadableMessageChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("makeFolder");
        QTest::newRow("missing file") << "chyba.eml" << false;
        QTest::newRow("folder") << "priecinok.eml" << true;
    }
    void unreadableMessageChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, makeFolder);
        OpenRecord r;
        RecordingList list;
        const QString path = r.f.dir.filePath(name);
        if (makeFolder)
            QVERIFY(QDir().mkdir(path));
        QVERIFY(!mail::ImportMessage(path, r.dm->QKolvar, list.sink()));
        const auto calls = r.f.dialogs.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].icon, MsgIcon::Error);
        QVERIFY2(calls[0].text.contains(path), qPrintable(calls[0].text));
        QVERIFY(list.items.isEmpty());
        QCOMPARE(r.text("odosielatel"), QStringLiteral("pôvodný odosielateľ"));
        QCOMPARE(r.text("poznamka"), QStringLiteral("pôvodná poznámka"));
        QCOMPARE(r.text("znacka"), QStringLiteral("A1-05"));
        QCOMPARE(r.text("c_vystav"), QStringLiteral("A-7"));
    }

    // The first PDF stays attached; sender, note and recognised values are not written.
    void unwritablePartStopsImport_data()
    {
        QTest::addColumn<QByteArray>("secondName");
        QTest::newRow("name too long for the file system") << QByteArray(300, 'x') + ".pdf";
        QTest::newRow("control character") << QByteArray("=?UTF-8?Q?zl=01y.pdf?=");
    }
    void unwritablePartStopsImport()
    {
        QFETCH(QByteArray, secondName);
        OpenRecord r;
        RecordingList list;
        const QString path = r.f.dir.filePath(QStringLiteral("dve.eml"));
        writeMessage(path, twoPdfMessage(secondName));
        QVERIFY(!mail::ImportMessage(path, r.dm->QKolvar, list.sink()));
        QCOMPARE(r.f.dialogs.calls().size(), 1);
        QCOMPARE(r.f.dialogs.calls()[0].icon, MsgIcon::Error);
        QCOMPARE(list.items.size(), 1);
        QCOMPARE(list.items[0].name, QStringLiteral("ok.pdf"));
        QCOMPARE(r.field("prilohy").AsInteger(), 1);
        QCOMPARE(r.text("odosielatel"), QStringLiteral("pôvodný odosielateľ"));
        QCOMPARE(r.text("poznamka"), QStringLiteral("pôvodná poznámka"));
    }

    void safeAttachmentName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "faktúra.pdf" << "faktúra.pdf";
        QTest::newRow("up and out") << "../../etc/evil.pdf" << "evil.pdf";
        QTest::newRow("Windows path") << "C:\\Users\\jan\\dopis.pdf" << "dopis.pdf";
        QTest::newRow("mixed separators") << "a\\b/c\\d.pdf" << "d.pdf";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("folder only") << "priecinok/" << "";
        QTest::newRow("parent") << "a/.." << "";
        QTest::newRow("current") << "." << "";
        QTest::newRow("control character") << "a\x01.pdf" << "";
    }
    void safeAttachmentName()
    {
        QFETCH(QString, fileName);
        QTEST(mail::safeAttachmentName(fileName), "safe");
    }

    // A PDF's name is the sender's: it may climb out of the temporary folder or meet a link
    // someone planted there.
    void partsWrittenPrivately()
    {
        // TMPDIR points at a fresh folder that holds a link named evil.pdf to a file elsewhere, so
        // a part written through the link would change that file. The scope guard restores TMPDIR
        // even when a check returns early.
        OpenRecord r;
        QTemporaryDir tmp;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("cielovy.txt"));
        writeMessage(target, "povodny obsah");
        QVERIFY(QFile::link(target, tmp.filePath(QStringLiteral("evil.pdf"))));
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });

        const QByteArray pdf = samplePdf().toBase64();
        const QString path = elsewhere.filePath(QStringLiteral("zle.eml"));
        writeMessage(path, "From: a@b.example\nSubject: x\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                           "--b\nContent-Type: application/pdf; name=\"../../evil.pdf\"\n"
                           "Content-Transfer-Encoding: base64\n\n" + pdf + "\n"
                           "--b\nContent-Type: application/pdf; name=\"C:\\Users\\jan\\dopis.pdf\"\n"
                           "Content-Transfer-Encoding: base64\n\n" + pdf + "\n--b--\n");
        RecordingList list;
        QVERIFY(mail::ImportMessage(path, r.dm->QKolvar, list.sink()));
        QCOMPARE(list.items.size(), 2);
        // Both names are cut to their last component, and every part lands in a folder below tmp
        // instead of going through the link.
        QCOMPARE(list.items[0].name, QStringLiteral("evil.pdf"));
        QCOMPARE(list.items[1].name, QStringLiteral("dopis.pdf"));
        for (const RecordingList::Item &item : list.items) {
            QCOMPARE(item.data, samplePdf());
            const QString folder = QFileInfo(item.path).absolutePath();
            QVERIFY2(folder.startsWith(tmp.path() + QLatin1Char('/')), qPrintable(folder));
        }
        // The link's target keeps its text. Afterwards tmp holds only the planted link;
        // QDir::System lists it even when it dangles.
        QCOMPARE(readFile(target), QByteArray("povodny obsah"));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{QStringLiteral("evil.pdf")});
    }

    // Truncated, mutated and made-up messages: the reader must come back every time.
    void survivesDamagedMessages()
    {
        // Every fixture message seeds the damage, and at least ten are required, so an empty or
        // wrong folder cannot pass silently.
        QList<QByteArray> seeds;
        for (const QString &name : QDir(mailFixture(QString())).entryList({QStringLiteral("*.eml")}, QDir::Files))
            seeds.append(readFile(mailFixture(name)));
        QVERIFY(seeds.size() >= 10);

        // A fixed seed gives the same messages on every run, so a failure repeats.
        QRandomGenerator rng(20240611);
        // Fragments the reader reacts to: boundary lines for b and other names, encoded-word
        // marks, folded header starts, bare CRs, blank lines, soft breaks, quotes, separators,
        // brackets, and header lines that change a part's type or encoding.
        const QList<QByteArray> pieces = {
            "\n--b\n", "\n--b--\n", "\n--=_outer\n", "\n--inner-b--\n", "=?", "?=", "=?UTF-8?Q?", "=?UTF-8?B?",
            "\n\t", "\n ", "\r", "\n\n", "=", "=\n", "\"", ";", "<", ">",
            "\nContent-Type: multipart/alternative; boundary=b\n",
            "\nContent-Type: multipart/related; boundary=\"b\"\n",
            "\nContent-Type: application/pdf; name=x.pdf\n",
            "\nContent-Type: text/plain; charset=windows-1250\n",
            "\nContent-Transfer-Encoding: base64\n", "\nContent-Transfer-Encoding: quoted-printable\n",
        };
        // Only PDF parts come back, whatever the damage.
        auto check = [](const QByteArray &bytes) {
            // Any part returned as a PDF must carry a .pdf name in any case; anything else fails
            // the check.
            const mail::MailMessage m = readBytes(bytes);
            for (const mail::MailPdfPart &part : m.pdfParts)
                if (!part.fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                    return false;
            return true;
        };

        // Prefixes of each seed, stepped by one plus a sixtieth of its size, e.g. a 600-byte seed
        // is cut at 0, 11, 22 and so on.
        for (const QByteArray &seed : seeds)
            for (qsizetype cut = 0; cut <= seed.size(); cut += 1 + seed.size() / 60)
                QVERIFY2(check(seed.left(cut)), seed.left(cut).constData());

        // Each round applies 1 to 8 edits to a copy of a random seed. An edit overwrites one byte,
        // deletes up to 39 bytes, inserts a piece, or inserts up to 199 bytes copied from
        // elsewhere in the message.
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = seeds[rng.bounded(int(seeds.size()))];
            const int edits = 1 + rng.bounded(8);
            for (int e = 0; e < edits; ++e) {
                const qsizetype at = rng.bounded(int(bytes.size()) + 1);
                switch (rng.bounded(4)) {
                case 0:
                    // at may equal the size, which is a place to insert but not a byte to
                    // overwrite.
                    if (at < bytes.size())
                        bytes[at] = char(rng.bounded(256));
                    break;
                case 1:
                    bytes.remove(at, rng.bounded(40));
                    break;
                case 2:
                    bytes.insert(at, pieces[rng.bounded(int(pieces.size()))]);
                    break;
                default:
                    bytes.insert(at, bytes.mid(rng.bounded(int(bytes.size()) + 1), rng.bounded(200)));
                    break;
                }
            }
            QVERIFY2(check(bytes), bytes.constData());
        }

        // Messages made only of the pieces the reader reacts to.
        for (int round = 0; round < 400; ++round) {
            // Each made-up message opens with a multipart header on boundary b, so the boundary
            // pieces take effect; up to 59 pieces follow.
            QByteArray bytes = "Content-Type: multipart/mixed; boundary=b\n";
            const int count = rng.bounded(60);
            for (int i = 0; i < count; ++i)
                bytes += pieces[rng.bounded(int(pieces.size()))];
            QVERIFY2(check(bytes), bytes.constData());
        }
    }
};

KOLVAR_TEST_MAIN(TestMailImport)
#include "tst_mailimport.moc"
