#include "Utrelvo.h"

#include "ModalDriver.h"
#include "TestDatabase.h"

#include "MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>

// A box minimised by a real window manager (openbox on an Xvfb server), driven with xdotool as
// a user's pointer would: it must ask for no minimise or maximise button and come back, with the
// main window usable again after a click on it. Without those programs the test skips.
namespace {

const QStringList kPrograms{QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                            QStringLiteral("xdotool")};

QString missingPrograms() {
    QStringList missing;
    for (const QString& program : kPrograms)
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    return missing.join(QLatin1String(", "));
}

// A display of our own, on a local socket only, with openbox managing it; both end with the test.
class Desktop {
public:
    bool start() {
        for (int display = 90 + int(QCoreApplication::applicationPid() % 100); display < 290;
             ++display) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            if (QFileInfo::exists(socket) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            m_name = QStringLiteral(":%1").arg(display);
            m_server.start(QStringLiteral("Xvfb"),
                           {m_name, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x768x24")});
            for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
                QThread::msleep(50);
            if (!QFileInfo::exists(socket))
                return false;
            qputenv("DISPLAY", m_name.toLatin1());
            m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            return m_manager.waitForStarted();
        }
        return false;
    }

    ~Desktop() {
        for (QProcess* process : {&m_manager, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

private:
    QString m_name;
    QProcess m_server;
    QProcess m_manager;
};

QString g_skipReason;

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString windowId(const QWidget* window) {
    return QString::number(window->winId());
}

// A click of the pointer inside the window, as a user's.
bool clickOn(const QWidget* window) {
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId(window),
                    QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("click"),
                    QStringLiteral("1")});
}

// Clicks on window until done() holds, as a user clicks again when nothing happened: on a busy
// machine a click can come while the server still hands the focus over, and is lost.
template <typename Done> bool clickUntil(const QWidget* window, const Done& done) {
    constexpr int kClicks = 5;
    for (int click = 0; click < kClicks; ++click) {
        if (!clickOn(window))
            return false;
        if (QTest::qWaitFor(done, 3000))
            return true;
    }
    return false;
}

} // namespace

class TestTrelvoMinimise : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void minimisedBoxComesBack_data();
    void minimisedBoxComesBack();
};

void TestTrelvoMinimise::initTestCase() {
    if (!g_skipReason.isEmpty())
        QSKIP(qPrintable(g_skipReason));
    // The window manager decorates the windows mapped once it runs; until then, try again.
    QVERIFY(QTest::qWaitFor(
        [] {
            QWidget probe;
            probe.setGeometry(100, 100, 200, 100);
            probe.show();
            return QTest::qWaitFor(
                [&] { return probe.frameGeometry().height() > probe.geometry().height(); }, 500);
        },
        20000));
}

void TestTrelvoMinimise::minimisedBoxComesBack_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("alert") << "alert";
    QTest::newRow("error box") << "error";
    QTest::newRow("confirmation") << "confirm";
}

void TestTrelvoMinimise::minimisedBoxComesBack() {
    QFETCH(QString, box);
    TestDatabase database;
    database.addContact({{"ime", "Ana"}});
    auto window = std::make_unique<TFtrelvo>();
    window->setGeometry(50, 50, 680, 480);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->isActiveWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

    Qt::WindowFlags flags;
    bool wasMinimised = false;
    bool cameBack = false;
    const ModalDriver<QMessageBox> driver([&](QMessageBox* shown) {
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        flags = shown->windowFlags();
        QVERIFY(xdotool({QStringLiteral("windowminimize"), windowId(shown)}));
        // Minimised now, or refused by the window manager, which was asked for no such button.
        wasMinimised = QTest::qWaitFor([&] { return shown->isMinimized(); }, 1000);
        QVERIFY(clickUntil(window.get(), [&] {
            return shown->isVisible() && !shown->isMinimized() && shown->isActiveWindow();
        }));
        cameBack = true;
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    widgets::MessageBoxes& boxes = widgets::MessageBoxes::instance();
    if (box == QLatin1String("alert"))
        boxes.alert(QStringLiteral("Ana - Birth Day tomorrow !"));
    else if (box == QLatin1String("error"))
        boxes.showError(window.get(), QStringLiteral("tbldanni: refused"));
    else
        boxes.confirm(window.get(), QStringLiteral("Delete?"));

    QCOMPARE(driver.acted(), 1);
    qInfo("the window manager %s the minimise", wasMinimised ? "carried out" : "refused");
    QVERIFY(cameBack);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Nothing blocks the main window any more: a click on it gives it the keyboard.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!window->isMinimized());
    QVERIFY(clickUntil(window.get(), [&] { return window->isActiveWindow(); }));
}

int main(int argc, char* argv[]) {
    std::unique_ptr<Desktop> desktop;
    const QString missing = missingPrograms();
    if (!missing.isEmpty()) {
        g_skipReason = QStringLiteral("needs %1 to minimise a box as a user would").arg(missing);
    } else {
        desktop = std::make_unique<Desktop>();
        if (desktop->start())
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            g_skipReason = QStringLiteral("the Xvfb server did not start");
    }
    QApplication application(argc, argv);
    TestTrelvoMinimise test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trelvo_minimise.moc"
