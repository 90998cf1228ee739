#include "CsvMapping.h"

#include "DateText.h"
#include "DateTime.h"
#include "VCard.h"

#include <QHash>

#include <algorithm>
#include <array>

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

// Outlook writes this for a date it does not have.
bool isUnsetOutlookDate(const QString& value) {
    return value == QLatin1String("0/0/00");
}

// Google writes all the numbers of one kind into one cell.
QStringList phonesOf(const QString& value) {
    QStringList phones;
    for (const QString& phone : value.split(QLatin1String(":::"), Qt::SkipEmptyParts))
        if (!phone.trimmed().isEmpty())
            phones.append(phone.trimmed());
    return phones;
}

// Thunderbird's Birth Year, Month and Day; a birthday without a year has an empty one.
std::optional<double> birthDate(const std::array<QString, 3>& parts) {
    bool yearOk = true;
    const int year =
        parts[0].trimmed().isEmpty() ? datetext::kYearlessYear : parts[0].toInt(&yearOk);
    bool monthOk = false;
    bool dayOk = false;
    const QDate date(year, parts[1].toInt(&monthOk), parts[2].toInt(&dayOk));
    if (!yearOk || !monthOk || !dayOk || year <= 0 || !date.isValid())
        return std::nullopt;
    return store::datetime::fromDate(date);
}

// What a row writes over several cells: the home address in ADR's order, the birthday in
// year, month and day.
struct SplitCells {
    QStringList address = QStringList(7);
    std::array<QString, 3> birth;
    std::array<QString, 3> birthLabels;

    void placeInto(ContactRecord* r, QStringList* extras) const;
};

void SplitCells::placeInto(ContactRecord* r, QStringList* extras) const {
    const QString homeAddress = addressText(address);
    if (!homeAddress.isEmpty() && r->adres.isEmpty())
        r->adres = homeAddress;
    else if (!homeAddress.isEmpty())
        extras->append(QStringLiteral("Home address: ") + homeAddress);
    if (birth[1].isEmpty() && birth[2].isEmpty())
        return;
    const std::optional<double> birthday = birthDate(birth);
    if (birthday && r->rd == 0) {
        r->rd = *birthday;
        return;
    }
    for (size_t i = 0; i < birth.size(); ++i)
        if (!birth[i].isEmpty())
            extras->append(QStringLiteral("%1: %2").arg(birthLabels[i], birth[i]));
}

} // namespace

CsvColumns::CsvColumns(const QList<CsvRow>& rows)
    : CsvColumns(rows.isEmpty() ? QStringList() : rows.first().fields) {
    for (qsizetype row = 1; row < rows.size(); ++row)
        learnDates(rows.at(row).fields);
}

CsvColumns::CsvColumns(const QStringList& header) {
    bool birthMonth = false;
    for (const QString& name : header)
        birthMonth = birthMonth || normalised(name) == QLatin1String("birth month");
    for (const QString& name : header) {
        const QString key = normalised(name);
        Column column = meaning(key);
        column.label = name.trimmed();
        for (int i = 1; i <= kEventCount; ++i)
            if (key == QStringLiteral("timer%1").arg(i))
                column = {Role::Timer, nullptr, i, name};
            else if (key == QStringLiteral("ts%1").arg(i))
                column = {Role::EventText, nullptr, i, name};
        // Beside a Birth Month, Birth Day is the day of the month (Thunderbird).
        if (birthMonth && key == QLatin1String("birth day"))
            column = {Role::BirthPart, nullptr, 2, column.label};
        m_loansList = m_loansList || key == QLatin1String("zaemi_id");
        m_columns.append(column);
    }
}

bool CsvColumns::namesKnownColumns() const {
    return std::any_of(
        m_columns.begin(), m_columns.end(),
        [](const Column& column) { return column.role != Role::Keep; });
}

void CsvColumns::learnDates(const QStringList& fields) {
    for (qsizetype i = 0; i < qMin(fields.size(), m_columns.size()) && !m_dayFirstSeen; ++i) {
        const Role role = m_columns.at(i).role;
        if ((role != Role::Rd && role != Role::Timer) || !fields.at(i).contains('/'))
            continue;
        const std::optional<datetext::SlashOrder> order = datetext::slashOrderOf(fields.at(i));
        m_dayFirstSeen = order == datetext::SlashOrder::DayFirst;
        if (order)
            m_slashOrder = *order;
    }
}

std::optional<double> CsvColumns::parsedDate(const QString& value) const {
    const std::optional<double> date = datetext::parseDate(value);
    return date ? date : datetext::parseSlashDate(value, m_slashOrder);
}

CsvColumns::Column CsvColumns::meaning(const QString& key) {
    struct Names {
        Role role;
        QString ContactRecord::*text;
        QStringList names;
        int slot = 0;
    };
    // The other names of our text columns in address-book exports.
    static const QHash<QString, QStringList> aliases = {
        {"ime", {"first name", "firstname", "given name", "given"}},
        {"prezime", {"second name", "middle name", "additional name", "additional names"}},
        {"familia", {"last name", "lastname", "family name", "surname"}},
    };
    static const QHash<QString, Column> columns = [] {
        std::vector<Names> table = {
            {Role::Uid, nullptr, {"uid"}},
            {Role::FullName, nullptr, {"name", "full name", "display name"}},
            {Role::Rd,
             nullptr,
             {"rd", "birthday", "birth day", "birth date", "date of birth", "bday"}},
            {Role::Other, nullptr, {"other", "notes", "note"}},
            {Role::Adres, nullptr, {"adres", "address", "address 1 - formatted"}},
            {Role::AddressPart,
             nullptr,
             {"home street", "home street 2", "home street 3", "home address", "home address 2"},
             2},
            {Role::AddressPart, nullptr, {"home city"}, 3},
            {Role::AddressPart, nullptr, {"home state"}, 4},
            {Role::AddressPart, nullptr, {"home postal code", "home zipcode"}, 5},
            {Role::AddressPart, nullptr, {"home country", "home country/region"}, 6},
            {Role::BirthPart, nullptr, {"birth year"}, 0},
            {Role::BirthPart, nullptr, {"birth month"}, 1},
            {Role::Phone,
             nullptr,
             {"phone", "telephone", "mobile", "mobile phone", "home phone", "business phone",
              "work phone", "primary phone", "mobile number", "phone 1 - value", "phone 2 - value",
              "phone 3 - value"}},
        };
        for (const TextColumn& column : textColumns()) {
            const QString name = QString::fromLatin1(column.name);
            table.push_back({Role::Text, column.member, QStringList{name} + aliases.value(name)});
        }
        QHash<QString, Column> byName;
        for (const Names& entry : table) {
            for (const QString& name : entry.names) {
                byName.insert(name, {entry.role, entry.text, entry.slot, QString()});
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
        const std::optional<double> parsed = parsedDate(value);
        if (parsed && *target == 0) {
            *target = *parsed;
        } else {
            keep(column.label, value);
        }
    };
    const auto phone = [&](const Column& column, const QString& number) {
        QString* free = r.tel.isEmpty()    ? &r.tel
                        : r.tel1.isEmpty() ? &r.tel1
                        : r.tel2.isEmpty() ? &r.tel2
                                           : nullptr;
        if (free) {
            *free = number;
        } else {
            keep(column.label, number);
        }
    };
    SplitCells split;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& value = fields.at(i);
        if (value.isEmpty() || isUnsetOutlookDate(value))
            continue;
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
            if (r.adres.isEmpty())
                r.adres = value;
            else
                keep(column.label, value);
            break;
        case Role::AddressPart: {
            QString& part = split.address[column.slot];
            part = part.isEmpty() ? value : part + QLatin1Char('\n') + value;
            break;
        }
        case Role::Phone:
            for (const QString& number : phonesOf(value))
                phone(column, number);
            break;
        case Role::BirthPart:
            split.birth[column.slot] = value;
            split.birthLabels[column.slot] = column.label;
            break;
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
    split.placeInto(&r, &extras);
    if (r.ime.isEmpty() && r.prezime.isEmpty() && r.familia.isEmpty())
        splitFullName(fullName, &r);
    else if (!fullName.isEmpty() && fullName.simplified() != r.displayName())
        keep(QStringLiteral("Name"), fullName);
    if (!extras.isEmpty())
        r.other = (r.other.isEmpty() ? extras : QStringList{r.other} + extras).join('\n');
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
