#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QPushButton;
namespace Ui {
class TScanForm;
}

// The scanned page in the preview: centred, scaled down proportionally to fit, never enlarged.
class ScanPicture : public QWidget {
    Q_OBJECT

public:
    explicit ScanPicture(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // Where the picture is drawn within the widget.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

// "Skenovanie": the preview of a scanned page, confirmed with "Ok" or dropped with "Storno".
class TScanForm : public QDialog {
    Q_OBJECT

public:
    explicit TScanForm(QWidget *parent = nullptr);
    ~TScanForm() override;

private:
    std::unique_ptr<Ui::TScanForm> ui;

public:
    ScanPicture *Image = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The preview, created on the first scan and kept until the program ends; nullptr before.
TScanForm *ScanForm();

// True when the scanner library reports a scanner.
bool ScannerAvailable();

// Lets the user choose a scanner, acquires one grayscale page, shows it in the preview and on
// "Ok" writes it to path as JPEG (quality 80), replacing any file there. True when a page was
// scanned, confirmed and written. A cancelled choice, scan or preview returns false silently; a
// failure (no picture, file not writable) is shown as an error box through the dialog service
// and returns false.
bool ScanToFile(const QString &path);

// Where a scan for the record with this "Číslo podania" is written in folder: "scan_" + the
// text + ".jpg", with every character a file name cannot safely hold replaced by "_", so the file
// always lands directly in the folder. The attachment is named after it.
QString ScanFilePath(const QString &folder, const QString &idPostyText);
