#pragma once
// The benchmark's database: the project's schema filled with a library's worth of
// members, titles, loans and loan items, made once per run.

#include <QString>

namespace bench {

struct Sizes {
    int members = 20000;
    int titles = 50000;
    int loans = 100000;
    int itemsPerLoan = 3;
};

// Creates the file at path (it must not exist) and fills it.
void MakeBenchDatabase(const QString& path, const Sizes& sizes = Sizes());

}  // namespace bench
