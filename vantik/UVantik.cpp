#include "UVantik.h"

#include "Connection.h"
#include "DataSource.h"
#include "EventScan.h"
#include "ForwardTable.h"
#include "FullName.h"
#include "Handlers.h"
#include "MessageBoxes.h"
#include "PasswordSetting.h"
#include "Resources.h"
#include "Schema.h"

#include <QEvent>
#include <QTimer>

#include <future>

TForm1* Form1 = nullptr;

namespace {

constexpr int kCloseDelayMs = 2000;

} // namespace

// Resources of a static library are registered by hand, from the global namespace.
static void registerPictures() {
    Q_INIT_RESOURCE(vantik);
}

TForm1::TForm1(const store::Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_clock(clock)
    , ADOConnection1(new store::Connection(QStringLiteral("ADOConnection1"), this))
    // Vantik only reads, and only once in turn: no copy of every row.
    , tbldanni(new store::ForwardTable(QStringLiteral("tbldanni"), ADOConnection1,
                                       QString::fromLatin1(store::schema::kContactsTable),
                                       store::schema::vantikContactFields(), this))
    , DataSource1(new store::DataSource(QStringLiteral("DataSource1"), this))
    , Timer1(new QTimer(this)) {
    // Opening the file (the engine's start, the key, the schema) takes about as long as building
    // the window: the two run side by side, and the window is finished only once the file is open.
    const QString fileName = QString::fromLatin1(store::schema::kDatabaseFileName);
    const store::DatabasePassword password = store::PasswordSetting::lookUp(fileName);
    std::future<void> opening = std::async(
        std::launch::async,
        [&] { store::PasswordSetting::openDatabase(*ADOConnection1, fileName, password); });
    tbldanni->setOnCalcFields([this](store::DataSet* dataSet) { tbldanniCalcFields(dataSet); });
    DataSource1->setDataSet(tbldanni);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kCloseDelayMs);
    // A coarse timer may fire up to 5% early: the window is to stay the full two seconds.
    Timer1->setTimerType(Qt::PreciseTimer);
    widgets::connectHandler(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    setupUi(this);
    // The designed place, not centred.
    setGeometry(367, 210, 417, 329);
    setFixedSize(size());
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    // The label sizes itself to its caption; the designed 145 x 13 fits a narrower font than ours.
    Label1->adjustSize();
    registerPictures();
    widgets::initResources();
    Image1->setPixmap(QPixmap(QStringLiteral(":/vantik/images/desk.jpg")));
    Image2->setPixmap(QPixmap(QString::fromLatin1(widgets::kLogoResource)));
    opening.get();
}

void TForm1::FormActivate() {
    tbldanni->Open();
    const store::ScanHooks hooks{
        [this](int rowCount) { Gauge1->setMaximum(rowCount); },
        [this] { Gauge1->setPosition(Gauge1->position() + 1); },
        [this] { enableTimer1(); },
    };
    store::runEventScan(*tbldanni, hooks, m_clock,
                        [](const QString& text) { widgets::MessageBoxes::instance().alert(text); });
}

void TForm1::Timer1Timer() {
    close();
}

void TForm1::tbldanniCalcFields(store::DataSet* dataSet) {
    store::calculateFullName(dataSet);
}

bool TForm1::event(QEvent* event) {
    // Only the first activation scans: closing one of the scan's boxes activates the window again.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        // Queued, so that the scan's modal boxes do not open inside the activation's delivery.
        QMetaObject::invokeMethod(this, &TForm1::runFirstActivation, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TForm1::runFirstActivation() {
    bool completed = false;
    widgets::runHandler(this, [this, &completed] {
        FormActivate();
        completed = true;
    });
    if (completed)
        return;
    // The close timer starts only after a complete scan, and the window has no close button:
    // end the program instead of leaving a window that nobody can close.
    m_failed = true;
    close();
}

void TForm1::enableTimer1() {
    // Enabling a running timer does not start its interval again.
    if (!Timer1->isActive())
        Timer1->start();
}
