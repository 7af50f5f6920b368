/*
 * Tests scanning to a JPEG file, the preview form, the naming of scan files and how the preview
 * fits a picture into its widget. The scanner is replaced through platform::ScannerScope and the
 * dialogs through DialogServiceScope. The replacement scanner either records the real SANE
 * device's page, reports success with an empty page, or serves queued pages. Dialog answers are
 * queued before ScanToFile runs, and KOLVAR_VERIFY_SCRIPT checks the dialog script afterwards. The
 * setup points SANE at its test back-end before any scanner is used, and init clears both service
 * instances so nothing installed by an earlier test carries over.
 */
#include "TestMain.h"
#include "detail/KolvarScan.h"
#include "platform/Scanner.h"
#include "widgets/DialogService.h"
#include "widgets/ScriptedDialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace widgets;
using Kind = ScriptedDialogService::CallKind;

namespace {

// Passes every call to the platform's scanner and keeps the page it delivered.
class RecordingScanner : public platform::Scanner {
public:
    // Keeps a reference to the wrapped scanner, which must outlive this object.
    explicit RecordingScanner(platform::Scanner &real) : m_real(real) {}
    int isAvailable() override { return m_real.isAvailable(); }
    int selectImageSource(const SourceChooser &choose) override { return m_real.selectImageSource(choose); }
    int acquire(QImage &page) override
    {
        const int result = m_real.acquire(page);
        // Copied whatever acquire returned, so after a failed scan this holds what the real
        // scanner left in page.
        lastPage = page;
        return result;
    }
    QString lastError() const override { return m_real.lastError(); }

    // Null until the first acquire.
    QImage lastPage;

private:
    platform::Scanner &m_real;
};

// A scanner that reports success without handing over a picture.
class EmptyPageScanner : public platform::Scanner {
public:
    // Reports a source as chosen without calling the chooser, so no source-choice dialog appears
    // and no answer for one is queued.
    int isAvailable() override { return 1; }
    int selectImageSource(const SourceChooser &) override { return 1; }
    int acquire(QImage &page) override
    {
        // A success result with a null image drives ScanToFile into its "no picture" error.
        page = QImage();
        return 1;
    }
};

// Hands over the queued pages one per scan.
class PageQueueScanner : public platform::Scanner {
public:
    int isAvailable() override { return 1; }
    int selectImageSource(const SourceChooser &) override { return 1; }
    int acquire(QImage &page) override
    {
        // An empty queue makes the scan fail with 0.
        if (pages.isEmpty())
            return 0;
        // The first scan gets the first queued page, the second scan the second.
        page = pages.takeFirst();
        return 1;
    }
    QList<QImage> pages;
};

// Answers the preview by clicking one of its buttons, after checking what it shows.
ScriptedDialogService::ModalFiller clickInPreview(const char *button, QImage *shown = nullptr)
{
    return [button, shown](QDialog *dialog) {
        auto *form = qobject_cast<TScanForm *>(dialog);
        // Any modal other than the scan form is answered as rejected rather than clicked in.
        if (!form)
            return int(QDialog::Rejected);
        if (shown)
            *shown = form->Image->picture();
        // The button is looked up by its object name, such as btnOk or btnCancel.
        form->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        return int(QDialog::Accepted);
    };
}

// Mean difference of two grayscale pictures of the same size, 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both are brought to one byte per pixel; the loops use a's width and height, so b must be at
    // least that large.
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 sum = 0;
    for (int y = 0; y < ga.height(); ++y) {
        const uchar *la = ga.constScanLine(y);
        const uchar *lb = gb.constScanLine(y);
        for (int x = 0; x < ga.width(); ++x)
            sum += qAbs(int(la[x]) - int(lb[x]));
    }
    // Divides by the pixel count, for example 79 x 118 = 9322 for the scanned test page.
    return double(sum) / (qint64(ga.width()) * ga.height());
}

}  // namespace

class TestScan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sanePageBecomesJpegOfItsSize();
    void secondScanReusesPreviewWithNewPage();
    void backingOutWritesNothing_data();
    void backingOutWritesNothing();
    void failuresShowAnErrorAndWriteNothing_data();
    void failuresShowAnErrorAndWriteNothing();
    void scanFilePathStaysInItsFolder_data();
    void scanFilePathStaysInItsFolder();
    void previewScalesDownButNeverUp_data();
    void previewScalesDownButNeverUp();
    void previewFollowsWindowSize();

private:
    // Shared by all tests as the folder for written scans and removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestScan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // SANE's own test back-end, two small devices; read once when SANE starts.
    qputenv("SANE_CONFIG_DIR", QByteArray(KOLVAR_TEST_DATA "/sane"));
    QVERIFY2(ScannerAvailable(),
             "SANE's test device is not available: libsane1 (with its test back-end) must be installed, "
             "see scripts/install-deps.sh");
}

void TestScan::init()
{
    DialogService::setInstance(nullptr);
    platform::Scanner::setInstance(nullptr);
}

void TestScan::sanePageBecomesJpegOfItsSize()
{
    // Wraps the real SANE scanner so the delivered page can be compared with the preview and with
    // the written file.
    RecordingScanner scanner(platform::Scanner::instance());
    platform::ScannerScope scannerScope(&scanner);
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    const QString path = m_dir.filePath(QStringLiteral("scan_123.jpg"));
    // An older scan of the same name is replaced.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Leaves a file that is not a picture; the reader's jpeg format check below shows it was
        // overwritten.
        old.write("not a picture");
    }

    // Index 1 picks the second device, checked below to be test:1.
    dialogs.queueItem(1);
    QImage shown;
    dialogs.queueModal(clickInPreview("btnOk", &shown));
    QVERIFY(ScanToFile(path));
    KOLVAR_VERIFY_SCRIPT(dialogs);

    // The choice offered both devices of the test back-end.
    const QList<ScriptedDialogService::Call> choices = dialogs.calls(Kind::Item);
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices[0].items.size(), 2);
    // On failure, the offered items are printed joined by '|'.
    QVERIFY2(choices[0].items[1].contains(QStringLiteral("test:1")), qPrintable(choices[0].items.join(u'|')));
    const QList<ScriptedDialogService::Call> modals = dialogs.calls(Kind::Modal);
    QCOMPARE(modals.size(), 1);
    QCOMPARE(modals[0].title, QStringLiteral("Skenovanie"));

    // 40 x 60 mm at 50 dpi, grayscale, shown unchanged in the preview.
    const QImage page = scanner.lastPage;
    QVERIFY(!page.isNull());
    // 40 mm at 50 dpi is 40 / 25.4 * 50 ≈ 78.7 pixels and 60 mm ≈ 118.1, so one pixel of slack
    // allows for rounding.
    QVERIFY2(qAbs(page.width() - 79) <= 1 && qAbs(page.height() - 118) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    QVERIFY(page.isGrayscale());
    QCOMPARE(shown, page);

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), page.size());
    QVERIFY(written.isGrayscale());
    // The grid survives the compression: lossy, but close to the page.
    const double difference = meanDifference(written, page);
    QVERIFY2(difference < 8.0, qPrintable(QString::number(difference)));
    // Keeps the threshold meaningful: the page must differ from a freshly made image of its size
    // by more than the written file may differ from the page.
    QVERIFY(meanDifference(page, QImage(page.size(), QImage::Format_Grayscale8)) > 8.0);
}

void TestScan::secondScanReusesPreviewWithNewPage()
{
    PageQueueScanner scanner;
    for (const int shade : {40, 220}) {
        // Widths are 30 + 40/10 = 34 and 30 + 220/10 = 52, so each written file's size shows which
        // page it received.
        QImage page(QSize(30 + shade / 10, 50), QImage::Format_Grayscale8);
        page.fill(shade);
        scanner.pages << page;
    }
    // A copy is kept because each acquire takes its page out of the queue.
    const QList<QImage> pages = scanner.pages;
    platform::ScannerScope scannerScope(&scanner);
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);

    QImage shown[2];
    TScanForm *forms[2] = {};
    for (int i = 0; i < 2; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("scan_twice_%1.jpg").arg(i));
        dialogs.queueModal(clickInPreview("btnOk", &shown[i]));
        QVERIFY(ScanToFile(path));
        forms[i] = ScanForm();
        QCOMPARE(QImageReader(path).size(), pages[i].size());
    }
    KOLVAR_VERIFY_SCRIPT(dialogs);
    QVERIFY(forms[0]);
    // The second scan shows its page in the same form object instead of a new one.
    QCOMPARE(forms[1], forms[0]);
    QCOMPARE(shown[0], pages[0]);
    QCOMPARE(shown[1], pages[1]);
}

void TestScan::backingOutWritesNothing_data()
{
    QTest::addColumn<bool>("cancelChoice");
    QTest::newRow("source choice cancelled") << true;
    QTest::newRow("Storno in the preview") << false;
}

void TestScan::backingOutWritesNothing()
{
    QFETCH(bool, cancelChoice);
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    const QString path = m_dir.filePath(QStringLiteral("scan_backout.jpg"));
    // Removed first so the existence check below shows that this run wrote nothing.
    QFile::remove(path);

    QImage shown;
    if (cancelChoice) {
        // No preview answer is queued, since the scan stops at the source choice.
        dialogs.queueItemCancel();
    } else {
        dialogs.queueItem(0);
        dialogs.queueModal(clickInPreview("btnCancel", &shown));
    }
    QVERIFY(!ScanToFile(path));
    KOLVAR_VERIFY_SCRIPT(dialogs);
    QVERIFY(!QFileInfo::exists(path));
    // Backing out is not an error.
    QVERIFY(dialogs.calls(Kind::Message).isEmpty());
    if (!cancelChoice) {
        QVERIFY(!shown.isNull());
        // After Storno the reused form still holds the page it showed.
        QCOMPARE(ScanForm()->Image->picture(), shown);
    }
}

void TestScan::failuresShowAnErrorAndWriteNothing_data()
{
    QTest::addColumn<bool>("emptyPage");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");
    QTest::newRow("scanner gave no picture") << true << QStringLiteral("scan_1.jpg")
                                             << QStringLiteral("Skener neodovzdal žiadny obrázok.");
    QTest::newRow("folder does not exist") << false << QStringLiteral("missing/scan_1.jpg")
                                           << QStringLiteral("Naskenovanú stranu sa nepodarilo uložiť");
}

void TestScan::failuresShowAnErrorAndWriteNothing()
{
    QFETCH(bool, emptyPage);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    EmptyPageScanner empty;
    // The "folder does not exist" row uses the real SANE scanner so the page is scanned and only
    // saving fails.
    platform::ScannerScope scannerScope(emptyPage ? &empty : &platform::Scanner::instance());
    ScriptedDialogService dialogs;
    DialogServiceScope scope(&dialogs);
    // A private folder, so the final listing sees only what this test left behind.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);

    if (!emptyPage) {
        dialogs.queueItem(0);
        dialogs.queueModal(clickInPreview("btnOk"));
    }
    // Both rows end in one error message, answered with Ok.
    dialogs.queueMessage(MsgResult::Ok);
    QVERIFY(!ScanToFile(path));
    KOLVAR_VERIFY_SCRIPT(dialogs);
    const QList<ScriptedDialogService::Call> messages = dialogs.calls(Kind::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, MsgIcon::Error);
    // Only the start is compared; the message may carry more detail after it.
    QVERIFY2(messages[0].text.startsWith(error), qPrintable(messages[0].text));
    QVERIFY(!QFileInfo::exists(path));
    // Neither a partial file nor the missing sub-folder may be left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestScan::scanFilePathStaysInItsFolder_data()
{
    QTest::addColumn<QString>("idPosty");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("number") << QStringLiteral("123") << QStringLiteral("scan_123.jpg");
    QTest::newRow("empty") << QString() << QStringLiteral("scan_.jpg");
    QTest::newRow("slash in the number") << QStringLiteral("12/2026") << QStringLiteral("scan_12_2026.jpg");
    QTest::newRow("letters with accents") << QStringLiteral("Ú-5č") << QStringLiteral("scan_Ú-5č.jpg");
    // Slashes become '_' while the dots stay, so ".." ends up as part of the name and not as a
    // folder.
    QTest::newRow("parent folder") << QStringLiteral("../x") << QStringLiteral("scan_.._x.jpg");
    QTest::newRow("sub-folder") << QStringLiteral("a/b") << QStringLiteral("scan_a_b.jpg");
    // Both ':' and '\\' are replaced, giving two underscores.
    QTest::newRow("drive and backslash") << QStringLiteral("C:\\x") << QStringLiteral("scan_C__x.jpg");
    QTest::newRow("absolute path") << QStringLiteral("/etc/passwd") << QStringLiteral("scan__etc_passwd.jpg");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << QStringLiteral("scan_a_b_c.jpg");
}

void TestScan::scanFilePathStaysInItsFolder()
{
    QFETCH(QString, idPosty);
    QFETCH(QString, fileName);
    const QString path = ScanFilePath(m_dir.path(), idPosty);
    const QFileInfo info(path);
    QCOMPARE(info.fileName(), fileName);
    // The file must sit directly in the given folder, whatever the number contains.
    QCOMPARE(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(m_dir.path()));
    // The returned path is already in clean form, with no "." parts or doubled separators.
    QCOMPARE(QDir::cleanPath(path), path);
}

void TestScan::previewScalesDownButNeverUp_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("drawn");
    // Not enlarged, only centred: left (200 - 50) / 2 = 75, top (100 - 20) / 2 = 40.
    QTest::newRow("smaller: centred, not enlarged") << QSize(50, 20) << QSize(200, 100) << QRect(75, 40, 50, 20);
    // Scaled by 200 / 400 = 0.5 to 200 x 50, then centred vertically at (200 - 50) / 2 = 75.
    QTest::newRow("too wide: fits the width") << QSize(400, 100) << QSize(200, 200) << QRect(0, 75, 200, 50);
    // Scaled by 200 / 400 = 0.5 to 50 x 200, then centred horizontally at (200 - 50) / 2 = 75.
    QTest::newRow("too tall: fits the height") << QSize(100, 400) << QSize(200, 200) << QRect(75, 0, 50, 200);
    QTest::newRow("exactly the size") << QSize(200, 100) << QSize(200, 100) << QRect(0, 0, 200, 100);
}

void TestScan::previewScalesDownButNeverUp()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, widget);
    QFETCH(QRect, drawn);
    ScanPicture view;
    QImage image(picture, QImage::Format_Grayscale8);
    image.fill(0);
    view.setPicture(image);
    view.resize(widget);
    QCOMPARE(view.pictureRect(), drawn);
}

void TestScan::previewFollowsWindowSize()
{
    TScanForm form;
    // Much larger than either window size, so the preview always scales down and its growth with
    // the window is visible.
    QImage image(QSize(2000, 3000), QImage::Format_Grayscale8);
    image.fill(0);
    form.Image->setPicture(image);
    form.resize(400, 500);
    form.show();
    // The widget sizes are only meaningful once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize small = form.Image->size();
    form.resize(800, 1000);
    // Polled, because the resize reaches the layout through events.
    QTRY_VERIFY(form.Image->width() > small.width() && form.Image->height() > small.height());
    QVERIFY(QRect(QPoint(), form.Image->size()).contains(form.Image->pictureRect()));
    // OK is the default button, so Enter accepts the scan.
    QVERIFY(form.btnOk->isDefault());
}

KOLVAR_TEST_MAIN(TestScan)
#include "tst_scan.moc"
