// A second desk in the folder, as far as bringing the old file over goes: driven line
// by line on standard input, so that a test can hold it between the steps. Works on
// "Projekat.mdb" in its current folder.
//
//   lock      takes the conversion lock; answers "locked", or "busy" when another has it
//   convert   brings the file over under the lock and lets go; answers "converted" or
//             "error MESSAGE"
//   quit

#include "database/engine/Error.h"
#include "import/InPlace.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

void answer(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::optional<imp::ConversionLock> lock;
    for (std::string line; std::getline(std::cin, line);) {
        try {
            if (line == "lock") {
                lock.emplace(QDir::current().filePath(QStringLiteral("Projekat.mdb")));
                answer(lock->TryLock() ? QStringLiteral("locked") : QStringLiteral("busy"));
            } else if (line == "convert") {
                if (!lock) throw db::Error(QStringLiteral("not locked"));
                imp::ConvertInPlace(*lock, {});
                lock->Unlock();
                answer(QStringLiteral("converted"));
            } else if (line == "quit") {
                break;
            } else {
                answer(QStringLiteral("error unknown command"));
            }
        } catch (const db::Error& e) {
            if (lock) lock->Unlock();
            answer(QStringLiteral("error ") + e.message());
        }
    }
    return 0;
}
