#pragma once

#include <QString>

#include <memory>

class TFtrelvo;

// Trelvo's start, steps in order: the single-instance guard, the application title, the main
// window (which opens the database), the date formats, the message loop.
namespace trelvo {

// The program file's name without folder and extension, the first character as it is and every
// other one in lower case.
QString applicationTitle(const QString& programFilePath);

// Creates the main window, sets the date formats and shows the first contact in the details
// panel. A failure shows the start-up error box and gives null; no window is left.
std::unique_ptr<TFtrelvo> createMainWindow();

// createMainWindow, and when that failed because 4rd.mdb does not exist, the first start's
// question (see FirstStart.h); a file made there opens in a new main window as on a later start.
// Null when no window could be made or the user quit.
std::unique_ptr<TFtrelvo> startMainWindow();

// The whole run, from the guard to the end of the message loop; returns the exit code: 0, also
// for a second copy, 1 after a start-up error. Needs the QApplication.
int run();

} // namespace trelvo
