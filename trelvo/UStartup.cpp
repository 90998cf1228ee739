#include "UStartup.h"

#include "FirstStart.h"
#include "Utrelvo.h"

#include "MessageBoxes.h"
#include "SingleInstance.h"

#include "Connection.h"
#include "FormatSettings.h"
#include "Schema.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace trelvo {

QString applicationTitle(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

namespace {

// Said before the user starts typing, as information over the main window: the message loop
// runs it once run() has shown the window. The edit commands then refuse with the same reason.
void reportReadOnlyFile(TFtrelvo& window) {
    if (!window.ADOConnection1->readOnly())
        return;
    QTimer::singleShot(0, &window, [&window] {
        widgets::MessageBoxes::instance().inform(&window, window.ADOConnection1->readOnlyReason());
    });
}

} // namespace

std::unique_ptr<TFtrelvo> createMainWindow() {
    try {
        auto window = std::make_unique<TFtrelvo>();
        store::FormatSettings::setShortDateFormat(QString::fromLatin1(store::kDayMonthYear));
        store::FormatSettings::setLongDateFormat(QString::fromLatin1(store::kDayMonthYear));
        // The panel shows the current contact from the start instead of staying empty until
        // the user picks one; the date formats are in place by now.
        window->DataSource1DataChange();
        reportReadOnlyFile(*window);
        return window;
    } catch (const std::exception& error) {
        widgets::reportStartupError(error);
        return nullptr;
    }
}

std::unique_ptr<TFtrelvo> startMainWindow() {
    std::unique_ptr<TFtrelvo> window = createMainWindow();
    if (window || QFileInfo::exists(QString::fromLatin1(store::schema::kDatabaseFileName)) ||
        !offerNewAddressBook())
        return window;
    return createMainWindow();
}

int run() {
    const QString programFile = QCoreApplication::applicationFilePath();
    auto guard = std::make_unique<widgets::SingleInstance>(QFileInfo(programFile).fileName());
    if (!guard->start())
        return 0;
    widgets::setApplicationTitle(applicationTitle(programFile));
    const std::unique_ptr<TFtrelvo> window = startMainWindow();
    if (!window)
        return 1;
    window->attachInstanceGuard(guard.release());
    window->show();
    return QApplication::exec();
}

} // namespace trelvo
