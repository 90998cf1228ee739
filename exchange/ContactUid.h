#pragma once

#include "ContactRecord.h"

#include <QByteArray>
#include <QString>

namespace exchange {

// The UIDs that name contacts in vCard and iCalendar files, with no column of our own: a
// contact's UID is a name-based UUID of its id and the file's own random salt (the first 16
// bytes that SQLCipher writes at creation and never changes), so it stays the same across
// exports of one file and differs between files. A card imported with a UID of another file
// keeps that UID as the last line of `other` ("UID: ..."), so that it exports back unchanged.
class ContactUids {
public:
    // The file's salt, as Connection::fileSalt reads it.
    explicit ContactUids(const QByteArray& fileSalt);

    QString derived(qint64 id) const;
    // The same for a loan, whose to-do a calendar program keeps by it.
    QString derivedForLoan(qint64 id) const;
    // The kept UID of a stored contact, or the derived one.
    QString uidOf(qint64 id, const QString& other) const;

private:
    QString named(const QByteArray& name) const;

    QByteArray m_salt;
};

QString keptUid(const QString& other);
QString withoutKeptUid(const QString& other);
QString withKeptUid(const QString& other, const QString& uid);

} // namespace exchange
