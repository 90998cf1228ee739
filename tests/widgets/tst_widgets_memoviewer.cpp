#include "MemoViewer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace {

const QString kMemo = QStringLiteral("First line of the note\nsecond line\nthird line");

class TableView : public QTableView {
public:
    bool editing() const { return state() == EditingState; }
};

} // namespace

class TestMemoViewer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellShowsTheMemoOnOneLine();
    void opensThePopup_data();
    void opensThePopup();
    void otherKeysOpenNothing_data();
    void otherKeysOpenNothing();
    void popupIsReadOnly();
    void escapeClosesThePopup();
    void popupStaysOnTheScreen();

private:
    QWidget* popup() const;
    QRect cellRect() const { return m_view->visualRect(m_model->index(0, 1)); }

    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<TableView> m_view;
};

void TestMemoViewer::init() {
    m_model = std::make_unique<QStandardItemModel>(2, 2);
    m_model->setData(m_model->index(0, 0), "Ana");
    m_model->setData(m_model->index(0, 1), kMemo);
    m_view = std::make_unique<TableView>();
    m_view->setModel(m_model.get());
    m_view->setItemDelegateForColumn(1, new widgets::MemoViewer(m_view.get()));
    m_view->resize(400, 200);
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_view->setCurrentIndex(m_model->index(0, 1));
}

void TestMemoViewer::cleanup() {
    if (QWidget* open = QApplication::activePopupWidget())
        open->close();
    m_view.reset();
    m_model.reset();
}

QWidget* TestMemoViewer::popup() const {
    QWidget* open = QApplication::activePopupWidget();
    return open && open->objectName() == widgets::MemoViewer::kPopupName ? open : nullptr;
}

void TestMemoViewer::cellShowsTheMemoOnOneLine() {
    widgets::MemoViewer viewer;
    QCOMPARE(viewer.displayText(kMemo, QLocale()),
             QString("First line of the note second line third line"));
    QCOMPARE(viewer.displayText(QString("a\r\nb"), QLocale()), QString("a  b"));
}

void TestMemoViewer::opensThePopup_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("double click") << 0 << 0;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0;
}

void TestMemoViewer::opensThePopup() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    if (key == 0) {
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, cellRect().center());
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, cellRect().center());
    } else
        QTest::keyClick(m_view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(popup());
    auto* text = popup()->findChild<QPlainTextEdit*>();
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), kMemo);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(text->isReadOnly());
    const QPoint cellBottom = m_view->viewport()->mapToGlobal(cellRect().bottomLeft());
    QVERIFY(popup()->geometry().top() > cellBottom.y());
    QVERIFY(!m_view->editing());
}

void TestMemoViewer::otherKeysOpenNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Down") << int(Qt::Key_Down) << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0;
    QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier);
    QTest::newRow("letter") << int(Qt::Key_A) << 0;
}

void TestMemoViewer::otherKeysOpenNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTest::keyClick(m_view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!popup());
    QVERIFY(!m_view->editing());
}

void TestMemoViewer::popupIsReadOnly() {
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    QTRY_VERIFY(popup());
    auto* text = popup()->findChild<QPlainTextEdit*>();
    QTRY_COMPARE(QApplication::focusWidget(), text);
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(text->toPlainText(), kMemo);
    QCOMPARE(m_model->index(0, 1).data().toString(), kMemo);
}

void TestMemoViewer::escapeClosesThePopup() {
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    QTRY_VERIFY(popup());
    QPointer<QWidget> opened = popup();
    QTest::keyClick(opened->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
    QTRY_VERIFY(!opened);
    QVERIFY(m_view->isVisible());
}

void TestMemoViewer::popupStaysOnTheScreen() {
    const QRect available = m_view->screen()->availableGeometry();
    m_view->move(available.right() - 100, available.bottom() - 60);
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    QTRY_VERIFY(popup());
    QVERIFY2(available.contains(popup()->geometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                     .arg(popup()->x())
                                                                     .arg(popup()->y())
                                                                     .arg(popup()->width())
                                                                     .arg(popup()->height())));
}

QTEST_MAIN(TestMemoViewer)
#include "tst_widgets_memoviewer.moc"
