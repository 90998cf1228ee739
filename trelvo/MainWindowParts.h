#pragma once

#include <QString>

class QWidget;

namespace store {
class Clock;
class DataSource;
} // namespace store

// The main window's components that the secondary windows bind to by name. A missing one is
// reported in the name of the window that asked.

// The main window's "now", which its clock LMDInformationLabel1 shows.
const store::Clock* mainWindowClock(QWidget* mainWindow, const QString& askingWindow);

// A data source of the main window, with the data set it shows.
store::DataSource* mainWindowSource(QWidget* mainWindow, const char* name,
                                    const QString& askingWindow);
