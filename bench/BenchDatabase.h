#pragma once
// The benchmark's database: the project's schema filled with a library's worth of
// members, titles, loans and loan items.

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace bench {

struct Sizes {
    int members = 20000;
    int titles = 50000;
    int loans = 100000;
    int itemsPerLoan = 3;

    // A library's proportions for a number of loans.
    static Sizes ForLoans(int loans) { return {loans / 5, loans / 2, loans, 3}; }
};

// Creates the file at path (it must not exist) and fills it.
void MakeBenchDatabase(const QString& path, const Sizes& sizes = Sizes());

// The file for these sizes in the build tree, made on the first run that asks for it
// (the large ones take a while and are too big for the repository). Named after the
// sizes and the schema, so a changed schema or generator makes a new one.
QString CachedBenchDatabase(const Sizes& sizes);

// A file made from the benchmark's file for these sizes, kept in the build tree as
// "NAME-LOANS.mdb": on the first run the plain one is copied and change(path) makes it
// what the benchmark needs (under another name until complete).
QString CachedDerivedDatabase(const Sizes& sizes, const QString& name, const std::function<void(const QString&)>& change);
// Runs the statements on the file in one transaction, then ANALYZE; exits on a failure.
void RunSql(const QString& path, std::initializer_list<const char*> statements);

// Takes "--loans=N" out of the arguments (before the benchmark library sees them);
// fallback when absent. Exits with a message on a malformed value.
int TakeLoansArgument(int& argc, char** argv, int fallback);

// Takes "--NAME=VALUE" out of the arguments; empty when absent.
QString TakeArgument(int& argc, char** argv, const char* name);

// The machine's load averages as "1.23 4.56 7.89", for printing beside the figures.
QString LoadAverages();

// This process's own peak resident memory in MB (VmHWM: getrusage's would carry a
// parent's over exec); -1 when unknown.
double PeakResidentMb();
// Its resident memory now, MB (VmRSS); -1 when unknown.
double ResidentMb();
// Brings the peak down to what is resident now, so that PeakResidentMb tells the peak
// from here on; false where the system cannot.
bool ResetPeakResident();
// Bytes in use on the heap, mapped chunks included, over all arenas.
std::size_t HeapInUse();

// Median of the values (the upper one of an even count's middle two); 0 when empty.
double Median(std::vector<double> values);

}  // namespace bench
