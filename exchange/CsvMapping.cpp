#include "CsvMapping.h"

#include "DateText.h"

#include <QHash>

namespace exchange {

namespace {

QString normalised(const QString& name) {
    return name.simplified().toLower();
}

QString csvField(const QString& text) {
    return text;
}

QString csvField(double days) {
    return csvDateField(days);
}

} // namespace

CsvColumns::CsvColumns(const QStringList& header) {
    for (const QString& name : header) {
        const QString key = normalised(name);
        Column column = meaning(key);
        column.label = name.trimmed();
        for (int i = 1; i <= kEventCount; ++i) {
            if (key == QStringLiteral("timer%1").arg(i)) {
                column = {Role::Timer, nullptr, i, name};
            } else if (key == QStringLiteral("ts%1").arg(i)) {
                column = {Role::EventText, nullptr, i, name};
            }
        }
        m_loansList = m_loansList || key == QLatin1String("zaemi_id");
        m_columns.append(column);
    }
}

CsvColumns::Column CsvColumns::meaning(const QString& key) {
    struct Names {
        Role role;
        QString ContactRecord::*text;
        QStringList names;
    };
    static const QHash<QString, Column> columns = [] {
        const Names table[] = {
            {Role::Uid, nullptr, {"uid"}},
            {Role::Text,
             &ContactRecord::ime,
             {"ime", "first name", "firstname", "given name", "given"}},
            {Role::Text,
             &ContactRecord::prezime,
             {"prezime", "second name", "middle name", "additional name", "additional names"}},
            {Role::Text,
             &ContactRecord::familia,
             {"familia", "last name", "lastname", "family name", "surname"}},
            {Role::FullName, nullptr, {"name", "full name", "display name"}},
            {Role::Rd,
             nullptr,
             {"rd", "birthday", "birth day", "birth date", "date of birth", "bday"}},
            {Role::Other, nullptr, {"other", "notes", "note"}},
            {Role::Adres, nullptr, {"adres", "address", "home address", "address 1 - formatted"}},
            {Role::Text, &ContactRecord::tel, {"tel"}},
            {Role::Text, &ContactRecord::tel1, {"tel1"}},
            {Role::Text, &ContactRecord::tel2, {"tel2"}},
            {Role::Phone,
             nullptr,
             {"phone", "telephone", "mobile", "mobile phone", "home phone", "business phone",
              "work phone", "primary phone", "phone 1 - value", "phone 2 - value",
              "phone 3 - value"}},
            {Role::Text, &ContactRecord::status, {"status"}},
        };
        QHash<QString, Column> byName;
        for (const Names& entry : table) {
            for (const QString& name : entry.names) {
                byName.insert(name, {entry.role, entry.text, 0, QString()});
            }
        }
        return byName;
    }();
    return columns.value(key);
}

ContactRecord CsvColumns::contact(const QStringList& fields) const {
    ContactRecord r;
    QStringList extras;
    QString fullName;
    const auto keep = [&](const QString& label, const QString& value) {
        extras.append(QStringLiteral("%1: %2").arg(label, value));
    };
    const auto date = [&](const Column& column, const QString& value, double* target) {
        const std::optional<double> parsed = datetext::parseDate(value);
        if (parsed && *target == 0) {
            *target = *parsed;
        } else {
            keep(column.label, value);
        }
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& value = fields.at(i);
        if (value.isEmpty()) {
            continue;
        }
        const Column column = i < m_columns.size() ? m_columns.at(i) : Column();
        switch (column.role) {
        case Role::Uid:
            r.uid = value.trimmed();
            break;
        case Role::Text:
            r.*column.text = value;
            break;
        case Role::FullName:
            fullName = value;
            break;
        case Role::Rd:
            date(column, value, &r.rd);
            break;
        case Role::Other:
            r.other = r.other.isEmpty() ? value : r.other + QLatin1Char('\n') + value;
            break;
        case Role::Adres:
            if (r.adres.isEmpty()) {
                r.adres = value;
            } else {
                keep(column.label, value);
            }
            break;
        case Role::Phone: {
            QString* free = r.tel.isEmpty()    ? &r.tel
                            : r.tel1.isEmpty() ? &r.tel1
                            : r.tel2.isEmpty() ? &r.tel2
                                               : nullptr;
            if (free) {
                *free = value;
            } else {
                keep(column.label, value);
            }
            break;
        }
        case Role::Timer:
            date(column, value, &r.timers[column.slot - 1]);
            break;
        case Role::EventText:
            r.texts[column.slot - 1] = value;
            break;
        case Role::Keep:
            keep(column.label.isEmpty() ? QStringLiteral("Column %1").arg(i + 1) : column.label,
                 value);
            break;
        }
    }
    if (r.ime.isEmpty() && r.prezime.isEmpty() && r.familia.isEmpty()) {
        splitFullName(fullName, &r);
    } else if (!fullName.isEmpty() && fullName.simplified() != r.displayName()) {
        keep(QStringLiteral("Name"), fullName);
    }
    if (!extras.isEmpty()) {
        r.other = (r.other.isEmpty() ? extras : QStringList{r.other} + extras).join('\n');
    }
    return r;
}

QStringList contactsCsvHeader() {
    return QStringList{QStringLiteral("uid")} + contactColumnNames();
}

QStringList contactsCsvRow(const ContactRecord& record) {
    QStringList row{record.uid};
    forEachColumn(record, [&](const auto& value) { row.append(csvField(value)); });
    return row;
}

QString csvDateField(double days) {
    return days == 0 ? QString() : datetext::formatDate(days, datetext::Style::Extended);
}

} // namespace exchange
