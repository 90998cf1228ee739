#include "UStartup.h"

#include "Clock.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    return vantik::run(store::Clock::system());
}
