#pragma once

#include <QIcon>

// The main window's pictures, by what they stand for. The numbers are the places the window's
// image list has always given them.
enum class JournalIcon {
    Incoming = 0,
    Outgoing = 1,
    Internal = 2,
    New = 3,  // also the journal page
    ExistingRecord = 4,
    RelatedRecord = 5,
    Edit = 6,
    Delete = 7,
    Print = 8,
    Filter = 9,
    Exit = 10,
    Copy = 11,
    Dossiers = 12,
    Unresolved = 13,
    Export = 14,
    History = 15,
    Manual = 16,
};

// The desktop theme's picture where there is one, the style's own otherwise.
QIcon journalIcon(JournalIcon icon);
