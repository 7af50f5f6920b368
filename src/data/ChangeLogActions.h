#pragma once

// The actions the program writes into the change log (KolvarZmeny.akcia). Their names are data:
// the rows of RAkcie.
namespace akcia {

constexpr int Zaevidovanie = 0;  // created: the first real save of a reserved record
constexpr int Zmena = 1;         // the record's descriptive content changed
constexpr int Pridelenie = 2;    // assigned (the note holds the assignee)
constexpr int Vybavenie = 4;     // resolved
// Taken out of the journal: deleted, purged, or a new record given up after a later number was
// already taken. The entry keeps the number accounted for, so the audit sees no gap and no
// history without its record.
constexpr int Zmazanie = 8;

}  // namespace akcia
