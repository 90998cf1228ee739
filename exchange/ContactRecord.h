#pragma once

#include "Schema.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace exchange {

using store::schema::kEventCount;

// One contact as it moves in or out: the columns of danni (dates as day counts, 0 for "not
// set", texts empty for null) and the UID that names it in vCard and iCalendar files.
struct ContactRecord {
    qint64 id = 0; // 0 until the contact is in the file
    QString uid;
    QString ime;
    QString prezime;
    QString familia;
    double rd = 0;
    QString other;
    QString adres;
    QString tel;
    QString tel1;
    QString tel2;
    std::array<double, kEventCount> timers{};
    std::array<QString, kEventCount> texts;
    QString status;

    // The name parts that are not empty, joined by single blanks: what a card's FN and the
    // messages show.
    QString displayName() const;
};

// Each contact's displayName by its id: the loans name their contact by id.
QHash<qint64, QString> contactNames(const QList<ContactRecord>& contacts);
// A name as a list or a calendar shows it: "(no name)" for an empty one.
QString nameOrNone(const QString& name);

// The name parts of a name written in one piece: "Ana Petrova" gives the first and last name;
// three words and more give the first, the middle ones as the second name, and the last.
void splitFullName(const QString& fullName, ContactRecord* record);

namespace columnwalk {

// How many of danni's columns a member of the record holds: one, or one per element of an array.
template <typename Member> constexpr int columnsIn = 1;
template <typename T, std::size_t N> constexpr int columnsIn<std::array<T, N>> = int(N);

template <typename Visit, typename Member> void visitMember(Visit& visit, Member& member) {
    if constexpr (columnsIn<std::remove_const_t<Member>> == 1)
        visit(member);
    else
        for (auto& element : member)
            visit(element);
}

// The members hold every column of danni after id, or the build fails here.
template <typename Visit, typename... Members> void visitAll(Visit& visit, Members&... members) {
    static_assert((columnsIn<std::remove_const_t<Members>> + ...) ==
                      store::schema::kContactColumnCount - 1,
                  "danni and the exchange record differ: give the new column a member in "
                  "ContactRecord and a place in forEachColumn, in danni's order");
    (visitMember(visit, members), ...);
}

} // namespace columnwalk

// Calls visit with each column after id as the record holds it, in danni's order (ime ..
// status): a QString for a text, a double for a date. Record is ContactRecord, or const
// ContactRecord for reading. The writer, the reader and the CSV export all walk this one list.
template <typename Record, typename Visit> void forEachColumn(Record& r, Visit&& visit) {
    columnwalk::visitAll(visit, r.ime, r.prezime, r.familia, r.rd, r.other, r.adres, r.tel, r.tel1,
                         r.tel2, r.timers, r.texts, r.status);
}

// The text columns that a record holds in a member of their own (the events' texts apart): the
// column's name, how a message names it, the member.
struct TextColumn {
    const char* name;
    const char* meaning;
    QString ContactRecord::*member;
};
const std::vector<TextColumn>& textColumns();

// The names of those columns; their values with empty texts and unset dates as null.
QStringList contactColumnNames();
QVariantList columnValues(const ContactRecord& record);

// The first text column whose value is longer than the column holds, as a sentence naming the
// column ("the first name (ime) has 201 characters, more than the 200 it holds"); empty if
// every text fits.
QString oversizedText(const ContactRecord& record);

} // namespace exchange
