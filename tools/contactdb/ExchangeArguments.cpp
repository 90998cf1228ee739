#include "ExchangeArguments.h"

#include "Arguments.h"

namespace contactdb {

namespace {

constexpr int kMaxDays = 366 * 10;

// The value of an option given as "--name value" or "--name=value"; the option is taken.
bool takeValue(QStringList& options, const QString& name, QString* value) {
    const QString option = options.first();
    if (option == name) {
        if (options.size() < 2)
            throw UsageError((name + " needs a value").toStdString());
        options.removeFirst();
        *value = options.takeFirst();
        return true;
    }
    if (option.startsWith(name + '=')) {
        *value = option.mid(name.size() + 1);
        options.removeFirst();
        return true;
    }
    return false;
}

[[noreturn]] void unknownOption(const QString& command, const QString& option) {
    throw UsageError(("unknown option for " + command + ": " + option).toStdString());
}

void requireOneOf(const QString& option, const QString& value, const QStringList& allowed) {
    if (!allowed.contains(value)) {
        throw UsageError(QStringLiteral("%1 takes %2, not \"%3\"")
                             .arg(option, allowed.join(QLatin1String(" or ")), value)
                             .toStdString());
    }
}

} // namespace

ExchangeOptions parseImport(const QStringList& arguments) {
    ExchangeOptions result;
    bool onlyFiles = false;
    for (const QString& argument : arguments)
        if (onlyFiles || !argument.startsWith(QLatin1String("--")))
            result.files.append(argument);
        else if (argument == QLatin1String("--"))
            onlyFiles = true;
        else if (argument == QLatin1String("--skip-invalid"))
            result.skipInvalid = true;
        else if (argument == QLatin1String("--dry-run"))
            result.dryRun = true;
        else if (argument == QLatin1String("--verbose"))
            result.verbose = true;
        else
            unknownOption(QStringLiteral("import"), argument);
    if (result.files.isEmpty())
        throw UsageError("import needs at least one vCard or CSV file");
    return result;
}

ExchangeOptions parseExport(const QStringList& arguments) {
    ExchangeOptions result;
    QStringList options = arguments;
    QString version;
    while (!options.isEmpty()) {
        if (takeValue(options, QStringLiteral("--format"), &result.format) ||
            takeValue(options, QStringLiteral("--output"), &result.output) ||
            takeValue(options, QStringLiteral("--vcard-version"), &version))
            continue;
        if (options.first() != QLatin1String("--loans"))
            unknownOption(QStringLiteral("export"), options.first());
        result.loans = true;
        options.removeFirst();
    }
    if (result.format.isEmpty())
        throw UsageError("export needs --format vcard, csv or ics");
    requireOneOf(QStringLiteral("--format"), result.format, {"vcard", "csv", "ics"});
    if (!version.isEmpty()) {
        requireOneOf(QStringLiteral("--vcard-version"), version, {"4.0", "3.0"});
        if (result.format != QLatin1String("vcard"))
            throw UsageError("--vcard-version goes with --format vcard");
    }
    if (result.loans && result.format != QLatin1String("csv"))
        throw UsageError("--loans goes with --format csv");
    result.vcard3 = version == QLatin1String("3.0");
    return result;
}

ExchangeOptions parseUpcoming(const QStringList& arguments) {
    ExchangeOptions result;
    result.format = QStringLiteral("text");
    QStringList options = arguments;
    QString days;
    while (!options.isEmpty()) {
        if (takeValue(options, QStringLiteral("--format"), &result.format) ||
            takeValue(options, QStringLiteral("--days"), &days))
            continue;
        unknownOption(QStringLiteral("upcoming"), options.first());
    }
    requireOneOf(QStringLiteral("--format"), result.format, {"text", "tsv"});
    if (days.isEmpty())
        return result;
    bool ok = false;
    result.days = days.toInt(&ok);
    if (!ok || result.days < 1 || result.days > kMaxDays) {
        throw UsageError(QStringLiteral("--days needs a whole number from 1 to %1, not \"%2\"")
                             .arg(kMaxDays)
                             .arg(days)
                             .toStdString());
    }
    return result;
}

ExchangeOptions parseSync(const QStringList& arguments) {
    ExchangeOptions result;
    for (const QString& argument : arguments)
        if (argument == QLatin1String("--dry-run"))
            result.dryRun = true;
        else if (argument == QLatin1String("--verbose"))
            result.verbose = true;
        else if (argument.startsWith(QLatin1String("--")))
            unknownOption(QStringLiteral("sync"), argument);
        else
            result.files.append(argument);
    if (result.files.size() != 1)
        throw UsageError("sync needs one folder");
    return result;
}

} // namespace contactdb
