#include "UNewPerson.h"

#include "MainWindowParts.h"

#include "ButtonKeys.h"
#include "DBDateEdit.h"
#include "DateEntryFormat.h"
#include "FieldLink.h"
#include "Handlers.h"
#include "NamedComponent.h"

#include "DataSet.h"
#include "DataSource.h"

#include <QCloseEvent>
#include <QKeyEvent>

TfmNewPerson* fmNewPerson = nullptr;

TfmNewPerson::TfmNewPerson(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setupUi(this);
    setFixedSize(size());
    bindToMainWindow(parent);
    connect(cxButton1, &QPushButton::clicked, this, &TfmNewPerson::okPressed);
    widgets::pressFocusedButtonsOnEnter(this);
    // No control is named active: the page control's tabs take the focus.
    PageControl1->setFocus(Qt::OtherFocusReason);
    widgets::runHandler(this, [this] { FormCreate(); });
}

void TfmNewPerson::bindToMainWindow(QWidget* mainWindow) {
    const QString asking = objectName();
    m_contacts = widgets::namedComponent<store::DataSet>(mainWindow, "tbldanni", asking);
    widgets::FieldLink::bindAll(this, mainWindowSource(mainWindow, "DataSource1", asking));
    const store::Clock* clock = mainWindowClock(mainWindow, asking);
    for (widgets::DBDateEdit* date : findChildren<widgets::DBDateEdit*>())
        date->setClock(clock);
}

void TfmNewPerson::FormCreate() {
    widgets::DateEntryFormat::instance().recompute();
}

void TfmNewPerson::cxButton1Click() {
    widgets::FieldLink::commitAll(this);
    m_contacts->Refresh();
}

// The window asks for no close button, but a window manager may still close it (Alt+F4, its task
// bar): that does what OK does, so that nothing typed is left behind unseen.
void TfmNewPerson::closeEvent(QCloseEvent* event) {
    event->ignore();
    okPressed();
}

void TfmNewPerson::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Escape does not close the window.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// OK carries the modal result before its handler runs, and the window closes after it, also when
// the save was refused: the row then stays pending in the table with everything typed. It stays
// open while a field holds input that could not be taken into the row, which closing would lose,
// and when the user chose to go back to editing after another program changed the contact.
void TfmNewPerson::okPressed() {
    setResult(QDialog::Accepted);
    const widgets::HandlerResult result = widgets::runHandler(this, [this] { cxButton1Click(); });
    if (result != widgets::HandlerResult::BackToEditing &&
        !widgets::FieldLink::anyUntakenInput(this))
        accept();
}
