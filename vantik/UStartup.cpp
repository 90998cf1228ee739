#include "UStartup.h"

#include "MessageBoxes.h"
#include "UVantik.h"

#include "Schema.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace vantik {

int run(const store::Clock& clock, StartMode mode) {
    // The autostart entry starts Vantik for every user of the machine: one without an address
    // book is not told so at each login. Checked before the keyring is asked, which could prompt.
    if (mode == StartMode::AtLogin &&
        !QFileInfo::exists(QString::fromLatin1(store::schema::kDatabaseFileName)))
        return 0;
    widgets::setApplicationTitle(QStringLiteral("Vantik"));
    std::unique_ptr<TForm1> window;
    try {
        window = std::make_unique<TForm1>(clock);
    } catch (const std::exception& error) {
        widgets::reportStartupError(error);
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
