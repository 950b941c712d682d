// The editor shown at a library's size against the same at a thousand members: its
// member drop-down reads the members it shows, so showing it should cost the same
// whatever the number of members. Beside it, on its own, what each showing cost when the
// editor opened its member list as a whole table (a table dataset over "Clan", the
// loan's member then found in it), at both sizes.
//
//   bench_editor [--members=N] [--samples=S] [benchmark options]    (N = 1000000, S = 200)
//
// Each sample is the editor's showing and closing, on the program's windows over a file
// of N (or 1,000) members, the current loan naming one beyond the first page.
//
// Build it as Release.
#include "bench/BenchDatabase.h"
#include "bench/BenchReport.h"
#include "browser/Unit2.h"
#include "controls/KeyedListModel.h"
#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

int gMembers = 1000000;
int gSamples = 200;
std::map<std::string, double> gMs;  // "lazy/N", "whole/N": median ms per showing

// whole: the member list as a whole table, as the editor once had it; measured on its
// own, since its reading leaves the caches cold and much memory to give back for
// whatever came next.
void Show(benchmark::State& state, int members, bool whole) {
    QTemporaryDir folder;
    const QString file = bench::CachedBenchDatabase({members, 10, 10, 0});
    if (!folder.isValid() || !QFile::link(file, folder.filePath(QStringLiteral("Projekat.mdb")))) std::abort();
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder.path());
    CreateForms();
    Form2->Button1Click();  // "Otvori Bazu": the loans the editor works on
    db::TableDataset list;
    list.SetConnection(Form1->ADOConnection1);
    list.SetTableName(QStringLiteral("Clan"));
    std::vector<bench::Side> sides;
    if (!whole)
        sides.push_back({"Lazy", [&] {
                             Form3->FormShow();
                             const long long rows = Form3->clanovi->rowCount();
                             Form3->FormClose();
                             return rows;
                         }});
    else
        sides.push_back({"Whole", [&] {
                             list.Open();
                             const long long row = list.FindRow(0, Form2->tblReversi->FieldByName(QStringLiteral("ID_Clana"))->Value());
                             list.Close();
                             return row;
                         }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {});
    for (const bench::Side& s : sides) gMs[std::string(s.name) + "/" + std::to_string(members)] = bench::Median(s.seconds) * 1e3;
    DestroyForms();
    QDir::setCurrent(old);
}

}  // namespace

int main(int argc, char** argv) {
    qunsetenv("PROJEKAT_SERVER");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString members = bench::TakeArgument(argc, argv, "members");
    if (!members.isEmpty()) gMembers = std::max(1000, members.toInt());
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    QApplication app(argc, argv);
    for (bool whole : {false, true})
        for (int n : {1000, gMembers})
            benchmark::RegisterBenchmark(((whole ? "WholeList/" : "EditorShown/") + std::to_string(n)).c_str(), Show, n, whole)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(whole ? std::max(3, gSamples / 4) : gSamples);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto at = [](const char* side, int n) { return gMs[std::string(side) + "/" + std::to_string(n)]; };
    std::printf("\nEditor shown, medians of %d (load average now %s):\n", gSamples, qPrintable(bench::LoadAverages()));
    std::printf("  member list read as shown: %.3f ms at 1,000 members, %.3f ms at %d: %.2fx (target <= 1.3x)\n",
                at("Lazy", 1000), at("Lazy", gMembers), gMembers, at("Lazy", gMembers) / at("Lazy", 1000));
    std::printf("  member list read whole:    %.3f ms at 1,000 members, %.3f ms at %d: %.2fx\n", at("Whole", 1000),
                at("Whole", gMembers), gMembers, at("Whole", gMembers) / at("Whole", 1000));
    benchmark::Shutdown();
    return 0;
}
