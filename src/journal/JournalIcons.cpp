#include "journal/JournalIcons.h"

#include <QApplication>
#include <QStyle>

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
    static_assert(std::size(pictures) == std::size_t(JournalIcon::Manual) + 1);
    const Picture &p = pictures[int(icon)];
    return QIcon::fromTheme(QString::fromLatin1(p.theme), QApplication::style()->standardIcon(p.fallback));
}
