#include "DBText.h"

#include "TestDatabase.h"

#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"

#include <QTest>

#include <memory>

class TestDBText : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheFieldOfTheCurrentRowAndFollowsMoves();
    void followsEditsOfTheRow();
    void emptyWithoutARow_data();
    void emptyWithoutARow();
    void markupInTheDataIsShownAsText();
    void anotherSourceOrFieldShowsAtOnce();

private:
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<store::Connection> m_connection;
    std::unique_ptr<store::Table> m_contacts;
    std::unique_ptr<store::DataSource> m_source;
    std::unique_ptr<widgets::DBText> m_label;
};

void TestDBText::init() {
    m_database = std::make_unique<TestDatabase>();
    m_database->addContact({{"ime", "Ana"}, {"prezime", "Maria"}, {"familia", "Petrova"}});
    m_database->addContact({{"ime", "Boris"}, {"familia", "Ivanov"}});
    m_connection = std::make_unique<store::Connection>(QStringLiteral("ADOConnection1"));
    m_connection->open(QLatin1String(store::schema::kDatabaseFileName),
                       QLatin1String(TestDatabase::kPassword));
    m_contacts = std::make_unique<store::Table>(QStringLiteral("tbldanni"), m_connection.get(),
                                                QLatin1String(store::schema::kContactsTable),
                                                store::schema::trelvoContactFields());
    m_contacts->setOnCalcFields(store::calculateFullName);
    m_contacts->Open();
    m_source = std::make_unique<store::DataSource>(QStringLiteral("DataSource1"));
    m_source->setDataSet(m_contacts.get());
    m_label = std::make_unique<widgets::DBText>();
    m_label->setDataField(QStringLiteral("fullnames"));
    m_label->setDataSource(m_source.get());
}

void TestDBText::cleanup() {
    m_label.reset();
    m_source.reset();
    m_contacts.reset();
    m_connection.reset();
    m_database.reset();
}

void TestDBText::showsTheFieldOfTheCurrentRowAndFollowsMoves() {
    QCOMPARE(m_label->text(), QStringLiteral("Ana Maria Petrova"));
    m_contacts->Next();
    QCOMPARE(m_label->text(), QStringLiteral("Boris   Ivanov"));
    m_contacts->First();
    QCOMPARE(m_label->text(), QStringLiteral("Ana Maria Petrova"));
}

void TestDBText::followsEditsOfTheRow() {
    m_contacts->FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Anna"));
    QCOMPARE(m_label->text(), QStringLiteral("Anna Maria Petrova"));
    m_contacts->Cancel();
    QCOMPARE(m_label->text(), QStringLiteral("Ana Maria Petrova"));
    m_contacts->Append();
    QCOMPARE(m_label->text(), QStringLiteral("     "));
}

void TestDBText::emptyWithoutARow_data() {
    QTest::addColumn<bool>("closed");
    QTest::newRow("no rows") << false;
    QTest::newRow("data set closed") << true;
}

void TestDBText::emptyWithoutARow() {
    QFETCH(bool, closed);
    if (closed) {
        m_contacts->Close();
    } else {
        m_database->execute(QStringLiteral("DELETE FROM danni"));
        m_contacts->Refresh();
    }
    QCOMPARE(m_label->text(), QString());
    if (closed) {
        m_contacts->Open();
        QCOMPARE(m_label->text(), QStringLiteral("Ana Maria Petrova"));
    }
}

void TestDBText::markupInTheDataIsShownAsText() {
    m_contacts->FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("<b>Ana</b>"));
    QCOMPARE(m_label->text(), QStringLiteral("<b>Ana</b> Maria Petrova"));
    QCOMPARE(m_label->textFormat(), Qt::PlainText);
}

void TestDBText::anotherSourceOrFieldShowsAtOnce() {
    m_label->setDataField(QStringLiteral("familia"));
    QCOMPARE(m_label->text(), QStringLiteral("Petrova"));
    m_label->setDataField(QStringLiteral("no_such_field"));
    QCOMPARE(m_label->text(), QString());
    m_label->setDataSource(nullptr);
    m_contacts->Next();
    QCOMPARE(m_label->text(), QString());
    m_label->setDataField(QStringLiteral("ime"));
    m_label->setDataSource(m_source.get());
    QCOMPARE(m_label->text(), QStringLiteral("Boris"));
    m_source.reset();
    QCOMPARE(m_label->text(), QStringLiteral("Boris"));
    m_label->setDataField(QStringLiteral("familia"));
    QCOMPARE(m_label->text(), QString());
}

QTEST_MAIN(TestDBText)
#include "tst_widgets_dbtext.moc"
