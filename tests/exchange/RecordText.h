#pragma once

#include "ContactRecord.h"
#include "DateText.h"

#include <QMap>
#include <QStringList>

// A contact's columns as texts (dates as 1985-04-12, a yearless one as --04-12, events as
// "date text"), so that a failed comparison shows which column differs.
inline QMap<QString, QString> recordColumns(const exchange::ContactRecord& r) {
    const auto date = [](double days) {
        return days == 0
                   ? QString()
                   : exchange::datetext::formatDate(days, exchange::datetext::Style::Extended);
    };
    QMap<QString, QString> columns{
        {"uid", r.uid}, {"rd", date(r.rd)}, {"other", r.other}, {"adres", r.adres}};
    // Every text column the record holds, so that a column added to it is compared too.
    for (const exchange::TextColumn& column : exchange::textColumns())
        columns.insert(QString::fromLatin1(column.name), r.*column.member);
    for (int i = 0; i < exchange::kEventCount; ++i) {
        columns.insert(QStringLiteral("event%1").arg(i + 1),
                       (date(r.timers[i]) + ' ' + r.texts[i]).trimmed());
    }
    return columns;
}

inline QString recordText(const exchange::ContactRecord& r) {
    QStringList lines;
    const QMap<QString, QString> columns = recordColumns(r);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        lines << it.key() + '=' + it.value();
    return lines.join('\n');
}

// The columns a case names must hold its values; the others must be empty.
inline QString columnsDiffer(const exchange::ContactRecord& r, const QMap<QString, QString>& want) {
    const QMap<QString, QString> got = recordColumns(r);
    for (auto it = got.begin(); it != got.end(); ++it) {
        if (it.value() != want.value(it.key())) {
            return QStringLiteral("%1: got \"%2\", expected \"%3\"")
                .arg(it.key(), it.value(), want.value(it.key()));
        }
    }
    return {};
}
