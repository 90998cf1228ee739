// One input, read as a vCard file and as a CSV file the way contactdb import reads them, each
// contact mapped to its record and written back as vCard 4.0, vCard 3.0 and a CSV row. A
// malformed file is refused with store::Error; anything else (a crash, a sanitizer report,
// another exception) is a fault.

#include "Csv.h"
#include "CsvMapping.h"
#include "VCardMapping.h"
#include "VCardReader.h"

#include "Error.h"

#include <cstddef>
#include <cstdint>

namespace {

void readAsVCards(const QByteArray& data) {
    try {
        exchange::readVCards(
            data, QStringLiteral("fuzz.vcf"),
            [](const exchange::VCard& card) {
                const exchange::ContactRecord record = exchange::contactFromCard(card);
                exchange::cardText(record, exchange::VCardVersion::V4);
                exchange::cardText(record, exchange::VCardVersion::V3);
            });
    } catch (const store::Error&) {
    }
}

void readAsCsv(const QByteArray& data) {
    try {
        const QList<exchange::CsvRow> rows = exchange::readCsv(data, QStringLiteral("fuzz.csv"));
        if (rows.isEmpty())
            return;
        const exchange::CsvColumns columns(rows);
        for (qsizetype i = 1; i < rows.size(); ++i)
            exchange::contactsCsvRow(columns.contact(rows.at(i).fields));
    } catch (const store::Error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    readAsVCards(bytes);
    readAsCsv(bytes);
    return 0;
}
