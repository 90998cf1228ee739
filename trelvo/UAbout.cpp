#include "UAbout.h"

#include "Handlers.h"
#include "Resources.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QUrl>

TfmAbout* fmAbout = nullptr;

namespace {

// Opened by the link; kept apart from Label5's text on purpose, so that the label stays free text.
constexpr char kHomePage[] = "https://trelvo.example.org/";

// Qt's title-bar palette carries the system's inactive caption text colour in this role.
QColor inactiveCaptionTextColor() {
    return QApplication::palette().color(QPalette::Inactive, QPalette::HighlightedText);
}

bool isLeftClick(const QWidget* widget, const QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton &&
           widget->rect().contains(mouse->position().toPoint());
}

} // namespace

TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setupUi(this);
    setFixedSize(size());
    QPalette background = palette();
    background.setColor(QPalette::Window, inactiveCaptionTextColor());
    setPalette(background);
    Image1->setPixmap(QPixmap(QString::fromLatin1(widgets::kLogoResource)));
    // The link answers clicks on its text only, as a label sized to its contents does.
    Label5->adjustSize();
    Label5->installEventFilter(this);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmAbout::Label5Click() {
    widgets::UrlOpener::instance().open(QUrl(QString::fromLatin1(kHomePage)));
}

// The window asks for no close button, but a window manager may still close it: that is OK.
void TfmAbout::closeEvent(QCloseEvent* event) {
    accept();
    event->accept();
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label5 && isLeftClick(Label5, event))
        widgets::runHandler(this, [this] { Label5Click(); });
    return QDialog::eventFilter(watched, event);
}
