// Runs Vantik's real window on 4rd.mdb in the current folder at a given moment and prints each
// alert it raises, one per line, instead of showing it: the same file must give the same alerts
// on every system the programs run on.
//   vantik_alert_log 2026-12-24T10:00:00
#include "UStartup.h"

#include "FakeMessageBoxes.h"
#include "ManualClock.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QDateTime now = QDateTime::fromString(application.arguments().value(1), Qt::ISODate);
    if (!now.isValid()) {
        std::fprintf(stderr, "usage: vantik_alert_log YYYY-MM-DDTHH:MM:SS\n");
        return 2;
    }
    FakeMessageBoxes boxes;
    boxes.onAlert = [](const QString& text) {
        std::printf("%s\n", qPrintable(text));
    };
    const ManualClock clock(now);
    const int exitCode = vantik::run(clock);
    for (const QString& error : boxes.startupErrors + boxes.errors)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return exitCode;
}
