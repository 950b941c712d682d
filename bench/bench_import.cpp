// Bringing the large old desk file over, against the way an administrator would do it
// by hand with mdbtools' own programs: the schema and an INSERT export of every table
// piped into sqlite3 in one transaction (which keeps no keys and gets old dates
// wrong). Ours also builds keys, indexes and foreign keys, runs the engine's checks
// and writes the report. Both measured in the same run, by wall clock, since each
// runs processes of its own; the figure is their ratio.
#include "bench/BenchDatabase.h"
#include "bench/BenchReport.h"
#include "import/Importer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kFile = QStringLiteral(PROJEKAT_JET_FIXTURES "/desk-big-jet4.mdb");

void Import(benchmark::State& state) {
    if (!QFileInfo::exists(kFile)) {
        state.SkipWithError("the Jet test files are not beside the checkout");
        return;
    }
    for (const char* tool : {"mdb-schema", "mdb-export", "mdb-tables", "sqlite3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError("mdbtools' programs or sqlite3 are missing");
            return;
        }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Projekat.mdb"));
    const QString byHand = dir.filePath(QStringLiteral("by-hand.db"));
    const QByteArray command =
        QStringLiteral("F='%1'; { echo 'BEGIN;'; mdb-schema \"$F\" sqlite; for t in $(mdb-tables -1 \"$F\"); do "
                       "mdb-export -I sqlite \"$F\" \"$t\"; done; echo 'COMMIT;'; } | sqlite3 '%2'")
            .arg(kFile, byHand)
            .toLocal8Bit();
    // Each sample's files go before the next, untimed.
    auto remove = [](const QString& path) {
        return [path] {
            QFile::remove(path);
            QFile::remove(imp::ReportPathFor(path));
        };
    };
    std::vector<bench::Side> sides{
        {"import",
         [&]() -> long long {
             const imp::Report report = imp::ImportFile(kFile, target, {});
             imp::WriteReport(report);
             return report.Rows();
         },
         remove(target)},
        {"by_hand",
         [&]() -> long long {
             if (std::system(command.constData()) != 0) std::abort();
             return 1;
         },
         remove(byHand)},
    };
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_s", 1, {{"import", "by_hand"}});
}

}  // namespace

BENCHMARK(Import)->Iterations(4)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("Load average %s\n", qPrintable(bench::LoadAverages()));
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintCounter(reporter, "import of the big desk file / mdbtools piped to sqlite3",
                        "Import/import/by_hand", "<= 1.0");
    benchmark::Shutdown();
    return 0;
}
