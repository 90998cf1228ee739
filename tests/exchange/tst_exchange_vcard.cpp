// vCard files as phones, web address books and our own export write them, read into contacts,
// and contacts written as cards that read back unchanged.

#include "DateText.h"
#include "RecordText.h"
#include "VCardMapping.h"
#include "VCardReader.h"

#include "DateTime.h"
#include "Error.h"

#include <QStringEncoder>
#include <QTest>

using exchange::ContactRecord;
using Columns = QMap<QString, QString>;

Q_DECLARE_METATYPE(Columns)

namespace {

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

QString readError(const QByteArray& data) {
    try {
        exchange::readVCards(data, QStringLiteral("in.vcf"));
    } catch (const store::Error& error) {
        return error.message();
    }
    return {};
}

ContactRecord sampleRecord() {
    ContactRecord r;
    r.uid = QStringLiteral("urn:uuid:0b7f5c1e-1d6a-4c6e-9a51-6f7b0c2d9e11");
    r.ime = QStringLiteral("Цветелина");
    r.prezime = QStringLiteral("  ");
    r.familia = QStringLiteral("O'Brien; Smith, Jr.");
    r.rd = store::datetime::fromDate(QDate(1985, 4, 12));
    r.other = QStringLiteral("Ключът за мазето е у нея.\nCode: A\\17; gate, back\nE-mail: a@b.org");
    r.adres = QStringLiteral("ул. „Раковски“ 108\n1000 София\nБългария");
    r.tel1 = QStringLiteral("+359 88 123 4567");
    r.timers[1] = store::datetime::fromDateTime(QDateTime(QDate(2026, 12, 24), QTime(18, 15)));
    r.texts[1] = QStringLiteral("Технически преглед на колата, с Мария; после вечеря");
    r.texts[3] = QStringLiteral("a text without a date");
    r.status = QStringLiteral("ok");
    return r;
}

// Each text column holds a text of its own: a column that the card leaves out reads back empty.
ContactRecord everyTextFilled() {
    ContactRecord r;
    for (const exchange::TextColumn& column : exchange::textColumns())
        r.*column.member = QStringLiteral("%1 text").arg(QLatin1String(column.name));
    return r;
}

} // namespace

class tst_exchange_vcard : public QObject {
    Q_OBJECT

private slots:
    void readsEveryVersionAndShape_data();
    void readsEveryVersionAndShape();
    void readsSeveralCards();
    void refusesBadInput_data();
    void refusesBadInput();
    void writtenCardReadsBackUnchanged_data();
    void writtenCardReadsBackUnchanged();
    void writtenLinesAreFoldedForVersion4Only();
    void aNamelessContactGetsAFormattedName();
    void datesAreWrittenInBothStyles_data();
    void datesAreWrittenInBothStyles();
};

void tst_exchange_vcard::readsEveryVersionAndShape_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Columns>("expected");

    QTest::newRow("2.1 quoted-printable UTF-8 with a soft line break")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
                "=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2=D0=B0;=D0=9C=D0=B0=\n=D1=80=D0=B8=D1=8F;;;\n"
                "TEL;CELL:0888 123456\nEND:VCARD\n")
        << Columns{{"familia", "Петрова"}, {"ime", "Мария"}, {"tel", "0888 123456"}};
    QTest::newRow("2.1 quoted-printable windows-1251, bare parameters")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=windows-1251;QUOTED-PRINTABLE:"
                "=C8=E2=E0=ED=EE=E2;=C8=E2=E0=ED\nTEL;WORK;VOICE:02 987 6543\n"
                "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline two\nEND:VCARD\n")
        << Columns{{"familia", "Иванов"},
                   {"ime", "Иван"},
                   {"tel", "02 987 6543"},
                   {"other", "line one\r\nline two"}};
    QTest::newRow("3.0 folded lines and escapes, LF only")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ana Petrova\nN:Petrova;Ana;Maria;;\n"
                      "NOTE:Present ideas:\\n- a book\\, green tea\\; con\n cert tickets\n"
                      "ADR;TYPE=home:;;12 Baker Street;London;;NW1 6XE;United Kingdom\n"
                      "BDAY:1985-04-12\nEND:VCARD\n")
        << Columns{{"familia", "Petrova"},
                   {"ime", "Ana"},
                   {"prezime", "Maria"},
                   {"rd", "1985-04-12"},
                   {"other", "Present ideas:\n- a book, green tea; concert tickets"},
                   {"adres", "12 Baker Street\nNW1 6XE London\nUnited Kingdom"}};
    QTest::newRow("4.0 birthday without a year")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nFN:Mei\nN:;Mei;;;\nBDAY:--0229\nEND:VCARD\n")
        << Columns{{"ime", "Mei"}, {"rd", "--02-29"}};
    QTest::newRow("3.0 Apple's birthday without a year")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Rossi;Lukas;;;\n"
                "BDAY;X-APPLE-OMIT-YEAR=1604:1604-07-01\nEND:VCARD\n")
        << Columns{{"familia", "Rossi"}, {"ime", "Lukas"}, {"rd", "--07-01"}};
    QTest::newRow("a birthday that is no day is kept as a line")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nN:Novak;Peter;;;\nBDAY:19850230\nEND:VCARD\n")
        << Columns{{"familia", "Novak"}, {"ime", "Peter"}, {"other", "Birthday: 19850230"}};
    QTest::newRow("names in lower case and with blanks")
        << crlf("begin:vcard\nversion:3.0\nn :Novak;Peter;;;\nTel :0888\nbday:1990-13-01\n"
                "End:VCard\n")
        << Columns{{"familia", "Novak"},
                   {"ime", "Peter"},
                   {"tel", "0888"},
                   {"other", "Birthday: 1990-13-01"}};
    QTest::newRow("4.0 birthday with a time and a zone")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nN:Novak;Peter;;;\nBDAY:19900102T083000Z\nEND:VCARD\n")
        << Columns{{"familia", "Novak"}, {"ime", "Peter"}, {"rd", "1990-01-02T08:30:00"}};
    QTest::newRow("grouped properties, a fourth phone and nothing dropped")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;;Dr.;\nitem1.TEL:111\n"
                "item1.X-ABLabel:_$!<Mobile>!$_\nTEL;TYPE=HOME:222\nTEL;TYPE=WORK:333\n"
                "TEL;TYPE=FAX:444\nitem2.EMAIL;TYPE=INTERNET:john@example.org\n"
                "item2.X-ABLabel:Private\nORG:ACME;Sales\nURL:https://example.org\n"
                "PHOTO;ENCODING=b;TYPE=JPEG:AAAAAAAA\nADR;TYPE=WORK:;;1 Main St;Town;;;\n"
                "ADR;TYPE=HOME:;;2 Side St;Village;;;\nPRODID:-//Apple Inc.//EN\nEND:VCARD\n")
        << Columns{{"familia", "Smith"},
                   {"ime", "John"},
                   {"tel", "111"},
                   {"tel1", "222"},
                   {"tel2", "333"},
                   {"adres", "1 Main St\nTown"},
                   {"other", "Name prefix: Dr.\nE-mail (Private): john@example.org\n"
                             "Organisation: ACME;Sales\nWeb: https://example.org\nPhoto (jpeg): "
                             "attached to the card (6 bytes, not kept)\nAddress (home): 2 Side "
                             "St\nVillage\nPhone (fax): 444"}};
    QTest::newRow("FN alone is split into the names")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nFN:Émilie Anne van der Berg\nEND:VCARD\n")
        << Columns{{"ime", "Émilie"}, {"prezime", "Anne van der"}, {"familia", "Berg"}};
    QTest::newRow("anniversaries become events with their text")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nN:Georgiev;Petar;;;\nANNIVERSARY:20100612\n"
                "item3.X-ABDATE:2015-09-01\nitem3.X-ABLabel:Name day\nEND:VCARD\n")
        << Columns{{"familia", "Georgiev"},
                   {"ime", "Petar"},
                   {"event1", "2010-06-12 Anniversary"},
                   {"event2", "2015-09-01 Name day"}};
    QTest::newRow("LABEL gives the address when no ADR does")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Kowalski;Jan;;;\n"
                "LABEL:ul. Długa 5\\n00-001 Warszawa\nEND:VCARD\n")
        << Columns{
               {"familia", "Kowalski"}, {"ime", "Jan"}, {"adres", "ul. Długa 5\n00-001 Warszawa"}};
    QTest::newRow("iPhone's CR CR LF line endings, a folded line")
        << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nN:Doe;John;;;\r\r\nTEL:0888\r\r\n"
                      "NOTE:one \r\r\n two\r\r\nEND:VCARD\r\r\n")
        << Columns{{"familia", "Doe"}, {"ime", "John"}, {"tel", "0888"}, {"other", "one two"}};
    QTest::newRow("2.1 escapes only the backslash and the semicolon")
        << crlf("BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nNOTE:C:\\\\dir\\; more\\n\nEND:VCARD\n")
        << Columns{{"familia", "Doe"}, {"ime", "John"}, {"other", "C:\\dir; more\\n"}};
    QTest::newRow("3.0 LABEL of the address's kind is kept as the address")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Kowalski;Jan;;;\n"
                "ADR;TYPE=HOME,PREF:;;ul. Długa 5;Warszawa;mazowieckie;00-001;Polska\n"
                "LABEL;TYPE=HOME:ul. Długa 5\\n00-001 Warszawa\\nPOLSKA\n"
                "LABEL;TYPE=WORK:Plac Zamkowy 1\nEND:VCARD\n")
        << Columns{{"familia", "Kowalski"},
                   {"ime", "Jan"},
                   {"adres", "ul. Długa 5\n00-001 Warszawa\nPOLSKA"},
                   {"other", "Address label: Plac Zamkowy 1"}};
    QTest::newRow("3.0 LABEL of the address's group is kept as the address")
        << crlf("BEGIN:VCARD\nVERSION:3.0\nN:Martin;Lea;;;\n"
                "item1.ADR:;;3 rue de la Paix;Paris;;75002;France\nitem2.ADR:;;1 Quai;Lyon;;;\n"
                "item2.LABEL:1 Quai\\nLYON\nitem1.LABEL:3 rue de la Paix\\n75002 PARIS\n"
                "END:VCARD\n")
        << Columns{{"familia", "Martin"},
                   {"ime", "Lea"},
                   {"adres", "3 rue de la Paix\n75002 PARIS"},
                   {"other", "Address: 1 Quai\nLYON"}};
    QTest::newRow("4.0 LABEL parameter is kept as the address")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nN:Public;John;;;\n"
                "ADR;LABEL=\"Mail Drop: TNE QB\\n123 Main Street^nAny Town, CA  91921\":;;"
                "123 Main Street;Any Town;CA;91921;U.S.A.\nEND:VCARD\n")
        << Columns{{"familia", "Public"},
                   {"ime", "John"},
                   {"adres", "Mail Drop: TNE QB\n123 Main Street\nAny Town, CA  91921"}};
    QTest::newRow("our own events and status")
        << crlf("BEGIN:VCARD\nVERSION:4.0\nUID:urn:uuid:1\nN:;;;;\n"
                "X-EVENT;X-SLOT=3;X-DATE=20261224T180000:Dentist\nX-EVENT;X-SLOT=1:no date\n"
                "TEL:0700\nX-PHONE-COLUMNS:3\nX-STATUS:vip\nEND:VCARD\n")
        << Columns{{"uid", "urn:uuid:1"},
                   {"event3", "2026-12-24T18:00:00 Dentist"},
                   {"event1", "no date"},
                   {"tel2", "0700"},
                   {"status", "vip"}};
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE,
                                QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        QTest::addRow("%s with a byte-order mark", QStringConverter::nameForEncoding(encoding))
            << encoded(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Петрова;Ана;;;\r\n"
                                      "NOTE:𝄞 clef\r\nEND:VCARD\r\n"),
                       encoding)
            << Columns{{"familia", "Петрова"}, {"ime", "Ана"}, {"other", "𝄞 clef"}};
    }
}

void tst_exchange_vcard::readsEveryVersionAndShape() {
    QFETCH(QByteArray, file);
    QFETCH(Columns, expected);
    const QList<exchange::VCard> cards = exchange::readVCards(file, QStringLiteral("in.vcf"));
    QCOMPARE(cards.size(), 1);
    const ContactRecord record = exchange::contactFromCard(cards.first());
    QCOMPARE(columnsDiffer(record, expected), QString());
}

void tst_exchange_vcard::readsSeveralCards() {
    const QByteArray file = crlf("BEGIN:VCARD\nVERSION:2.1\nN:A;;;;\nEND:VCARD\n\n"
                                 "BEGIN:VCARD\nVERSION:3.0\nN:B;;;;\nEND:VCARD\n"
                                 "BEGIN:VCARD\nVERSION:4.0\nN:C;;;;\nEND:VCARD\n");
    const QList<exchange::VCard> cards = exchange::readVCards(file, QStringLiteral("in.vcf"));
    QCOMPARE(cards.size(), 3);
    QCOMPARE(cards.at(1).line, 6);
    QStringList names;
    for (const exchange::VCard& card : cards)
        names << exchange::contactFromCard(card).familia;
    QCOMPARE(names, (QStringList{"A", "B", "C"}));
}

void tst_exchange_vcard::refusesBadInput_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("truncated inside a line")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ana\nTEL;TY")
        << "in.vcf: line 4: not a vCard property (a name, then ':' and the value): \"TEL;TY\"";
    QTest::newRow("truncated after a property")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n")
        << "in.vcf: line 3: the file ends inside the card begun on line 1: END:VCARD is missing "
           "(is the file cut short?)";
    QTest::newRow("a card without END:VCARD before the next")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ana\nBEGIN:VCARD\nFN:Bo\nEND:VCARD\n")
        << "in.vcf: line 4: a new card begins before the card begun on line 1 has ended: "
           "END:VCARD is missing";
    QTest::newRow("binary data")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nPHOTO:\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 40)
        << "in.vcf: line 5: binary data (a NUL byte): this is not a vCard file";
    QTest::newRow("not UTF-8 and no CHARSET")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:\xcf\xe5\xf2\xf0\xee\xe2;;;;\nEND:VCARD\n")
        << "in.vcf: line 3: the byte 0xCF after \"N:\" is not valid UTF-8: if the file is in "
           "another character set, save it as UTF-8";
    QTest::newRow("one bad byte on a folded line of a UTF-8 file")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Петрова;Ана;;;\nNOTE:first part\n and caf\xe9"
                      " here\nEND:VCARD\n")
        << "in.vcf: line 5: the byte 0xE9 after \" and caf\" is not valid UTF-8, though the rest "
           "of the file is: mend or remove that byte";
    QTest::newRow("one bad byte in quoted-printable")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nNOTE;ENCODING=QUOTED-PRINTABLE:"
                      "caf=C3=A9 or caf=E9\nEND:VCARD\n")
        << "in.vcf: line 4: the byte 0xE9 after \"café or caf\" is not valid UTF-8, though the "
           "rest of the file is: mend or remove that byte";
    QTest::newRow("UTF-32 beyond the last code point")
        << encoded(QStringLiteral("BEGIN:VCARD\nN:"), QStringConverter::Utf32LE) +
               QByteArray("\0\0\x11\0", 4) +
               encoded(QStringLiteral("\nEND:VCARD\n"), QStringConverter::Utf32LE).mid(4)
        << "in.vcf: line 2: the text is not valid UTF-32LE, which its byte-order mark names";
    QTest::newRow("an unknown version")
        << QByteArray("BEGIN:VCARD\nVERSION:5.0\nEND:VCARD\n")
        << "in.vcf: line 2: vCard version \"5.0\" is not one this program reads (2.1, 3.0 and "
           "4.0 are)";
    QTest::newRow("text before the first card")
        << QByteArray("Hello\nBEGIN:VCARD\nEND:VCARD\n")
        << "in.vcf: line 1: not a vCard property (a name, then ':' and the value): \"Hello\"";
    QTest::newRow("no card at all")
        << QByteArray("\n\n") << "in.vcf: line 1: no card in the file (no BEGIN:VCARD)";
}

void tst_exchange_vcard::refusesBadInput() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QCOMPARE(readError(file), message);
}

void tst_exchange_vcard::writtenCardReadsBackUnchanged_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<ContactRecord>("record");

    ContactRecord yearless;
    yearless.uid = QStringLiteral("urn:uuid:2");
    yearless.ime = QStringLiteral("Zoë");
    yearless.rd = store::datetime::fromDate(QDate(exchange::datetext::kYearlessYear, 2, 29));
    yearless.tel2 = QStringLiteral("02 123");
    ContactRecord withTime = yearless;
    withTime.rd = store::datetime::fromDateTime(QDateTime(QDate(1970, 5, 6), QTime(23, 45)));
    withTime.timers[0] = store::datetime::fromDate(QDate(1899, 12, 30)) + 0.5;

    for (const auto& [name, version] : {std::pair{"4.0", int(exchange::VCardVersion::V4)},
                                        std::pair{"3.0", int(exchange::VCardVersion::V3)}}) {
        QTest::addRow("%s every column", name) << version << sampleRecord();
        QTest::addRow("%s every text column", name) << version << everyTextFilled();
        QTest::addRow("%s birthday without a year, third phone only", name) << version << yearless;
        QTest::addRow("%s times of day", name) << version << withTime;
    }
}

void tst_exchange_vcard::writtenCardReadsBackUnchanged() {
    QFETCH(int, version);
    QFETCH(ContactRecord, record);
    const QByteArray text = exchange::cardText(record, exchange::VCardVersion(version));
    const QList<exchange::VCard> cards = exchange::readVCards(text, QStringLiteral("out.vcf"));
    QCOMPARE(cards.size(), 1);
    QCOMPARE(recordText(exchange::contactFromCard(cards.first())), recordText(record));
}

void tst_exchange_vcard::writtenLinesAreFoldedForVersion4Only() {
    ContactRecord record = sampleRecord();
    record.other = QString(300, QChar(0x0416)) + QStringLiteral("x") + QString(100, QChar('a'));
    const QByteArray folded = exchange::cardText(record, exchange::VCardVersion::V4);
    QVERIFY(folded.endsWith("END:VCARD\r\n"));
    for (const QByteArray& line : folded.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        QVERIFY2(QString::fromUtf8(line).toUtf8() == line, "a UTF-8 sequence was split");
    }
    const QByteArray whole = exchange::cardText(record, exchange::VCardVersion::V3);
    QVERIFY(whole.contains("\r\nNOTE:" + record.other.toUtf8() + "\r\n"));
}

void tst_exchange_vcard::aNamelessContactGetsAFormattedName() {
    ContactRecord nameless;
    nameless.uid = QStringLiteral("urn:uuid:4");
    nameless.prezime = QStringLiteral("  ");
    nameless.tel = QStringLiteral("0888 123");
    for (const auto version : {exchange::VCardVersion::V4, exchange::VCardVersion::V3}) {
        const QByteArray text = exchange::cardText(nameless, version);
        QVERIFY2(text.contains("\r\nFN:(no name)\r\n"), text.constData());
        QVERIFY2(text.contains("\r\nN:;;  ;;\r\n"), text.constData());
    }
}

void tst_exchange_vcard::datesAreWrittenInBothStyles_data() {
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("basic");
    QTest::addColumn<QString>("extended");

    const auto day = [](int year, int month, int dayOfMonth) {
        return store::datetime::fromDate(QDate(year, month, dayOfMonth));
    };
    QTest::newRow("a date") << day(1985, 4, 12) << "19850412"
                            << "1985-04-12";
    QTest::newRow("with its time of day")
        << store::datetime::fromDateTime(QDateTime(QDate(2027, 1, 2), QTime(9, 5, 7)))
        << "20270102T090507"
        << "2027-01-02T09:05:07";
    QTest::newRow("without a year") << day(exchange::datetext::kYearlessYear, 2, 29) << "--0229"
                                    << "--02-29";
    QTest::newRow("a year of one digit") << day(5, 3, 7) << "00050307"
                                         << "0005-03-07";
    QTest::newRow("the first day") << day(1, 1, 1) << "00010101"
                                   << "0001-01-01";
    QTest::newRow("outside the calendar") << day(9999, 12, 31) + 1 << ""
                                          << "";
}

void tst_exchange_vcard::datesAreWrittenInBothStyles() {
    QFETCH(double, days);
    QFETCH(QString, basic);
    QFETCH(QString, extended);
    using exchange::datetext::Style;
    QCOMPARE(exchange::datetext::formatDate(days, Style::Basic), basic);
    QCOMPARE(exchange::datetext::formatDate(days, Style::Extended), extended);
}

QTEST_GUILESS_MAIN(tst_exchange_vcard)
#include "tst_exchange_vcard.moc"
