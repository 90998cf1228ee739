#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace store {

class Connection;

// The contacts' searched texts, case-folded, and their birth months, held in memory so that a
// search or a month pick is a scan of memory instead of the file. refresh() reads the table again
// only when another connection has committed to the file since it last read it. Each answer lists
// ids in the order in which the engine delivers the table's rows, the order of the unordered
// queries that it stands for:
//   containing(part)  where contains_ci_any(part, <the searched columns>)
//   bornIn(month)     where month(rd) = month
//   all()             every contact
class ContactSearch {
public:
    // Errors carry componentName: the data set whose rows the answers stand for.
    ContactSearch(Connection* connection, const QString& componentName);

    void refresh();

    const std::vector<qint64>& all() const { return m_ids; }
    std::vector<qint64> containing(const QString& part) const;
    std::vector<qint64> bornIn(int month) const;

private:
    void read();
    // Marks the contacts whose folded texts hold the needle, which is not empty.
    void markFolded(const QByteArray& needle, std::vector<char>& matched) const;
    void markFoldedRun(const QByteArray& needle, size_t firstContact, size_t endContact,
                       std::vector<char>& matched) const;

    // A contact with a searched text that is not shortest-form UTF-8: searched by the SQL
    // function's own test, since folding may not preserve what that test sees.
    struct UnfoldedContact {
        size_t index;
        std::vector<QByteArray> texts; // the non-null ones
    };

    Connection* m_connection;
    QString m_componentName;
    bool m_read = false;
    qint64 m_dataVersion = 0;
    std::vector<qint64> m_ids;
    std::vector<signed char> m_months; // 0 where month(rd) is null
    // Each contact's non-null searched texts, case-folded, each after a 0xFF byte, which UTF-8
    // never holds, so that no match spans two texts. Contact i's block runs from m_starts[i] to
    // m_starts[i + 1].
    QByteArray m_folded;
    std::vector<qsizetype> m_starts;
    std::vector<UnfoldedContact> m_unfolded;
};

} // namespace store
