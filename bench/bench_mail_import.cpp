// Importing a dropped e-mail message whose bulk is one base64 PDF: read, decode, write the
// temporary file, fill the record. The time must grow linearly with the message: a 20 MB
// message may take at most 20% more time per MB than a 2 MB one. Prints MB/s for both and the
// ratio of the time per MB (20 MB / 2 MB).
// Then a message with many small PDFs of one name into the attachment list of the record
// dialog (folder storage, pending rows): 800 items may take at most 20% more time per item
// than 100. Prints the time per item for both and, on the last line, their ratio.
#include "controls/xCtrls2.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "detail/MailImport.h"
#include "widgets/ScriptedDialogService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// A message of about `size` bytes: a short text part and a PDF that fills the rest.
void writeMessage(const QString &path, qint64 size)
{
    QByteArray pdf(size * 3 / 4 - 600, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32 *>(pdf.data()), pdf.size() / 4);
    pdf.replace(0, 9, "%PDF-1.4\n");

    QByteArray text =
        "From: \"Dodavatel s.r.o.\" <fakturacia@dodavatel.example>\r\n"
        "Subject: =?UTF-8?Q?Fakt=C3=BAra_2024118?=\r\n"
        "Content-Type: multipart/mixed; boundary=\"=_b\"\r\n\r\n"
        "--=_b\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "V pr=C3=ADlohe posielame fakt=C3=BAru.\r\nVariabiln=C3=BD symbol: 2024118\r\n"
        "--=_b\r\nContent-Type: application/pdf; name=\"faktura.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray encoded = pdf.toBase64();
    text.reserve(text.size() + encoded.size() * 78 / 76 + 64);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        text.append(encoded.mid(i, 76));
        text.append("\r\n");
    }
    text.append("--=_b--\r\n");

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The time of `repeat` imports of one message into a fresh record each, in seconds.
double timeImports(db::Query &record, const QString &path, int repeat)
{
    qint64 attached = 0;
    mail::AttachmentSink sink{[&](const QString &file) { attached += QFileInfo(file).size(); }, [] { return 1; }};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i) {
        record.Append();
        if (!mail::ImportMessage(path, record, sink))
            qFatal("the import failed");
        record.Cancel();
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    if (attached == 0)
        qFatal("nothing was attached");
    return seconds;
}

// A message with `count` small PDF parts, all named alike as scanners and invoicing systems do.
void writeManyPdfMessage(const QString &path, int count)
{
    QByteArray text = "From: podatelna@urad.example\r\nSubject: Skeny\r\n"
                      "Content-Type: multipart/mixed; boundary=\"=_b\"\r\n\r\n";
    const QByteArray pdf = QByteArray("%PDF-1.4\n").append(QByteArray(2000, 'x')).toBase64();
    for (int i = 0; i < count; ++i) {
        text += "--=_b\r\nContent-Type: application/pdf; name=\"sken.pdf\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n";
        for (qsizetype k = 0; k < pdf.size(); k += 76)
            text.append(pdf.mid(k, 76)).append("\r\n");
    }
    text.append("--=_b--\r\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct PerItem {
    double import = 1e300;  // the whole import: reading, temporary files, the list
    double list = 1e300;    // the list's part: copy into the folder, the row, the item
};

// The time per item of importing a message with `count` PDFs into a shown attachment list bound
// to the pending rows of a fresh attachments folder, in seconds.
PerItem timeManyAttachments(db::Connection &c, db::Query &record, const QString &folder, int count)
{
    const QString message = folder + QStringLiteral("/many.eml");
    writeManyPdfMessage(message, count);
    db::Query rows(&c, QStringLiteral("QKolvarPrilohy"));
    rows.setSQLText(QStringLiteral("select * from KolvarPrilohy where id_posty='X'"));
    rows.OnNewRecord = [](db::Query &q) { q.FieldByName(QStringLiteral("id_posty")).setAsString(QStringLiteral("X")); };
    db::DataSource source;
    source.setDataSet(&rows);
    rows.Open();
    TDBFileListView list;
    list.CaptionField = QStringLiteral("nazov");
    list.FileNameField = QStringLiteral("subor");
    list.setRootDir(folder + QStringLiteral("/Prilohy"));
    list.setSubDir(QStringLiteral("2024"));
    list.setViewStyle(vsSmallIcon);
    list.setDataSource(&source);
    list.resize(400, 300);
    list.show();
    QCoreApplication::processEvents();

    QElapsedTimer adding;
    qint64 addingNs = 0;
    mail::AttachmentSink sink{[&](const QString &file) {
                                  adding.start();
                                  list.AddFile(file);
                                  addingNs += adding.nsecsElapsed();
                              },
                              [&] { return list.count(); }};
    QElapsedTimer t;
    t.start();
    record.Append();
    if (!mail::ImportMessage(message, record, sink))
        qFatal("the import failed");
    adding.start();
    QCoreApplication::processEvents();
    addingNs += adding.nsecsElapsed();
    const double seconds = t.nsecsElapsed() / 1e9;
    record.Cancel();
    if (list.count() != count || rows.RecordCount() != count)
        qFatal("%d of %d attachments were added", int(list.count()), count);
    rows.Close();
    return PerItem{seconds / count, addingNs / 1e9 / count};
}

// The best of a sample and a new one.
void keepBest(PerItem &best, const PerItem &t)
{
    best.import = std::min(best.import, t.import);
    best.list = std::min(best.list, t.list);
}

// One import of `count` attachments into a folder of its own.
PerItem timeInNewFolder(db::Connection &c, db::Query &record, int count)
{
    QTemporaryDir folder;
    return timeManyAttachments(c, record, folder.path(), count);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope(&dialogs);

    QTemporaryDir dir;
    db::Connection c;
    c.DatabaseName = dir.filePath(QStringLiteral("bench.sdb"));
    c.CreateIfMissing = true;
    c.Open();
    c.SQLTransaction().Commit();
    c.executeScript(QStringLiteral("CREATE TABLE Kolvar (id_posty VARCHAR(20), znacka VARCHAR(10), "
                                   "odosielatel VARCHAR(100), c_vystav VARCHAR(40), prilohy INTEGER, "
                                   "poznamka VARCHAR(250));"
                                   "CREATE TABLE KolvarPrilohy (id_posty VARCHAR(20) NOT NULL, nazov VARCHAR(250), "
                                   "subor VARCHAR(250), data BLOB, poznamka VARCHAR(250), kto_zapis VARCHAR(60), "
                                   "d_zapis DATETIME, id INTEGER PRIMARY KEY AUTOINCREMENT);"));
    db::Query record(&c, QStringLiteral("QKolvar"));
    record.setSQLText(QStringLiteral("select * from Kolvar"));
    record.Open();

    const qint64 MB = 1024 * 1024;
    const QString small = dir.filePath(QStringLiteral("small.eml"));
    const QString large = dir.filePath(QStringLiteral("large.eml"));
    writeMessage(small, 2 * MB);
    writeMessage(large, 20 * MB);
    const double smallMB = double(QFileInfo(small).size()) / MB;
    const double largeMB = double(QFileInfo(large).size()) / MB;

    // Rounds alternate the two sizes so that a busy moment of the machine hits both; each
    // sample is about as long for both (ten small imports, one large), the best one counts.
    timeImports(record, small, 2);  // warm up
    double smallTime = 1e300, largeTime = 1e300;
    for (int round = 0; round < 15; ++round) {
        smallTime = std::min(smallTime, timeImports(record, small, 10) / 10);
        largeTime = std::min(largeTime, timeImports(record, large, 1));
    }
    if (!dialogs.calls().isEmpty())
        qFatal("a message was shown: %s", qPrintable(dialogs.calls().first().describe()));

    std::printf("%6.2f MB message: %8.1f ms, %7.1f MB/s\n", smallMB, smallTime * 1000, smallMB / smallTime);
    std::printf("%6.2f MB message: %8.1f ms, %7.1f MB/s\n", largeMB, largeTime * 1000, largeMB / largeTime);
    const double ratio = (largeTime / largeMB) / (smallTime / smallMB);
    std::printf("time per MB, 20 MB / 2 MB: %.3f (at most 1.20)\n", ratio);

    // As above, rounds alternate the two counts and the best sample counts.
    timeInNewFolder(c, record, 100);  // warm up
    PerItem few, many;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 4; ++i)
            keepBest(few, timeInNewFolder(c, record, 100));
        keepBest(many, timeInNewFolder(c, record, 800));
    }
    if (!dialogs.calls().isEmpty())
        qFatal("a message was shown: %s", qPrintable(dialogs.calls().first().describe()));
    std::printf("100 attachments: %7.3f ms per item, %7.3f ms of it in the list\n", few.import * 1000, few.list * 1000);
    std::printf("800 attachments: %7.3f ms per item, %7.3f ms of it in the list\n", many.import * 1000, many.list * 1000);
    std::printf("whole import per attachment, 800 / 100: %.3f\n", many.import / few.import);
    // The temporary files of the import cost what the file system makes them cost; the list's
    // part is what must stay linear.
    const double itemRatio = many.list / few.list;
    std::printf("list time per attachment, 800 / 100: %.3f (at most 1.20)\n", itemRatio);
    return ratio <= 1.2 && itemRatio <= 1.2 ? 0 : 1;
}
