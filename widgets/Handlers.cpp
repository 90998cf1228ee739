#include "Handlers.h"

#include "MessageBoxes.h"

#include "DataSet.h"
#include "Error.h"

#include <QWidget>

namespace widgets {
namespace {

QString conflictQuestion(const store::DataSet& rows, bool deleting) {
    const QString noun = rows.rowNoun().isEmpty() ? QStringLiteral("row") : rows.rowNoun();
    const QString caption = rows.rowCaption();
    const QString row = caption.isEmpty() ? QStringLiteral("this %1").arg(noun)
                                          : QStringLiteral("the %1 \"%2\"").arg(noun, caption);
    if (deleting)
        return QStringLiteral("Another program changed or deleted %1 since it was read, so it was "
                              "not deleted.\n\n"
                              "Delete anyway: delete it as the file holds it now.\n"
                              "Take the other version: show it as the file holds it now, or no "
                              "more if it was deleted.\n"
                              "Back: leave it as it is.")
            .arg(row);
    return QStringLiteral("Another program changed or deleted %1 since it was read, so what was "
                          "typed was not saved.\n\n"
                          "Keep my values: save what was typed over the other program's version.\n"
                          "Take the other version: drop what was typed and show the %2 as the "
                          "file holds it now.\n"
                          "Back to editing: keep what was typed, unsaved, for now.")
        .arg(row, noun);
}

HandlerResult resolveConflict(QWidget* window, const store::ConflictError& conflict) {
    store::DataSet* rows = conflict.dataSet();
    if (!rows) {
        MessageBoxes::instance().showError(window, conflict.message());
        return HandlerResult::Failed;
    }
    const bool deleting = conflict.operation() == store::ConflictError::Operation::Delete;
    switch (
        MessageBoxes::instance().askConflict(window, conflictQuestion(*rows, deleting), deleting)) {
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
