#pragma once
// The program's side of the data benchmarks: the browser's four tables, connected to
// whatever the desk is pointed at (the file in the current folder, or a server), driven
// as the user drives them.

#include "tests/LinkedTables.h"

#include <algorithm>
#include <utility>

namespace bench {

// Rows of each grid the browser shows on opening; reading them is part of showing.
inline constexpr int kShownRows = 20;

struct Desk : testing::LinkedTables {
    Desk() { conn.Open(); }
};

// Reads what the grids show of a table: its first rows, every field.
inline long long ReadShown(const db::TableDataset& t) {
    long long sum = 0;
    const int rows = std::min(t.RecordCount(), kShownRows), fields = t.FieldCount();
    for (int r = 0; r < rows; ++r)
        for (int f = 0; f < fields; ++f) sum += t.ValueAt(r, f).toString().size();
    return sum;
}

// The current loan's details: the member, the items, the first item's title.
inline long long ReadDetails(const Desk& desk) {
    return ReadShown(desk.clanovi) + ReadShown(desk.stavke) + ReadShown(desk.naslovi);
}

// The four tables opened and what is shown on opening read.
inline long long ShowOpened(Desk& desk) {
    desk.OpenAll();
    return ReadShown(desk.reversi) + ReadDetails(desk);
}

// The loans and members read whole, as a table without a usable key or index is read,
// over the desk's connection.
struct WholeTables {
    db::TableDataset loans, members;
    explicit WholeTables(db::Connection& connection) {
        for (auto [t, name] : {std::pair{&loans, "Revers"}, std::pair{&members, "Clan"}}) {
            t->SetConnection(&connection);
            t->SetTableName(QString::fromLatin1(name));
        }
    }
    long long Open() {
        loans.Open();
        members.Open();
        return ReadShown(loans) + ReadShown(members);
    }
};

// Onto the next loan, its details shown.
inline long long NextLoan(Desk& desk) {
    desk.reversi.Next();
    return ReadDetails(desk);
}

// Back (even i) and forth (odd i) between two loans, its details shown.
inline long long ToggleLoan(Desk& desk, int i) {
    if (i % 2 == 0)
        desk.reversi.Prior();
    else
        desk.reversi.Next();
    return ReadDetails(desk);
}

// Moves onto loans not shown since the tables were opened.
struct OnNewLoans {
    Desk desk;
    int moved = 0;
    OnNewLoans() { desk.OpenAll(); }
    long long Moves(int n) {
        long long sum = 0;
        for (int i = 0; i < n; ++i) sum += NextLoan(desk);
        moved += n;
        return sum;
    }
    // Opens again when n more moves would run out of new loans; called untimed.
    void Renew(int n) {
        if (moved + n < desk.reversi.RecordCount()) return;
        desk.CloseAll();
        desk.OpenAll();
        moved = 0;
    }
};

// Moves back and forth between two loans, both already shown.
struct OnShownLoans {
    Desk desk;
    OnShownLoans() {
        desk.OpenAll();
        desk.reversi.Next();
    }
    long long Moves(int n) {
        long long sum = 0;
        for (int i = 0; i < n; ++i) sum += ToggleLoan(desk, i);
        return sum;
    }
};

// New loans stored one by one as the editor stores them; member gives each one's member.
template <class Member>
void PostLoans(Desk& desk, int count, Member&& member) {
    for (int i = 0; i < count; ++i) {
        desk.reversi.Append();
        desk.reversi.FieldByName(QStringLiteral("ID_Clana"))->SetValue(member());
        desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("5.3.2024"));
        desk.reversi.Post();
    }
}

}  // namespace bench
