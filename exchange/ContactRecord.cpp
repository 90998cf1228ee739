#include "ContactRecord.h"

#include "Field.h"
#include "Schema.h"

#include <QHash>
#include <QStringList>

namespace exchange {

namespace {

QVariant columnValue(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant columnValue(double days) {
    return days == 0 ? QVariant() : QVariant(days);
}

int columnSize(const QString& name) {
    static const QHash<QString, int> sizes = [] {
        QHash<QString, int> columns;
        for (const store::FieldDef& column : store::schema::contactColumns())
            columns.insert(column.name, column.size);
        return columns;
    }();
    return sizes.value(name);
}

QString tooLong(const QString& meaning, const QString& column, qsizetype length, int size) {
    return QStringLiteral("%1 (%2) has %3 characters, more than the %4 it holds")
        .arg(meaning, column)
        .arg(length)
        .arg(size);
}

} // namespace

const std::vector<TextColumn>& textColumns() {
    static const std::vector<TextColumn> columns = {
        {"ime", "the first name", &ContactRecord::ime},
        {"prezime", "the second name", &ContactRecord::prezime},
        {"familia", "the last name", &ContactRecord::familia},
        {"tel", "the first phone", &ContactRecord::tel},
        {"tel1", "the second phone", &ContactRecord::tel1},
        {"tel2", "the third phone", &ContactRecord::tel2},
        {"status", "the status", &ContactRecord::status},
    };
    return columns;
}

QString ContactRecord::displayName() const {
    QString name;
    for (const QString* part : {&ime, &prezime, &familia}) {
        const QStringView trimmed = QStringView(*part).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!name.isEmpty())
            name.append(QLatin1Char(' '));
        name.append(trimmed);
    }
    return name;
}

QHash<qint64, QString> contactNames(const QList<ContactRecord>& contacts) {
    QHash<qint64, QString> names;
    names.reserve(contacts.size());
    for (const ContactRecord& contact : contacts)
        names.insert(contact.id, contact.displayName());
    return names;
}

QString nameOrNone(const QString& name) {
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

void splitFullName(const QString& fullName, ContactRecord* record) {
    const QStringList words = fullName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    record->ime = words.first();
    if (words.size() > 1) {
        record->familia = words.last();
        record->prezime = words.mid(1, words.size() - 2).join(QLatin1Char(' '));
    }
}

QStringList contactColumnNames() {
    return store::schema::columnNamesWithoutKey(store::schema::contactColumns());
}

QVariantList columnValues(const ContactRecord& record) {
    QVariantList values;
    values.reserve(store::schema::kContactColumnCount); // with room for the id an update appends
    forEachColumn(record, [&](const auto& value) { values.append(columnValue(value)); });
    return values;
}

QString oversizedText(const ContactRecord& record) {
    // Looked up once: an import checks every contact it reads.
    static const std::vector<int> sizes = [] {
        std::vector<int> columns;
        for (const TextColumn& column : textColumns())
            columns.push_back(columnSize(QString::fromLatin1(column.name)));
        return columns;
    }();
    static const std::array<int, kEventCount> eventSizes = [] {
        std::array<int, kEventCount> events{};
        for (int i = 0; i < kEventCount; ++i)
            events[i] = columnSize(QStringLiteral("ts%1").arg(i + 1));
        return events;
    }();
    const std::vector<TextColumn>& columns = textColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const qsizetype length = store::characterCount(record.*columns[i].member);
        if (length > sizes[i]) {
            return tooLong(QString::fromLatin1(columns[i].meaning),
                           QString::fromLatin1(columns[i].name), length, sizes[i]);
        }
    }
    for (int i = 0; i < kEventCount; ++i) {
        const qsizetype length = store::characterCount(record.texts[i]);
        if (length > eventSizes[i]) {
            return tooLong(QStringLiteral("the text of event %1").arg(i + 1),
                           QStringLiteral("ts%1").arg(i + 1), length, eventSizes[i]);
        }
    }
    return {};
}

} // namespace exchange
