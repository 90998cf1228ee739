#pragma once

#include "ManualClock.h"

#include <QWidget>

namespace store {
class Connection;
class Table;
} // namespace store

// Stands in for Trelvo's main window where a test shows one of its other windows alone: the data
// components those windows bind to by name (ADOConnection1, tbldanni with DataSource1, tblzaemi
// with dsZaemi), all open on the working directory's 4rd.mdb with the fixture's password, and the
// clock LMDInformationLabel1 showing `clock`.
class MainWindowData : public QWidget {
public:
    MainWindowData();

    store::Connection* ADOConnection1;
    store::Table* tbldanni;
    store::Table* tblzaemi;
    ManualClock clock;
};
