#pragma once

#include <QElapsedTimer>
#include <functional>

class QWidget;

// Start-up measurement for the start-up benchmark, never for the clerk: with the environment
// variable KOLVAR_EXIT_AFTER_FIRST_PAINT set to anything but "" or "0", the program quits right
// after the main window has been painted for the first time and prints on standard output
//   first paint: <milliseconds> ms
// counted from the start of main().
namespace startup {

bool exitAfterFirstPaintRequested();

// Watches every widget of window; once the first of them is painted (the window paints as one
// pass), prints the time since started and quits the event loop with exit code 0.
void exitAfterFirstPaint(QWidget *window, const QElapsedTimer &started);

// Runs action from the event loop once the window has been painted for the first time: work
// that may wait until the window is on the screen.
void afterFirstPaint(QWidget *window, std::function<void()> action);

}  // namespace startup
