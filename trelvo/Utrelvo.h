#pragma once

#include "ui_Utrelvo.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

class QActionGroup;

namespace store {
class Clock;
class Connection;
class DataSet;
class DataSource;
class Field;
class Table;
} // namespace store

namespace widgets {
class ClockLabel;
class SingleInstance;
class StyleRepository;
} // namespace widgets

// Trelvo's main window: the contact list, the details panel with the loan counters, the toolbar of
// the eight commands, the progress bar and the clock. It owns the connection and both tables for
// the whole run; the other windows find them by name (NamedComponent.h), the clock too: "now" is
// what LMDInformationLabel1 shows.
class TFtrelvo : public QMainWindow, private Ui::TFtrelvo {
    Q_OBJECT

public:
    // Opens 4rd.mdb, then tbldanni, then tblzaemi; a failure throws (the start-up error).
    explicit TFtrelvo(QWidget* parent = nullptr);
    ~TFtrelvo() override;

    using Ui::TFtrelvo::Label2;
    using Ui::TFtrelvo::Label4;
    using Ui::TFtrelvo::Memo1;

    store::Connection* ADOConnection1 = nullptr;
    store::Table* tbldanni = nullptr;
    store::Field* tbldanniid = nullptr;
    store::Field* tbldanniime = nullptr;
    store::Field* tbldanniprezime = nullptr;
    store::Field* tbldannifamilia = nullptr;
    store::Field* tbldannird = nullptr;
    store::Field* tbldanniother = nullptr;
    store::Field* tbldanniadres = nullptr;
    store::Field* tbldannitel = nullptr;
    store::Field* tbldannitel1 = nullptr;
    store::Field* tbldannitel2 = nullptr;
    store::Field* tbldannitimer1 = nullptr;
    store::Field* tbldannitimer2 = nullptr;
    store::Field* tbldannitimer3 = nullptr;
    store::Field* tbldannitimer4 = nullptr;
    store::Field* tbldannits1 = nullptr;
    store::Field* tbldannits2 = nullptr;
    store::Field* tbldannits3 = nullptr;
    store::Field* tbldannits4 = nullptr;
    store::Field* tbldannistatus = nullptr;
    store::Field* tbldannifullnames = nullptr;
    store::DataSource* DataSource1 = nullptr;
    store::Table* tblzaemi = nullptr;
    store::Field* tblzaemizaemi_ID = nullptr;
    store::Field* tblzaemiwhat = nullptr;
    store::Field* tblzaemidate_zaem = nullptr;
    store::Field* tblzaemidate_back = nullptr;
    store::Field* tblzaemiclient_ID = nullptr;
    store::DataSource* dsZaemi = nullptr;
    widgets::StyleRepository* cxStyleRepository1 = nullptr;
    QActionGroup* ActionManager1 = nullptr;
    QList<QIcon> ImageList1;
    widgets::ClockLabel* LMDInformationLabel1 = nullptr;
    widgets::SingleInstance* LMDOneInstance1 = nullptr;

    // Set while the event scan runs; the details panel ignores data changes meanwhile.
    bool busy() const { return m_busy; }
    // "Now" for the event scan and the clock; the system clock unless a test sets another.
    void setClock(const store::Clock* clock);
    // Takes the running copy's guard: an "activate" request brings this window to the front.
    void attachInstanceGuard(widgets::SingleInstance* guard);

    void FormActivate();
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    void Action4Execute();
    void Action5Execute();
    void Action6Execute();
    void Action7Execute();
    void Action8Execute();
    void tbldanniCalcFields(store::DataSet* dataSet);
    void DataSource1DataChange();
    void cxGrid1DBTableView1CellClick();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createDataComponents();
    void openData();
    void setUpLooks();
    void setUpToolbar();
    void setUpGrid();
    void connectHandlers();
    void scanEvents();
    void refreshDetails();
    void countLoans();
    bool settledForExit(store::DataSet* dataSet);
    void reloadChangedData();
    static bool isPending(const store::DataSet* dataSet);

    const store::Clock* m_clock;
    bool m_busy = false;
    bool m_activated = false;
    qint64 m_dataVersion = 0; // of the connection when the tables were last read
};

extern TFtrelvo* Ftrelvo;
