#pragma once

#include "ui_UVantik.h"

#include "Clock.h"

#include <QWidget>

class QTimer;

namespace store {
class Connection;
class DataSet;
class DataSource;
class ForwardTable;
} // namespace store

// Vantik's one window: a borderless picture with a progress gauge. Its first activation scans
// every contact once, raising the due alerts; two seconds after the scan it closes itself.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    // Opens the database connection; throws when that fails.
    explicit TForm1(const store::Clock& clock = store::Clock::system(), QWidget* parent = nullptr);

    void FormActivate();
    void Timer1Timer();
    void tbldanniCalcFields(store::DataSet* dataSet);

    // Set when the scan of the first activation failed; the window has then closed itself.
    bool failed() const { return m_failed; }

protected:
    bool event(QEvent* event) override;

private:
    void runFirstActivation();
    void enableTimer1();

    const store::Clock& m_clock;
    store::Connection* ADOConnection1;
    store::ForwardTable* tbldanni;
    store::DataSource* DataSource1;
    QTimer* Timer1;
    bool m_activated = false;
    bool m_failed = false;
};

extern TForm1* Form1;
