#include "UStartup.h"

#include "MessageBoxes.h"
#include "UVantik.h"

#include <QApplication>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vantik {
namespace {

// The error's class, as the start-up error box names it ("store::Error").
QString errorKind(const std::exception& error) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 ? name.get() : typeid(error).name());
}

} // namespace

int run(const store::Clock& clock) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantik"));
    std::unique_ptr<TForm1> window;
    try {
        window = std::make_unique<TForm1>(clock);
    } catch (const std::exception& error) {
        widgets::MessageBoxes::instance().showStartupError(errorKind(error),
                                                           QString::fromUtf8(error.what()));
        return 1;
    }
    Form1 = window.get();
    window->show();
    // The scan waits for the first activation; without a window manager nobody else would give it.
    window->activateWindow();
    const int exitCode = QApplication::exec();
    Form1 = nullptr;
    return window->failed() ? 1 : exitCode;
}

} // namespace vantik
