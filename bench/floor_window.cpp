// The floor of any Qt Widgets program here: it shows one window of Vantik's size and quits once
// that window has painted. The Vantik bench runs it beside the program.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Window window;
    window.setGeometry(367, 210, 417, 329);
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
