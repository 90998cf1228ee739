#include "Arguments.h"

namespace contactdb {

namespace {

constexpr int kMaxSampleCount = 10'000'000;

int parseSampleCount(const QString& text) {
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 0 || count > kMaxSampleCount) {
        throw UsageError(QStringLiteral("--sample needs a whole number from 0 to %1, not \"%2\"")
                             .arg(kMaxSampleCount)
                             .arg(text)
                             .toStdString());
    }
    return count;
}

Arguments parseCreate(QStringList options) {
    Arguments result{Arguments::Command::Create};
    while (!options.isEmpty()) {
        const QString option = options.takeFirst();
        if (option == QLatin1String("--sample")) {
            if (options.isEmpty())
                throw UsageError("--sample needs the number of contacts");
            result.sampleCount = parseSampleCount(options.takeFirst());
        } else if (option.startsWith(QLatin1String("--sample="))) {
            result.sampleCount = parseSampleCount(option.mid(int(qstrlen("--sample="))));
        } else {
            throw UsageError(("unknown option for create: " + option).toStdString());
        }
    }
    return result;
}

Arguments parseInfo(const QStringList& options) {
    Arguments result{Arguments::Command::Info};
    for (const QString& option : options) {
        if (option != QLatin1String("--list"))
            throw UsageError(("unknown option for info: " + option).toStdString());
        result.list = true;
    }
    return result;
}

Arguments parsePasswd(const QStringList& options) {
    if (!options.isEmpty())
        throw UsageError(("passwd takes no arguments: " + options.join(' ')).toStdString());
    return Arguments{Arguments::Command::Passwd};
}

} // namespace

Arguments parseArguments(const QStringList& arguments) {
    if (arguments.isEmpty())
        throw UsageError("no command given");
    const QString command = arguments.first();
    const QStringList options = arguments.mid(1);
    if (command == QLatin1String("create"))
        return parseCreate(options);
    if (command == QLatin1String("passwd"))
        return parsePasswd(options);
    if (command == QLatin1String("info"))
        return parseInfo(options);
    if (command == QLatin1String("import"))
        return {Arguments::Command::Import, 0, false, parseImport(options)};
    if (command == QLatin1String("export"))
        return {Arguments::Command::Export, 0, false, parseExport(options)};
    if (command == QLatin1String("sync"))
        return {Arguments::Command::Sync, 0, false, parseSync(options)};
    if (command == QLatin1String("upcoming"))
        return {Arguments::Command::Upcoming, 0, false, parseUpcoming(options)};
    if (command == QLatin1String("help") || command == QLatin1String("--help") ||
        command == QLatin1String("-h"))
        return Arguments{Arguments::Command::Help};
    if (command == QLatin1String("--version"))
        return Arguments{Arguments::Command::Version};
    throw UsageError(("unknown command: " + command).toStdString());
}

QString usageText() {
    return QStringLiteral(
        "Usage: contactdb <command>\n"
        "Works on 4rd.mdb in the current folder, with the DatabasePassword setting\n"
        "(environment variable, then the desktop keyring, then the built-in default).\n"
        "\n"
        "  create [--sample N]  make a new 4rd.mdb with both tables, empty or with N sample\n"
        "                       contacts and about N loans; never overwrites a file\n"
        "  passwd               re-key 4rd.mdb to a new password (asked twice) and store it\n"
        "                       in the keyring\n"
        "  info [--list]        row counts and integrity check; --list prints every row\n"
        "  import [--skip-invalid] [--dry-run] [--verbose] FILE...\n"
        "                       add the contacts of vCard (.vcf) and CSV files; a card whose\n"
        "                       UID names a contact of the file updates it; all or nothing,\n"
        "                       unless --skip-invalid leaves out the contacts it refuses;\n"
        "                       --dry-run tells what would happen and writes nothing;\n"
        "                       --verbose names every contact, not only the first few\n"
        "  export --format vcard|csv|ics [--vcard-version 4.0|3.0] [--loans] [--output PATH]\n"
        "                       the contacts as vCard (to a file, or one .vcf each into a\n"
        "                       folder when PATH is one or ends in /), as CSV (--loans: the\n"
        "                       loans), or birthdays, events and due loans as iCalendar;\n"
        "                       standard output without --output\n"
        "  sync [--dry-run] [--verbose] DIR\n"
        "                       two-way sync with the vdir DIR (one .vcf per contact, as\n"
        "                       vdirsyncer keeps it); made if missing; --dry-run tells\n"
        "                       what would happen and changes nothing; --verbose lists\n"
        "                       every step, not only the first hundred\n"
        "  upcoming [--days N] [--format text|tsv]\n"
        "                       birthdays, events and loans due in the next N days (14),\n"
        "                       and loans overdue, in date order\n"
        "  --help               print this text\n"
        "  --version            print the version\n"
        "\n"
        "Exit codes: 0 done, 1 failed, 2 bad arguments, 3 passwd re-keyed the file but\n"
        "could not store the new password in the keyring.\n");
}

} // namespace contactdb
