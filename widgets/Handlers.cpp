#include "Handlers.h"

#include "MessageBoxes.h"

#include "DataSet.h"
#include "Error.h"

#include <QWidget>

namespace widgets {
namespace {

QString nounOf(const store::DataSet& rows) {
    return rows.rowNoun().isEmpty() ? QStringLiteral("row") : rows.rowNoun();
}

QString rowName(const store::DataSet& rows, const store::ConflictDetails& details) {
    const QString noun = nounOf(rows);
    return details.caption.isEmpty() ? QStringLiteral("this %1").arg(noun)
                                     : QStringLiteral("the %1 \"%2\"").arg(noun, details.caption);
}

// Both sides of every field that differs, so that the user knows what each answer keeps.
QString differences(const store::ConflictDetails& details) {
    QString lines;
    for (const store::ConflictField& field : details.fields) {
        lines += field.typed ? QStringLiteral("%1: typed \"%2\"; in the file \"%3\"\n")
                                   .arg(field.name, field.mine, field.theirs)
                             : QStringLiteral("%1: not typed here; in the file \"%2\"\n")
                                   .arg(field.name, field.theirs);
    }
    return lines.isEmpty() ? lines : lines + QLatin1Char('\n');
}

QString deletedRowQuestion(const store::DataSet& rows, const store::ConflictDetails& details) {
    return QStringLiteral("Another program deleted %1 since it was read, so what was typed was "
                          "not saved.\n\n"
                          "Save it again: save the %2 with what was typed under its old number "
                          "%3, so that whatever names that number (a contact's loans) belongs "
                          "to it again.\n"
                          "Let it go: drop what was typed; the %2 stays deleted.\n"
                          "Back to editing: keep what was typed, unsaved, for now.")
        .arg(rowName(rows, details), nounOf(rows), details.key.toString());
}

QString changedRowQuestion(const store::DataSet& rows, const store::ConflictDetails& details) {
    return QStringLiteral("Another program changed %1 since it was read, so what was typed was "
                          "not saved.\n\n%2"
                          "Keep my values: save the fields typed here over the file's values; "
                          "the other program's changes to the fields not typed here stay.\n"
                          "Take the other version: drop what was typed and show the %3 as the "
                          "file holds it now.\n"
                          "Back to editing: keep what was typed, unsaved, for now.")
        .arg(rowName(rows, details), differences(details), nounOf(rows));
}

QString deleteQuestion(const store::DataSet& rows, const store::ConflictDetails& details) {
    return QStringLiteral("Another program %1 %2 since it was read, so it was not deleted.\n\n%3"
                          "Delete anyway: delete it as the file holds it now.\n"
                          "Take the other version: show it as the file holds it now, or no "
                          "more if it was deleted.\n"
                          "Back: leave it as it is.")
        .arg(details.rowDeleted ? QStringLiteral("deleted") : QStringLiteral("changed"),
             rowName(rows, details), differences(details));
}

ConflictKind conflictKind(const store::ConflictError& conflict) {
    if (conflict.operation() == store::ConflictError::Operation::Delete)
        return ConflictKind::Delete;
    return conflict.details().rowDeleted ? ConflictKind::Deleted : ConflictKind::Changed;
}

QString conflictQuestion(const store::DataSet& rows, const store::ConflictError& conflict) {
    switch (conflictKind(conflict)) {
    case ConflictKind::Changed:
        break;
    case ConflictKind::Deleted:
        return deletedRowQuestion(rows, conflict.details());
    case ConflictKind::Delete:
        return deleteQuestion(rows, conflict.details());
    }
    return changedRowQuestion(rows, conflict.details());
}

HandlerResult resolveConflict(QWidget* window, const store::ConflictError& conflict) {
    store::DataSet* rows = conflict.dataSet();
    if (!rows) {
        MessageBoxes::instance().showError(window, conflict.message());
        return HandlerResult::Failed;
    }
    const bool deleting = conflict.operation() == store::ConflictError::Operation::Delete;
    switch (MessageBoxes::instance().askConflict(window, conflictQuestion(*rows, conflict),
                                                 conflictKind(conflict))) {
    case ConflictAnswer::KeepMine:
        return runHandler(window, [rows, deleting] {
            deleting ? rows->DeleteOverwriting() : rows->PostOverwriting();
            rows->Refresh();
        });
    case ConflictAnswer::TakeTheirs:
        return runHandler(window, [rows] {
            rows->Cancel();
            rows->Refresh();
        });
    case ConflictAnswer::BackToEditing:
        break;
    }
    return HandlerResult::BackToEditing;
}

} // namespace

HandlerResult reportHandlerError(QObject* context, const std::exception& error) noexcept {
    try {
        auto* widget = qobject_cast<QWidget*>(context);
        QWidget* window = widget ? widget->window() : nullptr;
        if (const auto* conflict = dynamic_cast<const store::ConflictError*>(&error))
            return resolveConflict(window, *conflict);
        MessageBoxes::instance().showError(window, QString::fromUtf8(error.what()));
    } catch (...) {
        // Showing the box itself failed; there is nothing left to tell the user with.
    }
    return HandlerResult::Failed;
}

} // namespace widgets
