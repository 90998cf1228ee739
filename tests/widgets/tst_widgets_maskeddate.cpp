#include "FakeMessageBoxes.h"
#include "MaskedDateDelegate.h"
#include "MaskedDateEdit.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using widgets::MaskedDateDelegate;
using widgets::MaskedDateEdit;

Q_DECLARE_METATYPE(widgets::DateEntry)

namespace {

// Exposes what the delegate paints into a cell.
class PaintedText : public MaskedDateDelegate {
public:
    using MaskedDateDelegate::MaskedDateDelegate;
    QString textOf(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.text;
    }
};

constexpr double k5March2024 = 45356; // day count from 30 December 1899

} // namespace

class TestMaskedDate : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedEntry_data();
    void typedEntry();
    void unfilledPlacesShowAsUnderscores();
    void setDateShowsTheDateThroughTheMask();

    void cellWrite_data();
    void cellWrite();
    void refusedEntryIsNeverWrittenAndCanBeCorrected_data();
    void refusedEntryIsNeverWrittenAndCanBeCorrected();
    void cellShowsTheDateAloneAndNullAsEmpty();

private:
    MaskedDateEdit* openCellEditor();
    MaskedDateEdit* openEditor() const;

    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<QTableView> m_view;
};

void TestMaskedDate::init() {
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_model = std::make_unique<QStandardItemModel>(2, 1);
    m_view = std::make_unique<QTableView>();
    m_view->setModel(m_model.get());
    m_view->setItemDelegateForColumn(0, new MaskedDateDelegate(m_view.get()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
}

void TestMaskedDate::cleanup() {
    m_view.reset();
    m_model.reset();
    m_boxes.reset();
}

MaskedDateEdit* TestMaskedDate::openCellEditor() {
    const QModelIndex cell = m_model->index(0, 0);
    m_view->setCurrentIndex(cell);
    m_view->edit(cell);
    MaskedDateEdit* editor = openEditor();
    if (editor)
        editor->setFocus();
    return editor;
}

// A closed editor lingers hidden until it is deleted.
MaskedDateEdit* TestMaskedDate::openEditor() const {
    const auto editors = m_view->findChildren<MaskedDateEdit*>();
    const auto open =
        std::find_if(editors.begin(), editors.end(),
                     [](const MaskedDateEdit* editor) { return editor->isVisible(); });
    return open == editors.end() ? nullptr : *open;
}

void TestMaskedDate::typedEntry_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<widgets::DateEntry>("entry");
    QTest::addColumn<QDate>("date");

    using Entry = widgets::DateEntry;
    QTest::newRow("all digits") << "05032024" << Entry::Date << QDate(2024, 3, 5);
    QTest::newRow("short parts with separators") << "5.3.2024" << Entry::Date << QDate(2024, 3, 5);
    QTest::newRow("leap day") << "29022024" << Entry::Date << QDate(2024, 2, 29);
    QTest::newRow("nothing typed") << "" << Entry::Empty << QDate();
    QTest::newRow("no such day") << "31022024" << Entry::Invalid << QDate();
    QTest::newRow("not a leap year") << "29022023" << Entry::Invalid << QDate();
    QTest::newRow("month 13") << "01132024" << Entry::Invalid << QDate();
    QTest::newRow("day zero") << "00032024" << Entry::Invalid << QDate();
    QTest::newRow("year zero") << "01010000" << Entry::Invalid << QDate();
    QTest::newRow("year missing") << "0503" << Entry::Invalid << QDate();
    QTest::newRow("year half-typed") << "050320" << Entry::Invalid << QDate();
    QTest::newRow("day and month missing") << "..2024" << Entry::Invalid << QDate();
    QTest::newRow("month missing") << "5..2024" << Entry::Invalid << QDate();
}

void TestMaskedDate::typedEntry() {
    QFETCH(QString, keys);
    QFETCH(widgets::DateEntry, entry);
    QFETCH(QDate, date);

    MaskedDateEdit edit;
    edit.show();
    edit.setFocus();
    edit.home(false);
    QTest::keyClicks(&edit, keys);

    QCOMPARE(edit.entry(), entry);
    QCOMPARE(edit.date(), date);
    if (entry == widgets::DateEntry::Invalid)
        QVERIFY(edit.invalidEntryMessage().contains(edit.displayText()));
}

void TestMaskedDate::unfilledPlacesShowAsUnderscores() {
    MaskedDateEdit edit;
    QCOMPARE(edit.displayText(), QStringLiteral("__.__.____"));
    edit.setFocus();
    edit.home(false);
    QTest::keyClicks(&edit, "5.3");
    QCOMPARE(edit.displayText(), QStringLiteral("5_.3_.____"));
    QCOMPARE(edit.text(), QStringLiteral("5.3."));
}

void TestMaskedDate::setDateShowsTheDateThroughTheMask() {
    MaskedDateEdit edit;
    edit.setDate(QDate(2024, 3, 5));
    QCOMPARE(edit.displayText(), QStringLiteral("05.03.2024"));
    QCOMPARE(edit.entry(), widgets::DateEntry::Date);
    edit.setDate(QDate());
    QCOMPARE(edit.displayText(), QStringLiteral("__.__.____"));
    QCOMPARE(edit.entry(), widgets::DateEntry::Empty);
}

void TestMaskedDate::cellWrite_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("typed into an empty cell") << QVariant() << "05032024" << QVariant(k5March2024);
    QTest::newRow("short parts") << QVariant() << "5.3.2024" << QVariant(k5March2024);
    QTest::newRow("first century day") << QVariant() << "01011900" << QVariant(2.0);
    QTest::newRow("unchanged date keeps the time of day")
        << QVariant(k5March2024 + 0.75) << "05032024" << QVariant(k5March2024 + 0.75);
    QTest::newRow("another date keeps the time of day")
        << QVariant(k5March2024 + 0.75) << "06032024" << QVariant(k5March2024 + 1.75);
    QTest::newRow("cleared stores null") << QVariant(k5March2024 + 0.75) << "" << QVariant();
}

void TestMaskedDate::cellWrite() {
    QFETCH(QVariant, stored);
    QFETCH(QString, keys);
    QFETCH(QVariant, expected);

    m_model->setData(m_model->index(0, 0), stored, Qt::EditRole);
    MaskedDateEdit* editor = openCellEditor();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);

    QTRY_VERIFY(!openEditor());
    QCOMPARE(m_model->index(0, 0).data(Qt::EditRole), expected);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestMaskedDate::refusedEntryIsNeverWrittenAndCanBeCorrected_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("leavingKey"); // 0: the focus moves to the grid itself

    QTest::newRow("no such day, Enter") << "31022024"
                                        << "31.02.2024" << int(Qt::Key_Return);
    QTest::newRow("half-typed, Enter") << "0503"
                                       << "05.03.____" << int(Qt::Key_Return);
    QTest::newRow("day alone, Tab") << "05"
                                    << "05.__.____" << int(Qt::Key_Tab);
    QTest::newRow("no such month, focus moves") << "01132024"
                                                << "01.13.2024" << 0;
}

void TestMaskedDate::refusedEntryIsNeverWrittenAndCanBeCorrected() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(int, leavingKey);

    const QModelIndex cell = m_model->index(0, 0);
    m_model->setData(cell, k5March2024, Qt::EditRole);
    MaskedDateEdit* editor = openCellEditor();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, keys);
    if (leavingKey)
        QTest::keyClick(editor, Qt::Key(leavingKey));
    else
        m_view->setFocus();

    QTRY_COMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().contains(shown), qPrintable(m_boxes->errors.first()));
    QVERIFY(m_boxes->errors.first().contains(QStringLiteral("not a valid date")));
    QCOMPARE(cell.data(Qt::EditRole), QVariant(k5March2024));

    // The cell is open again with what was typed; clearing it now stores "not set".
    QTRY_VERIFY(openEditor());
    editor = openEditor();
    QCOMPARE(editor->displayText(), shown);
    QCOMPARE(m_view->currentIndex(), QModelIndex(cell));
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cell.data(Qt::EditRole), QVariant());
    QCOMPARE(m_boxes->errors.size(), 1);
}

void TestMaskedDate::cellShowsTheDateAloneAndNullAsEmpty() {
    PaintedText delegate(m_view.get());
    const QModelIndex cell = m_model->index(0, 0);
    m_model->setData(cell, k5March2024 + 0.5, Qt::EditRole);
    QCOMPARE(delegate.textOf(cell), QStringLiteral("05.03.2024"));
    m_model->setData(cell, QVariant(), Qt::EditRole);
    QCOMPARE(delegate.textOf(cell), QString());
}

QTEST_MAIN(TestMaskedDate)
#include "tst_widgets_maskeddate.moc"
