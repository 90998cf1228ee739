// Figures for contactdb sync and the folder exports at 100,000 contacts, each as the user runs
// it: the first sync into an empty folder, a sync with nothing changed beside reading the table
// (the sqlcipher shell's SELECT * and the CSV export), a sync of 1,000 changes each way, and a
// re-export to an unchanged folder of cards and of calendar items, with the files each wrote.
// Targets: nothing changed under 1 s and under 2 x reading the table; a re-export under 2 s,
// writing no file. Best of three runs each. Prints; asserts nothing.
//
//   bench_exchange_sync [contacts]      (default 100000)

#include "Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr char kPassword[] = "bench-password";
constexpr int kRuns = 3;
constexpr int kChanges = 1000;

QProcessEnvironment benchEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DatabasePassword"), QString::fromLatin1(kPassword));
    return environment;
}

// Milliseconds of one run of program in folder; -1 when it failed.
qint64 timed(const QString& folder, const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(benchEnvironment());
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program),
                     qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
        return -1;
    }
    return timer.elapsed();
}

qint64 contactdb(const QString& folder, const QStringList& arguments) {
    return timed(folder, QStringLiteral(CONTACTDB_PATH), arguments);
}

void copyTree(const QString& from, const QString& to) {
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from + "/.", to});
}

// The files of folder that are newer than since.
int filesWrittenSince(const QString& folder, const QDateTime& since) {
    int written = 0;
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden))
        written += file.lastModified() > since ? 1 : 0;
    return written;
}

// 1,000 contacts changed in the file and 1,000 other cards changed in the folder; round makes
// each call's changes new.
void changeBothSides(const QString& folder, int round) {
    store::Connection connection(QStringLiteral("bench"));
    connection.open(folder + "/4rd.mdb", QString::fromLatin1(kPassword));
    connection.execute(QStringLiteral("UPDATE danni SET tel = 'bench %1 ' || id WHERE id IN "
                                      "(SELECT id FROM danni ORDER BY id LIMIT %2)")
                           .arg(round)
                           .arg(kChanges));
    const QDir cards(folder + "/cards");
    const QStringList names = cards.entryList({"*.vcf"}, QDir::Files, QDir::Name);
    for (qsizetype i = names.size() - kChanges; i < names.size(); ++i) {
        QFile file(cards.filePath(names.at(i)));
        file.open(QIODevice::ReadOnly);
        QByteArray card = file.readAll();
        file.close();
        card.replace("END:VCARD", "NOTE:phone " + QByteArray::number(round) + "\r\nEND:VCARD");
        QFile::remove(file.fileName());
        file.open(QIODevice::WriteOnly);
        file.write(card);
    }
}

struct Figure {
    qint64 ms = -1;
    int written = 0;
};

// The best of kRuns of contactdb arguments in folder, after prepare(run) when given; written
// counts the files of watched that the best run wrote. The runs work on the folder itself:
// a copy would give every file another inode, which tells the programs it may have changed.
Figure best(const QString& folder, const QStringList& arguments, const QString& watched,
            const std::function<void(int)>& prepare = {}) {
    Figure figure;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare(i);
        const QDateTime before = QDateTime::currentDateTime();
        const qint64 ms = contactdb(folder, arguments);
        if (figure.ms < 0 || (ms >= 0 && ms < figure.ms))
            figure = {ms, filesWrittenSince(folder + '/' + watched, before)};
    }
    return figure;
}

void print(const char* what, const Figure& figure, qint64 floor) {
    std::printf("  %-38s %7lld   %6d files written   (%.2f x reading the table)\n", what,
                static_cast<long long>(figure.ms), figure.written,
                floor > 0 ? double(figure.ms) / double(floor) : 0.0);
}

} // namespace

int main(int argc, char* argv[]) {
    const QString count = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("100000");
    QTemporaryDir source;
    QTemporaryDir folder;
    if (contactdb(source.path(), {"create", "--sample", count}) < 0)
        return 1;
    qint64 shell = -1;
    for (int i = 0; i < kRuns; ++i) {
        const qint64 ms = timed(source.path(), QStringLiteral("sqlcipher"),
                                // SQLCipher 4 reads the file's format only when told to.
                                {"4rd.mdb", QStringLiteral("PRAGMA key='%1';").arg(kPassword),
                                 QStringLiteral("PRAGMA cipher_compatibility = 3;"),
                                 QStringLiteral("SELECT * FROM danni;")});
        shell = shell < 0 ? ms : std::min(shell, ms);
    }
    std::printf("%s contacts, best of %d runs, milliseconds:\n", qPrintable(count), kRuns);
    std::printf("  %-38s %7lld\n", "reading the table: sqlcipher SELECT *",
                static_cast<long long>(shell));
    print("reading the table: export CSV",
          best(source.path(), {"export", "--format", "csv", "--output", "out.csv"}, "."), shell);
    const auto fresh = [&](int) {
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        copyTree(source.path(), folder.path());
    };
    print("first sync into an empty folder", best(folder.path(), {"sync", "cards"}, "cards", fresh),
          shell);
    print("sync, nothing changed", best(folder.path(), {"sync", "cards"}, "cards"), shell);
    print("sync, 1,000 changes each way",
          best(folder.path(), {"sync", "cards"}, "cards",
               [&](int round) { changeBothSides(folder.path(), round); }),
          shell);
    print("re-export, unchanged folder of cards",
          best(folder.path(), {"export", "--format", "vcard", "--output", "cards/"}, "cards"),
          shell);
    contactdb(folder.path(), {"export", "--format", "ics", "--output", "calendar/"});
    print("re-export, unchanged calendar folder",
          best(folder.path(), {"export", "--format", "ics", "--output", "calendar/"}, "calendar"),
          shell);
    return 0;
}
