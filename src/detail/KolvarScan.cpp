/*
 * Scans one page, lets the user confirm it in a preview and writes it as a JPEG; also builds the
 * path a record's scan is written to. ScanPicture draws the page, and TScanForm shows it with its
 * buttons. One TScanForm is created on first use by scanForm() and deleted by a post routine when
 * the application ends. ScanToFile checks the scanner, asks for a source, acquires the page, shows
 * the preview and only then writes the file.
 */
#include "detail/KolvarScan.h"
#include "ui_KolvarScan.h"

#include "platform/Scanner.h"
#include "widgets/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>

ScanPicture::ScanPicture(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScanPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QRect ScanPicture::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    QSize size = m_picture.size();
    // Only a picture larger than the widget in either direction is scaled down, keeping its
    // proportions: 2000x1000 in a 500x500 widget becomes 500x250, placed at y = 125.
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ScanPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_picture);
}

TScanForm::TScanForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TScanForm>())
{
    ui->setupUi(this);
    Image = ui->Image;
    btnOk = ui->btnOk;
    btnCancel = ui->btnCancel;
}

TScanForm::~TScanForm() = default;

namespace {

// The QPointer turns null if the form is deleted elsewhere, so scanForm() then creates a new one.
QPointer<TScanForm> g_scanForm;

void deleteScanForm()
{
    delete g_scanForm.data();
}

TScanForm &scanForm()
{
    if (!g_scanForm) {
        g_scanForm = new TScanForm;
        // Widgets must go before the application object does.
        qAddPostRoutine(deleteScanForm);
    }
    return *g_scanForm;
}

int chooseSource(const QStringList &sources)
{
    // A declined query gives -1 instead of a source index.
    int index = 0;
    if (!widgets::DialogService::instance().itemQuery(QStringLiteral("Skener"), QStringLiteral("Vyberte skener:"),
                                                      sources, index))
        return -1;
    return index;
}

}  // namespace

TScanForm *ScanForm()
{
    // Never creates the form, so this stays nullptr until a scan reaches the preview.
    return g_scanForm.data();
}

bool ScannerAvailable()
{
    // The scanner reports success as 1; any other value counts as no scanner.
    return platform::Scanner::instance().isAvailable() == 1;
}

bool ScanToFile(const QString &path)
{
    platform::Scanner &scanner = platform::Scanner::instance();
    if (scanner.isAvailable() != 1)
        return false;
    // A cancelled choice or scan ends quietly; a scanner that failed says why.
    if (scanner.selectImageSource(chooseSource) != 1) {
        if (!scanner.lastError().isEmpty())
            widgets::showError(scanner.lastError());
        return false;
    }
    QImage page;
    if (scanner.acquire(page) != 1) {
        if (!scanner.lastError().isEmpty())
            widgets::showError(scanner.lastError());
        return false;
    }

    TScanForm &form = scanForm();
    // The picture is set before the null check, so an empty scan also clears the previous page
    // from the preview.
    form.Image->setPicture(page);
    if (page.isNull()) {
        widgets::showError(QStringLiteral("Skener neodovzdal žiadny obrázok."));
        return false;
    }
    if (widgets::DialogService::instance().runModal(&form) != QDialog::Accepted)
        return false;

    // Written whole or not at all, so a failed write leaves no broken JPEG behind.
    QSaveFile file(path);
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(80);
    // QSaveFile replaces the target only on commit, so a failed open, encode or commit leaves any
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(page) || !file.commit()) {
        widgets::showError(QStringLiteral("Naskenovanú stranu sa nepodarilo uložiť do súboru %1.")
                      .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

QString ScanFilePath(const QString &folder, const QString &idPostyText)
{
    // Only letters, digits, "-", "_" and "." stay: no separator, drive or device name can turn
    // the text into a path outside the folder.
    QString name;
    // Only the first 100 characters count, and letters outside ASCII also stay. For example, "A
    // 7/3" becomes "scan_A_7_3.jpg".
    for (const QChar c : idPostyText.left(100)) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')
            name += c;
        else
            name += u'_';
    }
    return folder + QStringLiteral("/scan_") + name + QStringLiteral(".jpg");
}
