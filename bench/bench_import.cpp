// Bringing the large old desk file over, against the way an administrator would do it
// by hand with mdbtools' own programs: the schema and an INSERT export of every table
// piped into sqlite3 in one transaction (which keeps no keys and gets old dates
// wrong). Ours also builds keys, indexes and foreign keys, runs the engine's checks
// and writes the report. Both measured in the same run, by wall clock, since each
// runs processes of its own; the figure is their ratio.
#include "import/Importer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

const QString kFile = QStringLiteral(PROJEKAT_JET_FIXTURES "/desk-big-jet4.mdb");

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    double ours = 0, reference = 0;
    int n = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Projekat.mdb"));
        const QString byHand = dir.filePath(QStringLiteral("by-hand.db"));
        const QByteArray command =
            QStringLiteral("F='%1'; { echo 'BEGIN;'; mdb-schema \"$F\" sqlite; for t in $(mdb-tables -1 \"$F\"); do "
                           "mdb-export -I sqlite \"$F\" \"$t\"; done; echo 'COMMIT;'; } | sqlite3 '%2'")
                .arg(kFile, byHand)
                .toLocal8Bit();
        // In turns, so that a machine busy for a while weighs on both.
        auto runOurs = [&] {
            ours += seconds([&] {
                const imp::Report report = imp::ImportFile(kFile, target, {});
                imp::WriteReport(report);
            });
        };
        auto runReference = [&] {
            reference += seconds([&] {
                if (std::system(command.constData()) != 0) std::abort();
            });
        };
        if (n++ % 2) runOurs(), runReference();
        else runReference(), runOurs();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["import_s"] = ours / runs;
    state.counters["by_hand_s"] = reference / runs;
    state.counters["wall_ratio"] = ours / reference;
}

}  // namespace

BENCHMARK(Import)->Iterations(4)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
