#include "UStartup.h"

#include "Utrelvo.h"

#include "MessageBoxes.h"
#include "SingleInstance.h"

#include "FormatSettings.h"

#include <QApplication>
#include <QFileInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace trelvo {
namespace {

QString errorKind(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString kind = QString::fromLatin1(status == 0 ? demangled : mangled);
    std::free(demangled);
    return kind;
}

} // namespace

QString applicationTitle(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

std::unique_ptr<TFtrelvo> createMainWindow() {
    try {
        auto window = std::make_unique<TFtrelvo>();
        store::FormatSettings::setShortDateFormat(QString::fromLatin1(kDateFormat));
        store::FormatSettings::setLongDateFormat(QString::fromLatin1(kDateFormat));
        // The panel shows the current contact from the start instead of staying empty until
        // the user picks one; the date formats are in place by now.
        window->DataSource1DataChange();
        return window;
    } catch (const std::exception& error) {
        widgets::MessageBoxes::instance().showStartupError(errorKind(error),
                                                           QString::fromUtf8(error.what()));
        return nullptr;
    }
}

int run() {
    const QString programFile = QCoreApplication::applicationFilePath();
    auto guard = std::make_unique<widgets::SingleInstance>(QFileInfo(programFile).fileName());
    if (!guard->start())
        return 0;
    QGuiApplication::setApplicationDisplayName(applicationTitle(programFile));
    const std::unique_ptr<TFtrelvo> window = createMainWindow();
    if (!window)
        return 1;
    window->attachInstanceGuard(guard.release());
    window->show();
    return QApplication::exec();
}

} // namespace trelvo
