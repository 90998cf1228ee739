// The programs' windows carry the address book's icon and name their desktop entry.

#include "DesktopIdentity.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class tst_widgets_desktopidentity : public QObject {
    Q_OBJECT

private slots:
    void windowsGetIconAndDesktopName_data();
    void windowsGetIconAndDesktopName();
};

void tst_widgets_desktopidentity::windowsGetIconAndDesktopName_data() {
    QTest::addColumn<QString>("desktopId");

    QTest::newRow("trelvo") << "org.example.Trelvo";
    QTest::newRow("vantik") << "vantik";
}

void tst_widgets_desktopidentity::windowsGetIconAndDesktopName() {
    QFETCH(QString, desktopId);

    widgets::setDesktopIdentity(desktopId);

    QCOMPARE(QGuiApplication::desktopFileName(), desktopId);
    QWidget window;
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QCOMPARE(window.windowIcon().pixmap(48).size(), QSize(48, 48));
}

QTEST_MAIN(tst_widgets_desktopidentity)
#include "tst_widgets_desktopidentity.moc"
