// Figures for moving 100,000 contacts in and out with contactdb, each as the user runs it,
// beside the sample fill of the same count in the same run: import should take at most twice
// the fill, export under a second. Best of three runs each. Prints; asserts nothing.
//
//   bench_exchange [contacts]      (default 100000)

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kPassword[] = "bench-password";
constexpr int kRuns = 3;

class Bench {
public:
    Bench() {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DatabasePassword"), QString::fromLatin1(kPassword));
    }

    // Milliseconds of one run of contactdb in folder; -1 when it failed.
    qint64 run(const QString& folder, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(folder);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(CONTACTDB_PATH), arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "contactdb %s failed: %s\n", qPrintable(arguments.join(' ')),
                         process.readAllStandardError().constData());
            return -1;
        }
        return timer.elapsed();
    }

    // The best of kRuns, each in a fresh folder that prepare() fills first.
    template <typename Prepare> qint64 best(const QStringList& arguments, Prepare prepare) const {
        qint64 best = -1;
        for (int i = 0; i < kRuns; ++i) {
            QTemporaryDir dir;
            prepare(dir.path());
            const qint64 ms = run(dir.path(), arguments);
            best = best < 0 ? ms : std::min(best, ms);
        }
        return best;
    }

private:
    QProcessEnvironment m_environment;
};

qint64 fileSize(const QString& path) {
    return QFile(path).size();
}

} // namespace

int main(int argc, char* argv[]) {
    const QString count = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("100000");
    const Bench bench;
    QTemporaryDir source;
    if (bench.run(source.path(), {"create", "--sample", count}) < 0) {
        return 1;
    }
    const QDir dir(source.path());
    for (const QStringList& options : {QStringList{"--format", "vcard", "--output", "all.vcf"},
                                       QStringList{"--format", "csv", "--output", "all.csv"}}) {
        if (bench.run(source.path(), QStringList{"export"} + options) < 0) {
            return 1;
        }
    }
    const auto nothing = [](const QString&) {
    };
    const auto emptyFile = [&](const QString& folder) {
        bench.run(folder, {"create"});
    };
    const auto sampleFile = [&](const QString& folder) {
        QFile::copy(dir.filePath("4rd.mdb"), folder + "/4rd.mdb");
    };

    const qint64 fill = bench.best({"create", "--sample", count}, nothing);
    std::printf("%s contacts (vCard %.1f MB, CSV %.1f MB), best of %d runs, milliseconds:\n",
                qPrintable(count), fileSize(dir.filePath("all.vcf")) / 1e6,
                fileSize(dir.filePath("all.csv")) / 1e6, kRuns);
    std::printf("  create --sample           %7lld\n", static_cast<long long>(fill));
    const struct {
        const char* what;
        QStringList arguments;
        bool intoEmptyFile;
    } measures[] = {
        {"import vCard, new file", {"import", dir.filePath("all.vcf")}, true},
        {"import CSV, new file", {"import", dir.filePath("all.csv")}, true},
        {"import vCard, updating", {"import", dir.filePath("all.vcf")}, false},
        {"export vCard 4.0", {"export", "--format", "vcard", "--output", "out.vcf"}, false},
        {"export vCard folder", {"export", "--format", "vcard", "--output", "cards/"}, false},
        {"export CSV", {"export", "--format", "csv", "--output", "out.csv"}, false},
        {"export iCalendar", {"export", "--format", "ics", "--output", "out.ics"}, false},
        {"upcoming", {"upcoming"}, false},
    };
    for (const auto& measure : measures) {
        const qint64 ms = measure.intoEmptyFile ? bench.best(measure.arguments, emptyFile)
                                                : bench.best(measure.arguments, sampleFile);
        std::printf("  %-25s %7lld   (%.2f x the fill)\n", measure.what, static_cast<long long>(ms),
                    fill > 0 ? double(ms) / double(fill) : 0.0);
    }
    return 0;
}
