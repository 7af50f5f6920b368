#pragma once

#include "data/JournalSeals.h"

#include <optional>

class QWidget;
class TDMR;

// The first start on a later day seals the days gone by: every unsealed past day of every office
// in which the user may write. It runs once the main window is on the screen and registering can
// begin; a day's seal takes a moment, and a long history (the first start after the seal table
// was added) shows a progress bar that can be stopped. A journal without the seal table is left
// as it is, and a failure is only noted on the error output: the next start tries again.
namespace startup {

void sealAfterFirstPaint(TDMR &dm, QWidget *window);

// The sealing itself; nothing when the table is missing or the sealing failed.
std::optional<seals::SealOutcome> sealPastDays(TDMR &dm, QWidget *window);

}  // namespace startup
