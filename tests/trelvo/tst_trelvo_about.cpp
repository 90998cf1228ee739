#include "UAbout.h"

#include "UStartup.h"
#include "Utrelvo.h"

#include "Resources.h"
#include "UrlOpener.h"

#include "Component.h"
#include "FakeMessageBoxes.h"
#include "LayoutRules.h"
#include "ModalDriver.h"
#include "StartedMainWindow.h"
#include "TestDatabase.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QUrl>

namespace {

constexpr char kHomePage[] = "https://trelvo.example.org/";

// Records every address that would have been opened.
class FakeUrlOpener : public widgets::UrlOpener {
public:
    FakeUrlOpener() { widgets::UrlOpener::setInstance(this); }
    ~FakeUrlOpener() override { widgets::UrlOpener::setInstance(nullptr); }

    bool open(const QUrl& url) override {
        opened << url;
        return false;
    }

    QList<QUrl> opened;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsItsTexts_data();
    void showsItsTexts();
    void window();
    void everyTextIsShownWholeAndApart();
    void okClosesWithModalResultOk();
    void closedByTheWindowManagerAsOk();
    void okIsTheOnlyControlTakingFocus();
    void eachLinkClickOpensTheHomePageOnce();
    void linkOpensTheAddressNotTheLabelText();
    void clicksElsewhereOpenNothing_data();
    void clicksElsewhereOpenNothing();
    void windowStaysOpenWhenTheDesktopCannotOpen();
    void screenshot();
    void aboutCommandShowsTheWindowUntilOk();

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<QWidget> m_mainWindow;
    std::unique_ptr<TfmAbout> m_about;
    std::unique_ptr<FakeUrlOpener> m_opener;
    template <typename T = QWidget> T* component(const char* name) const {
        return ::component<T>(m_about.get(), QLatin1String(name));
    }
};

void TestAbout::initTestCase() {
    widgets::initResources();
    // The main window's single-instance guard keeps its lock in a folder of the test's own.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestAbout::init() {
    m_opener = std::make_unique<FakeUrlOpener>();
    m_mainWindow = std::make_unique<QWidget>();
    m_mainWindow->setGeometry(100, 100, 800, 600);
    m_mainWindow->show();
    m_about = std::make_unique<TfmAbout>(m_mainWindow.get());
}

void TestAbout::cleanup() {
    m_about.reset();
    m_mainWindow.reset();
    m_opener.reset();
}

void TestAbout::showsItsTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("version") << "Label1"
                             << "Trelvo version 1.0.0.9";
    QTest::newRow("home page caption") << "Label6"
                                       << "Home Page:";
    QTest::newRow("home page") << "Label5" << QString::fromLatin1(kHomePage);
    QTest::newRow("author") << "Label2"
                            << "Author: Trelvo team";
    QTest::newRow("e-mail") << "Label3"
                            << "trelvo@example.org";
    QTest::newRow("note") << "Label4"
                          << "Free for personal use. Copy and share it freely.";
}

void TestAbout::showsItsTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(component<QLabel>(name.toLatin1())->text(), text);
}

void TestAbout::closedByTheWindowManagerAsOk() {
    m_about->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    m_about->windowHandle()->close();
    QVERIFY(!m_about->isVisible());
    QCOMPARE(m_about->result(), int(QDialog::Accepted));
}

void TestAbout::window() {
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QCOMPARE(m_about->windowTitle(), QString("About"));
    QCOMPARE(m_about->size(), QSize(294, 188));
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    const Qt::WindowFlags flags = m_about->windowFlags();
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QCOMPARE(m_about->geometry().center(), m_mainWindow->geometry().center());
    QCOMPARE(m_about->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Inactive, QPalette::HighlightedText));

    auto* logo = component<QLabel>("Image1");
    QCOMPARE(logo->size(), QSize(129, 41));
    QCOMPARE(logo->pixmap().size(), QSize(120, 33));
    QVERIFY(logo->pixmap().hasAlphaChannel());
    QVERIFY(component<QLabel>("Label1")->font().bold());
    auto* link = component<QLabel>("Label5");
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    auto* note = component<QLabel>("Label4");
    QCOMPARE(note->width(), 206);
    QVERIFY(note->wordWrap());
    QCOMPARE(note->heightForWidth(206), 2 * note->fontMetrics().lineSpacing());

    auto* ok = component<QPushButton>("cxButton1");
    QCOMPARE(ok->size(), QSize(75, 25));
    QVERIFY(ok->isFlat());
    QCOMPARE(ok->geometry().center().x(), m_about->rect().center().x());
    QVERIFY(ok->geometry().bottom() < m_about->height());
    for (auto* label : m_about->findChildren<QLabel*>())
        QVERIFY2(label->geometry().bottom() < ok->geometry().top(),
                 qPrintable(label->objectName()));
}

void TestAbout::everyTextIsShownWholeAndApart() {
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QVERIFY2(cutLabels(m_about.get()).isEmpty(),
             qPrintable(cutLabels(m_about.get()).join(QLatin1Char(' '))));
    QVERIFY2(overlappingWidgets(m_about.get()).isEmpty(),
             qPrintable(overlappingWidgets(m_about.get()).join(QLatin1Char(' '))));
}

void TestAbout::okClosesWithModalResultOk() {
    QSignalSpy finished(m_about.get(), &QDialog::finished);
    m_about->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QTest::mouseClick(component("cxButton1"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!m_about->isVisible());
}

void TestAbout::okIsTheOnlyControlTakingFocus() {
    m_about->show();
    m_about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_about.get()));
    auto* ok = component("cxButton1");
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(m_about.get(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
    for (auto* widget : m_about->findChildren<QWidget*>())
        if (widget != ok)
            QVERIFY2(widget->focusPolicy() == Qt::NoFocus, qPrintable(widget->objectName()));

    QSignalSpy accepted(m_about.get(), &QDialog::accepted);
    QTest::keyClick(ok, Qt::Key_Space);
    QCOMPARE(accepted.count(), 1);
}

void TestAbout::eachLinkClickOpensTheHomePageOnce() {
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    auto* link = component("Label5");
    for (int click = 1; click <= 3; ++click) {
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_opener->opened.size(), click);
        QCOMPARE(m_opener->opened.last(), QUrl(kHomePage));
    }
    QTest::mouseClick(link, Qt::RightButton);
    QCOMPARE(m_opener->opened.size(), 3);
    QVERIFY(m_about->isVisible());
}

void TestAbout::linkOpensTheAddressNotTheLabelText() {
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    auto* link = component<QLabel>("Label5");
    link->setText("https://elsewhere.example.org/");
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl(kHomePage)});
}

void TestAbout::clicksElsewhereOpenNothing_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"Image1", "Label1", "Label2", "Label3", "Label4", "Label6"})
        QTest::newRow(name) << name;
    QTest::newRow("window background") << "";
}

void TestAbout::clicksElsewhereOpenNothing() {
    QFETCH(QString, name);
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    if (name.isEmpty())
        QTest::mouseClick(m_about.get(), Qt::LeftButton, {}, QPoint(4, m_about->height() - 4));
    else
        QTest::mouseClick(component(name.toLatin1()), Qt::LeftButton);
    QVERIFY(m_opener->opened.isEmpty());
    QVERIFY(m_about->isVisible());
}

void TestAbout::windowStaysOpenWhenTheDesktopCannotOpen() {
    // The fake reports failure, as a desktop without a browser does; nothing is shown for it.
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QTest::mouseClick(component("Label5"), Qt::LeftButton);
    QCOMPARE(m_opener->opened.size(), 1);
    QVERIFY(m_about->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestAbout::screenshot() {
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    const QImage shot = m_about->grab().toImage();
    QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(294, 188));
    const QString path = qEnvironmentVariable("TRELVO_SCREENSHOTS");
    if (!path.isEmpty())
        QVERIFY(shot.save(path + "/about.png"));
}

// Through Trelvo's own main window and its "About" command: modal, the link asks the desktop
// once per click, only OK closes it, and it is destroyed afterwards.
void TestAbout::aboutCommandShowsTheWindowUntilOk() {
    TestDatabase database;
    FakeMessageBoxes boxes;
    const std::unique_ptr<TFtrelvo> mainWindow = startMainWindow();
    QVERIFY(mainWindow);

    QPointer<TfmAbout> shown;
    bool modal = false;
    bool openAfterLinkClicks = false;
    bool closedByOk = false;
    const ModalDriver<TfmAbout> about([&](TfmAbout* window) {
        shown = window;
        modal = window == fmAbout && window->isModal();
        for (int click = 0; click < 2; ++click)
            QTest::mouseClick(window->findChild<QWidget*>("Label5"), Qt::LeftButton);
        openAfterLinkClicks = window->isVisible();
        QTest::mouseClick(window->findChild<QWidget*>("cxButton1"), Qt::LeftButton);
        closedByOk = !window->isVisible();
    });
    mainWindow->findChild<QAction*>("Action4")->trigger();
    QVERIFY(modal);
    QVERIFY(openAfterLinkClicks);
    QVERIFY(closedByOk);
    QCOMPARE(m_opener->opened, QList<QUrl>({QUrl(kHomePage), QUrl(kHomePage)}));
    QTRY_VERIFY(!shown);
    QCOMPARE(fmAbout, nullptr);
    QVERIFY(boxes.errors.isEmpty());
}

QTEST_MAIN(TestAbout)
#include "tst_trelvo_about.moc"
