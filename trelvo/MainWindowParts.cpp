#include "MainWindowParts.h"

#include "ClockLabel.h"
#include "NamedComponent.h"

#include "DataSource.h"
#include "Error.h"

const store::Clock* mainWindowClock(QWidget* mainWindow, const QString& askingWindow) {
    return widgets::namedComponent<widgets::ClockLabel>(mainWindow, "LMDInformationLabel1",
                                                        askingWindow)
        ->clock();
}

store::DataSource* mainWindowSource(QWidget* mainWindow, const char* name,
                                    const QString& askingWindow) {
    auto* source = widgets::namedComponent<store::DataSource>(mainWindow, name, askingWindow);
    if (!source->dataSet())
        throw store::Error(
            askingWindow,
            QStringLiteral("The main window has no data source %1").arg(QLatin1String(name)));
    return source;
}
