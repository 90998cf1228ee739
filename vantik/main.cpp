#include "Program.h"

#include "Clock.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    return runVantik(store::Clock::system());
}
