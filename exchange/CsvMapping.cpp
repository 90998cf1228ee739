#include "CsvMapping.h"

#include "DateText.h"

#include <QHash>

namespace exchange {

namespace {

QString normalised(const QString& name) {
    return name.simplified().toLower();
}

} // namespace

CsvColumns::CsvColumns(const QStringList& header) {
    static const QHash<QString, Role> roles{
        {"uid", Role::Uid},
        {"ime", Role::Ime},
        {"first name", Role::Ime},
        {"firstname", Role::Ime},
        {"given name", Role::Ime},
        {"given", Role::Ime},
        {"prezime", Role::Prezime},
        {"second name", Role::Prezime},
        {"middle name", Role::Prezime},
        {"additional name", Role::Prezime},
        {"additional names", Role::Prezime},
        {"familia", Role::Familia},
        {"last name", Role::Familia},
        {"lastname", Role::Familia},
        {"family name", Role::Familia},
        {"surname", Role::Familia},
        {"name", Role::FullName},
        {"full name", Role::FullName},
        {"display name", Role::FullName},
        {"rd", Role::Rd},
        {"birthday", Role::Rd},
        {"birth day", Role::Rd},
        {"birth date", Role::Rd},
        {"date of birth", Role::Rd},
        {"bday", Role::Rd},
        {"other", Role::Other},
        {"notes", Role::Other},
        {"note", Role::Other},
        {"adres", Role::Adres},
        {"address", Role::Adres},
        {"home address", Role::Adres},
        {"address 1 - formatted", Role::Adres},
        {"tel", Role::Tel},
        {"tel1", Role::Tel1},
        {"tel2", Role::Tel2},
        {"phone", Role::Phone},
        {"telephone", Role::Phone},
        {"mobile", Role::Phone},
        {"mobile phone", Role::Phone},
        {"home phone", Role::Phone},
        {"business phone", Role::Phone},
        {"work phone", Role::Phone},
        {"primary phone", Role::Phone},
        {"phone 1 - value", Role::Phone},
        {"phone 2 - value", Role::Phone},
        {"phone 3 - value", Role::Phone},
        {"status", Role::Status},
    };
    for (const QString& name : header) {
        const QString key = normalised(name);
        Column column{roles.value(key, Role::Keep), 0, name.trimmed()};
        for (int i = 1; i <= kEventCount; ++i) {
            if (key == QStringLiteral("timer%1").arg(i)) {
                column = {Role::Timer, i, name};
            } else if (key == QStringLiteral("ts%1").arg(i)) {
                column = {Role::Text, i, name};
            }
        }
        m_loansList = m_loansList || key == QLatin1String("zaemi_id");
        m_columns.append(column);
    }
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
        const Column column =
            i < m_columns.size() ? m_columns.at(i) : Column{Role::Keep, 0, QString()};
        switch (column.role) {
        case Role::Uid:
            r.uid = value.trimmed();
            break;
        case Role::Ime:
            r.ime = value;
            break;
        case Role::Prezime:
            r.prezime = value;
            break;
        case Role::Familia:
            r.familia = value;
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
        case Role::Tel:
            r.tel = value;
            break;
        case Role::Tel1:
            r.tel1 = value;
            break;
        case Role::Tel2:
            r.tel2 = value;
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
        case Role::Text:
            r.texts[column.slot - 1] = value;
            break;
        case Role::Status:
            r.status = value;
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

QStringList contactsCsvRow(const ContactRecord& r) {
    QStringList row{r.uid,   r.ime,   r.prezime, r.familia, csvDateField(r.rd),
                    r.other, r.adres, r.tel,     r.tel1,    r.tel2};
    for (const double timer : r.timers) {
        row.append(csvDateField(timer));
    }
    for (const QString& text : r.texts) {
        row.append(text);
    }
    row.append(r.status);
    return row;
}

QString csvDateField(double days) {
    return days == 0 ? QString() : datetext::formatDate(days, datetext::Style::Extended);
}

} // namespace exchange
