#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace widgets {

// What another program's change refused.
enum class ConflictKind {
    Changed, // a save: the other program changed the row
    Deleted, // a save: the other program deleted the row
    Delete,  // a delete
};

// The answers to a save or delete that another program's change refused.
enum class ConflictAnswer {
    KeepMine,      // write the user's values (or delete) over the other program's version, or
                   // save a deleted row again under its key
    TakeTheirs,    // drop the user's values and read the row again as the file holds it
    BackToEditing, // change nothing for now
};

// The answers to the question at a first start in a folder without a database file.
enum class FirstStartAnswer {
    NewAddressBook, // make a new, empty file
    ImportContacts, // make a new file with the contacts of vCard or CSV files
    Quit,
};

// Every message box of both programs goes through this interface, so that tests can replace it
// (setInstance) and read what would have been shown.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // The program's error box: stop icon, one OK button, the application title as caption; the
    // text gets a "." when its last character sorts after ".".
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // Before the message loop runs: "Application Error", stop icon, the kind of error, the program
    // module, then the message.
    virtual void showStartupError(const QString& errorKind, const QString& message) = 0;
    // "Confirm", question icon, Yes and No, Yes default, Escape answers No, centred on the screen.
    // True only for Yes.
    virtual bool confirm(QWidget* parent, const QString& question) = 0;
    // The same box for a question whose Yes loses what the user typed: No is the default, so that
    // Enter keeps it.
    virtual bool confirmLoss(QWidget* parent, const QString& question) = 0;
    // A save or delete refused because another program changed or deleted the row: warning icon,
    // the application title as caption, the question, and a button for each answer; Escape and
    // Enter go back, so that neither side's values go by accident.
    virtual ConflictAnswer askConflict(QWidget* parent, const QString& question,
                                       ConflictKind kind) = 0;
    // After the start-up error box for a database file that does not exist: the question icon,
    // the application title as caption, the question, and a button for each answer; Escape
    // quits, Enter makes a new, empty file.
    virtual FirstStartAnswer askFirstStart(const QString& question) = 0;
    // A beep, then a plain box with the text, one OK button, no icon, centred on the screen,
    // captioned with the application title. Returns when the user has closed it.
    virtual void alert(const QString& text) = 0;
    // The information icon, the text, one OK button, the application title as caption: the
    // summary at the end of an import or export.
    virtual void inform(QWidget* parent, const QString& text) = 0;

    static MessageBoxes& instance();
    // Replaces the boxes (a test's fake); nullptr puts the real ones back.
    static void setInstance(MessageBoxes* boxes);
};

// The error box's text: the message with "." added when its last character sorts after ".".
QString errorBoxText(const QString& message);

// The title that captions the program's boxes. It is kept apart from Qt's application display
// name, which the window system would append to every window caption.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// Shows the start-up error box for an error that stopped the program before its message loop,
// naming the error's class ("store::Error").
void reportStartupError(const std::exception& error);

} // namespace widgets
