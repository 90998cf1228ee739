#include "MainWindowData.h"

#include "TestDatabase.h"

#include "ClockLabel.h"

#include "Connection.h"
#include "DataSource.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"

MainWindowData::MainWindowData() {
    ADOConnection1 = new store::Connection(QStringLiteral("ADOConnection1"), this);
    ADOConnection1->open(QLatin1String(store::schema::kDatabaseFileName),
                         QLatin1String(TestDatabase::kPassword));
    tbldanni = new store::Table(QStringLiteral("tbldanni"), ADOConnection1,
                                QLatin1String(store::schema::kContactsTable),
                                store::schema::trelvoContactFields(), this);
    tbldanni->setOnCalcFields(store::calculateFullName);
    auto* contacts = new store::DataSource(QStringLiteral("DataSource1"), this);
    contacts->setDataSet(tbldanni);
    tblzaemi = new store::Table(QStringLiteral("tblzaemi"), ADOConnection1,
                                QLatin1String(store::schema::kLoansTable),
                                store::schema::loanColumns(), this);
    tblzaemi->setRowCaption(QStringLiteral("loan"), QStringLiteral("what"));
    auto* loans = new store::DataSource(QStringLiteral("dsZaemi"), this);
    loans->setDataSet(tblzaemi);
    auto* clockLabel = new widgets::ClockLabel(this);
    clockLabel->setObjectName(QStringLiteral("LMDInformationLabel1"));
    clockLabel->setClock(&clock);
    tbldanni->Open();
    tblzaemi->Open();
}
