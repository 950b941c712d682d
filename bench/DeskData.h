#pragma once
// The benchmark's file made ready for the desk window's benchmarks: upgraded, every item
// given a due date two weeks after its loan, the items of one loan in sixty still out,
// every member a card and a membership to 2030. Made once per size in the build tree.

#include "bench/BenchDatabase.h"
#include "bench/BenchReport.h"
#include "database/DeskSchema.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include "desk/Circulation.h"
#include "desk/MemberSearch.h"

#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace bench {

inline QString DeskDatabase(const bench::Sizes& sizes) {
    return bench::CachedDerivedDatabase(sizes, QStringLiteral("desk-v1"), [](const QString& part) {
        {
            auto session = sqlite::Connect(part, 5000);
            db::desk::Upgrade(*session);
        }
        bench::RunSql(part,
                      {"UPDATE Stavke_Reversa SET Datum_Dospeca = (SELECT date(r.Datum, '+14 days') FROM Revers r WHERE r.ID = ID_Reversa)",
                       "UPDATE Stavke_Reversa SET Datum_Vracanja = coalesce(Datum_Vracanja, Datum_Dospeca) WHERE ID_Reversa % 60 <> 0",
                       "UPDATE Stavke_Reversa SET Datum_Vracanja = NULL WHERE ID_Reversa % 60 = 0",
                       "UPDATE Clan SET Broj_Karte = printf('K-%07d', ID), Clan_Do = '2030-12-31'"});
    });
}

// The program's sides of the desk's benchmarks, the same on both engines. Each scan takes
// the next title of codes and leaves its ID in lastTitle for the untimed step after it.
using Titles = std::vector<std::pair<long long, std::string>>;

inline Side DeskScan(desk::Circulation& c, const desk::Member& member, desk::Visit& visit, const desk::Rules& rules,
                     const QDate& today, const Titles& codes, size_t& next, long long& lastTitle, std::function<void()> after) {
    return {"Desk",
            [&c, &member, &visit, &rules, today, &codes, &next, &lastTitle] {
                const auto& [id, code] = codes.at(next++);
                lastTitle = id;
                const desk::IssueCheck check = c.Check(member, QString::fromStdString(code), visit, rules, today);
                c.Issue(visit, member, *check.title, check.elsewhere, rules, today);
                return static_cast<long long>(c.ItemsOut(member.id).size());
            },
            std::move(after)};
}

inline Side DeskReturn(desk::Circulation& c, const QDate& today, const Titles& codes, size_t& next, long long& lastTitle,
                       std::function<void()> after) {
    return {"Desk",
            [&c, today, &codes, &next, &lastTitle] {
                const auto& [id, code] = codes.at(next++);
                lastTitle = id;
                return c.Return(QString::fromStdString(code), today).item.loan;
            },
            std::move(after)};
}

inline Side DeskSearch(desk::MemberSearch& search, const QStringList& typed, int& k) {
    return {"Desk", [&search, &typed, &k] {
                search.Search(typed[k++ % typed.size()]);
                return static_cast<long long>(search.rowCount());
            }};
}

}  // namespace bench
