#include "FirstStart.h"

#include "ContactTransfer.h"

#include "Handlers.h"
#include "MessageBoxes.h"

#include "Importer.h"

#include "NewDatabase.h"

#include "PasswordSetting.h"
#include "Schema.h"

#include <QDir>

namespace trelvo {

namespace {

QString databasePath() {
    return QDir::current().absoluteFilePath(QString::fromLatin1(store::schema::kDatabaseFileName));
}

QString question(const QString& password) {
    QString text = QStringLiteral("There is no address book in %1 yet.\n\n"
                                  "New address book: make an empty one there.\n"
                                  "Import contacts…: make one there with the contacts of vCard "
                                  "or CSV files.\n"
                                  "Quit: make nothing.")
                       .arg(QDir::toNativeSeparators(QDir::currentPath()));
    if (password == store::PasswordSetting::defaultPassword()) {
        text += QStringLiteral("\n\nNo DatabasePassword is set, so the file will be encrypted "
                               "with the built-in password, which anyone can read in the "
                               "README; run \"contactdb passwd\" there to set one of your own.");
    }
    return text;
}

bool makeEmpty(const QString& password) {
    contactdb::createDatabaseFile(databasePath(), password);
    return true;
}

// A damaged file fails the import inside the file's making, which then leaves no file behind.
bool makeWithContacts(const QString& password) {
    const QStringList paths = contactimport::chooseFiles(nullptr);
    if (paths.isEmpty())
        return false;
    exchange::ImportReport report;
    contactdb::createDatabaseFile(databasePath(), password, [&](store::Connection& connection) {
        report = exchange::importFiles(connection, paths, {false, false, 0});
    });
    widgets::MessageBoxes::instance().inform(nullptr, contactimport::summary(paths, report));
    return true;
}

} // namespace

bool offerNewAddressBook() {
    const QString password = store::PasswordSetting::databasePassword();
    for (;;) {
        const widgets::FirstStartAnswer answer =
            widgets::MessageBoxes::instance().askFirstStart(question(password));
        if (answer == widgets::FirstStartAnswer::Quit)
            return false;
        bool made = false;
        widgets::runHandler(nullptr, [&] {
            made = answer == widgets::FirstStartAnswer::NewAddressBook ? makeEmpty(password)
                                                                       : makeWithContacts(password);
        });
        if (made)
            return true;
    }
}

} // namespace trelvo
