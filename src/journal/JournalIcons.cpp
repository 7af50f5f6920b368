/*
 * Maps each JournalIcon to a picture: the desktop icon theme's named icon if the theme has it,
 * otherwise a standard icon of the current Qt style. The printer is the exception: with no theme
 * icon, a printer is drawn by hand at several sizes, because no style pixmap shows one.
 */
#include "journal/JournalIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// A printer with a sheet in and a printed one out, for desktops whose icon theme has none.
QIcon drawnPrinterIcon()
{
    QIcon icon;
    // One pixmap per common icon size, so QIcon can choose a sharp one instead of scaling a single
    // image.
    for (const int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is designed on a 16×16 grid and scaled to each size; at 48 pixels the factor
        // is 3, so the sheet rectangle at (4.5, 1.5) lands at (13.5, 4.5).
        p.scale(size / 16.0, size / 16.0);
        const QPen outline(QColor(70, 74, 82), 0.8);
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));  // the sheet fed in
        p.setBrush(QColor(128, 138, 152));
        p.drawRoundedRect(QRectF(1.5, 6, 13, 6.2), 1.3, 1.3);  // the printer
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10, 7, 4.7));  // the printed sheet
        p.setPen(QPen(QColor(150, 150, 150), 0.7));
        p.drawLine(QPointF(5.8, 11.9), QPointF(10.2, 11.9));
        p.drawLine(QPointF(5.8, 13.3), QPointF(9.2, 13.3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 190, 90));
        p.drawEllipse(QPointF(12.4, 8.1), 0.8, 0.8);  // the light
        // The painter must end before the pixmap is handed to the icon, while it is still painting
        // on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon journalIcon(JournalIcon icon)
{
    struct Picture {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    // In the order of JournalIcon.
    static const Picture pictures[] = {
        {"mail-receive", QStyle::SP_ArrowDown},
        {"mail-send", QStyle::SP_ArrowUp},
        {"mail-forward", QStyle::SP_ArrowRight},
        {"document-new", QStyle::SP_FileIcon},
        {"document-open", QStyle::SP_DirOpenIcon},
        {"insert-link", QStyle::SP_FileLinkIcon},
        {"document-properties", QStyle::SP_FileDialogDetailedView},
        {"edit-delete", QStyle::SP_TrashIcon},
        {"document-print", QStyle::SP_FileDialogListView},
        {"edit-find", QStyle::SP_FileDialogContentsView},
        {"application-exit", QStyle::SP_DialogCloseButton},
        {"edit-copy", QStyle::SP_FileDialogNewFolder},
        {"folder", QStyle::SP_DirIcon},
        {"appointment-soon", QStyle::SP_MessageBoxWarning},
        {"document-save-as", QStyle::SP_DialogSaveButton},
        {"document-open-recent", QStyle::SP_FileDialogInfoView},
        {"help-contents", QStyle::SP_DialogHelpButton},
    };
    // This checks only that the table has one entry per enumerator up to Manual. Each row must
    // also sit at the index of its enum value, because the lookup below indexes by the value.
    static_assert(std::size(pictures) == std::size_t(JournalIcon::Manual) + 1);
    // The enum value is the index into pictures, so JournalIcon::Print (8) picks "document-print".
    const Picture &p = pictures[int(icon)];
    const QString theme = QString::fromLatin1(p.theme);
    // The style has no printer; printing shows one whatever the desktop.
    if (icon == JournalIcon::Print && !QIcon::hasThemeIcon(theme))
        return drawnPrinterIcon();
    // fromTheme returns the fallback, the style's standard icon, when the theme has no icon of
    // that name.
    return QIcon::fromTheme(theme, QApplication::style()->standardIcon(p.fallback));
}
