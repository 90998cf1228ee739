// Draws the AppStream screenshot: Trelvo's main window at its own size (over the 620 by 350 that
// AppStream asks for) over the demo file in the current folder, after its start-up check, saved as
// the PNG named by the only argument. scripts/screenshot runs it in demo/ on the offscreen
// platform.

#include "UStartup.h"
#include "Utrelvo.h"

#include "FakeMessageBoxes.h"

#include "DesktopIdentity.h"

#include "AppInfo.h"

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for the start-up check and the first paint.
constexpr int kSettleMs = 500;

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: trelvo_screenshot FILE.png\n", stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    widgets::setDesktopIdentity(QString::fromLatin1(appinfo::kTrelvoDesktopId));
    widgets::setApplicationTitle(QStringLiteral("Trelvo"));
    // The check's alerts are recorded here instead of waiting for a click on their boxes.
    FakeMessageBoxes boxes;
    const std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    if (!window)
        return 1;
    window->show();
    int exitCode = 1;
    QTimer::singleShot(kSettleMs, window.get(), [&] {
        if (window->grab().toImage().save(output))
            exitCode = 0;
        else
            std::fprintf(stderr, "trelvo_screenshot: cannot write %s\n", argv[1]);
        QApplication::quit();
    });
    QApplication::exec();
    return exitCode;
}
