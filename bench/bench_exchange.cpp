// Figures for moving contacts in and out with contactdb, each as the user runs it, beside its
// floor in the same run: the sample fill of the same count for import, the sqlcipher shell's
// read of both tables for export, and the shell's count(*) for upcoming. Each figure is the
// best of a few runs, with the peak memory of that run (getrusage of the child). Targets at a
// million: import within 1.2 times the fill, export within 1.5 times the shell's read, upcoming
// within 2 times the count, each under twice the fill's peak; the sync's memory too. Prints;
// asserts nothing.
//
//   bench_exchange [contacts...]      (default 100000 1000000)

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kPassword[] = "bench-password";

struct Figure {
    qint64 ms = -1; // -1 when it failed
    long peakKb = 0;
};

// One run of program in folder, its output thrown away, timed from outside; the peak memory is
// the child's own, from wait4.
Figure runOnce(const QString& folder, const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray cwd = QFile::encodeName(QDir::currentPath());
    QDir::setCurrent(folder);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    QDir::setCurrent(QFile::decodeName(cwd));
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s cannot be started\n", argv[0]);
        return {};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const qint64 ms = timer.elapsed();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", argv[0], qPrintable(arguments.join(' ')));
        return {};
    }
    return {ms, usage.ru_maxrss};
}

class Bench {
public:
    explicit Bench(int runs)
        : m_runs(runs) {}

    // The fastest of the runs, each in folder as it lies.
    Figure bestIn(const QString& folder, const QString& program,
                  const QStringList& arguments) const {
        Figure best;
        for (int i = 0; i < m_runs; ++i) {
            const Figure figure = runOnce(folder, program, arguments);
            if (best.ms < 0 || (figure.ms >= 0 && figure.ms < best.ms))
                best = figure;
        }
        return best;
    }

    // The fastest of the runs, each in a fresh folder that prepare() fills first.
    template <typename Prepare>
    Figure best(const QString& program, const QStringList& arguments, Prepare prepare) const {
        Figure best;
        for (int i = 0; i < m_runs; ++i) {
            QTemporaryDir dir;
            prepare(dir.path());
            const Figure figure = runOnce(dir.path(), program, arguments);
            if (best.ms < 0 || (figure.ms >= 0 && figure.ms < best.ms))
                best = figure;
        }
        return best;
    }

private:
    int m_runs;
};

QString contactdb() {
    return QStringLiteral(CONTACTDB_PATH);
}

QStringList shell(const QString& sql) {
    return {QStringLiteral("4rd.mdb"), QStringLiteral("PRAGMA key='%1';").arg(kPassword),
            QStringLiteral("PRAGMA cipher_compatibility = 3;"), sql};
}

void print(const char* what, const Figure& figure, const char* floorName, const Figure& floor) {
    std::printf("  %-24s %8lld ms %7.1f MB   %5.2f x %s\n", what, static_cast<long long>(figure.ms),
                figure.peakKb / 1024.0, floor.ms > 0 ? double(figure.ms) / double(floor.ms) : 0.0,
                floorName);
}

int benchCount(const QString& count) {
    // A million takes a while each: one run then, three below.
    const Bench bench(count.toInt() >= 1000000 ? 1 : 3);
    QTemporaryDir source;
    if (runOnce(source.path(), contactdb(), {"create", "--sample", count}).ms < 0)
        return 1;
    const QDir dir(source.path());
    for (const QStringList& options : {QStringList{"--format", "vcard", "--output", "all.vcf"},
                                       QStringList{"--format", "csv", "--output", "all.csv"}})
        if (runOnce(source.path(), contactdb(), QStringList{"export"} + options).ms < 0)
            return 1;
    const auto nothing = [](const QString&) {
    };
    const auto emptyFile = [&](const QString& folder) {
        runOnce(folder, contactdb(), {"create"});
    };
    const auto sampleFile = [&](const QString& folder) {
        QFile::copy(dir.filePath("4rd.mdb"), folder + "/4rd.mdb");
    };

    const Figure fill = bench.best(contactdb(), {"create", "--sample", count}, nothing);
    const Figure read =
        bench.best("sqlcipher", shell("SELECT * FROM danni; SELECT * FROM zaemi;"), sampleFile);
    const Figure counted =
        bench.best("sqlcipher", shell("SELECT count(*) FROM danni;"), sampleFile);
    std::printf("\n%s contacts (vCard %.1f MB, CSV %.1f MB), best of runs, with the run's peak:\n",
                qPrintable(count), QFile(dir.filePath("all.vcf")).size() / 1e6,
                QFile(dir.filePath("all.csv")).size() / 1e6);
    print("floor: create --sample", fill, "the fill", fill);
    print("floor: shell's read", read, "the read", read);
    print("floor: shell's count(*)", counted, "the count", counted);
    const struct {
        const char* what;
        QStringList arguments;
        bool intoEmptyFile;
        const char* floorName;
        const Figure& floor;
    } measures[] = {
        {"import vCard, new file", {"import", dir.filePath("all.vcf")}, true, "the fill", fill},
        {"import CSV, new file", {"import", dir.filePath("all.csv")}, true, "the fill", fill},
        {"import vCard, updating", {"import", dir.filePath("all.vcf")}, false, "the fill", fill},
        {"export vCard 4.0",
         {"export", "--format", "vcard", "--output", "out.vcf"},
         false,
         "the read",
         read},
        {"export vCard folder",
         {"export", "--format", "vcard", "--output", "cards/"},
         false,
         "the read",
         read},
        {"export CSV",
         {"export", "--format", "csv", "--output", "out.csv"},
         false,
         "the read",
         read},
        {"export iCalendar",
         {"export", "--format", "ics", "--output", "out.ics"},
         false,
         "the read",
         read},
        {"upcoming", {"upcoming"}, false, "the count", counted},
    };
    for (const auto& measure : measures) {
        const Figure figure = measure.intoEmptyFile
                                  ? bench.best(contactdb(), measure.arguments, emptyFile)
                                  : bench.best(contactdb(), measure.arguments, sampleFile);
        print(measure.what, figure, measure.floorName, measure.floor);
    }
    // The sync with nothing changed runs where the first left the folder: a copy would give every
    // card a new inode, which tells the sync it may have changed.
    QTemporaryDir synced;
    sampleFile(synced.path());
    print("sync, empty folder (1 run)", runOnce(synced.path(), contactdb(), {"sync", "cards"}),
          "the read", read);
    print("sync, nothing changed", bench.bestIn(synced.path(), contactdb(), {"sync", "cards"}),
          "the read", read);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("DatabasePassword", kPassword);
    QStringList counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]);
    if (counts.isEmpty())
        counts = {QStringLiteral("100000"), QStringLiteral("1000000")};
    for (const QString& count : counts)
        if (benchCount(count) != 0)
            return 1;
    return 0;
}
