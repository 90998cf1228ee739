#include "ExchangeCommands.h"

#include "Console.h"
#include "ExitCode.h"
#include "TerminalProgress.h"

#include "ContactUid.h"
#include "Exporter.h"
#include "ICalendar.h"
#include "Importer.h"
#include "Upcoming.h"
#include "VdirSync.h"

#include "Connection.h"
#include "PasswordSetting.h"
#include "Schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

#include <stdexcept>

namespace contactdb {

namespace {

void openDatabase(store::Connection& connection) {
    store::PasswordSetting::openDatabase(connection,
                                         QString::fromLatin1(store::schema::kDatabaseFileName));
}

// Without --verbose, each kind lists this many by name and says how many more there are; a sync
// lists its first steps.
constexpr qsizetype kListedByDefault = 5;
constexpr qsizetype kSyncLinesByDefault = 100;

QString reportLines(const QString& label, const QStringList& lines, qsizetype count) {
    QString text;
    for (const QString& line : lines)
        text += label + line + '\n';
    if (count > lines.size()) {
        text += QStringLiteral("%1... and %2 more (--verbose lists every one)\n")
                    .arg(label)
                    .arg(count - lines.size());
    }
    return text;
}

void printReport(const exchange::ImportReport& report, bool dryRun) {
    QString text =
        reportLines(dryRun ? QStringLiteral("would add: ") : QStringLiteral("added: "),
                    report.added, report.addedCount) +
        reportLines(dryRun ? QStringLiteral("would update: ") : QStringLiteral("updated: "),
                    report.updated, report.updatedCount) +
        reportLines(QStringLiteral("left out: "), report.skipped, report.skippedCount);
    text += QStringLiteral("%1 %2 added, %3 updated, %4 left out%5\n")
                .arg(dryRun ? QStringLiteral("dry run:") : QStringLiteral("import:"))
                .arg(report.addedCount)
                .arg(report.updatedCount)
                .arg(report.skippedCount)
                .arg(dryRun ? QStringLiteral("; nothing was written") : QString());
    printOut(text);
}

bool isFolder(const QString& path) {
    return path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir();
}

void refuseFolder(const QString& output) {
    if (QFileInfo(output).isDir()) {
        throw std::runtime_error(
            (output + ": is a folder; only vCard and iCalendar exports write one file per item "
                      "into one")
                .toStdString());
    }
}

// The contacts or loans (what names them) written by write onto standard output, or into the
// file output whole or not at all, as the read hands them over.
void stream(const QString& output, const QString& what,
            const std::function<qsizetype(QIODevice& device)>& write) {
    if (output.isEmpty()) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            throw std::runtime_error(out.errorString().toStdString());
        write(out);
        return;
    }
    refuseFolder(output);
    QSaveFile file(output);
    if (!exchange::openPrivately(file))
        throw std::runtime_error((output + ": " + file.errorString()).toStdString());
    const qsizetype count = write(file);
    if (!file.commit())
        throw std::runtime_error((output + ": " + file.errorString()).toStdString());
    printOut(QStringLiteral("exported %1 %2 to %3\n").arg(QString::number(count), what, output));
}

QString countsText(const exchange::SyncCounts& counts) {
    return QStringLiteral("%1 added, %2 changed, %3 deleted")
        .arg(counts.added)
        .arg(counts.changed)
        .arg(counts.deleted);
}

} // namespace

int importCommand(const ExchangeOptions& options) {
    store::Connection connection(QStringLiteral("contactdb"));
    openDatabase(connection);
    TerminalProgress progress(QStringLiteral("importing"));
    const exchange::ImportOptions importOptions{options.skipInvalid, options.dryRun,
                                                options.verbose ? -1 : kListedByDefault};
    exchange::ImportReport report;
    try {
        report = exchange::importFiles(
            connection, options.files, importOptions,
            [&progress](qsizetype done, qsizetype total) { progress.show(done, total); });
    } catch (const exchange::RefusedContact& refusal) {
        throw std::runtime_error(
            (refusal.message() + QStringLiteral(" (--skip-invalid imports the others)"))
                .toStdString());
    }
    printReport(report, options.dryRun);
    return kExitOk;
}

int exportCommand(const ExchangeOptions& options) {
    store::Connection connection(QStringLiteral("contactdb"));
    openDatabase(connection);
    const bool vcard = options.format == QLatin1String("vcard");
    const bool folder = !options.output.isEmpty() && isFolder(options.output);
    const exchange::VCardVersion version =
        options.vcard3 ? exchange::VCardVersion::V3 : exchange::VCardVersion::V4;
    if (vcard && !folder) {
        stream(options.output, QStringLiteral("contacts"), [&](QIODevice& device) {
            return exchange::writeVCards(connection, version, device);
        });
        return kExitOk;
    }
    if (options.format == QLatin1String("csv")) {
        stream(options.output, QLatin1String(options.loans ? "loans" : "contacts"),
               [&](QIODevice& device) {
                   return options.loans ? exchange::writeLoansCsv(connection, device)
                                        : exchange::writeContactsCsv(connection, device);
               });
        return kExitOk;
    }
    if (!folder) {
        const QDateTime now = QDateTime::currentDateTime();
        stream(options.output, QStringLiteral("contacts"),
               [&](QIODevice& device) { return exchange::writeCalendar(connection, now, device); });
        return kExitOk;
    }
    if (vcard) {
        const qsizetype count = exchange::writeVCardFolder(connection, options.output, version);
        printOut(QStringLiteral("exported %1 contacts to %2, one .vcf each\n")
                     .arg(QString::number(count), options.output));
        return kExitOk;
    }
    const qsizetype count =
        exchange::writeCalendarFolder(connection, options.output, QDateTime::currentDateTime());
    printOut(QStringLiteral("exported the calendar of %1 contacts to %2, one .ics each\n")
                 .arg(QString::number(count), options.output));
    return kExitOk;
}

int upcomingCommand(const ExchangeOptions& options) {
    store::Connection connection(QStringLiteral("contactdb"));
    openDatabase(connection);
    exchange::writeUpcoming(connection, QDate::currentDate(), options.days,
                            options.format == QLatin1String("tsv") ? exchange::UpcomingFormat::Tsv
                                                                   : exchange::UpcomingFormat::Text,
                            writeOut);
    return kExitOk;
}

int syncCommand(const ExchangeOptions& options) {
    store::Connection connection(QStringLiteral("contactdb"));
    openDatabase(connection);
    const exchange::SyncReport report =
        exchange::syncVdir(connection, options.files.first(), options.dryRun,
                           options.verbose ? -1 : kSyncLinesByDefault);
    QString text;
    for (const QString& line : report.lines)
        text += line + '\n';
    if (report.unlisted > 0)
        text +=
            QStringLiteral("... and %1 more (--verbose lists every one)\n").arg(report.unlisted);
    text += QStringLiteral("%1 to the folder %2; to the file %3; %4 conflicts, %5 kept%6\n")
                .arg(options.dryRun ? QStringLiteral("dry run:") : QStringLiteral("sync:"),
                     countsText(report.toFolder), countsText(report.toFile))
                .arg(report.conflicts)
                .arg(report.kept)
                .arg(options.dryRun ? QStringLiteral("; nothing was changed") : QString());
    printOut(text);
    return kExitOk;
}

} // namespace contactdb
