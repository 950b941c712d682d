/*
 * Loads the lending rules from the database, checks and stores them, and works out due dates from
 * them. Read() starts from the struct's defaults and lays the stored values over them; Write()
 * lets Problem() refuse bad values first, then replaces the rule row and the closed dates
 * together. DueDate() uses only what the object holds, so a change stored elsewhere counts after a
 * new Read().
 */
#include "desk/Rules.h"

#include "database/Connection.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "desk/DeskSql.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace desk {

namespace {
// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct RulesTexts {
    Q_DECLARE_TR_FUNCTIONS(RulesTexts)
};
}  // namespace

QString WeekdaysText(const QSet<int>& days) {
    // A QSet has no fixed order; sorting makes equal sets give equal text.
    QList<int> sorted(days.begin(), days.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int d : sorted) parts.append(QString::number(d));
    return parts.join(QLatin1Char(','));
}

QSet<int> WeekdaysFromText(const QString& text) {
    QSet<int> days;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int d = part.trimmed().toInt(&ok);
        // Parts that are not numbers from 1 to 7 are skipped, and repeats merge: "6, 7,9,x,6"
        // gives 6 and 7.
        if (ok && d >= 1 && d <= 7) days.insert(d);
    }
    return days;
}

Rules Rules::Read(db::Connection& connection) {
    db::engine::Session& s = connection.Handle();
    Rules r;
    sql::Query q(s,
                 "SELECT \"Rok_Pozajmice\", \"Najvise_Knjiga\", \"Najvise_Produzenja\", \"Clanarina_Meseci\", "
                 "\"Neradni_Dani_Nedelje\", \"Istekla_Odbija\", \"Granica_Odbija\", \"Zakasnele_Ne_Produzuje\" "
                 "FROM \"Pravila\" ORDER BY \"ID\"");
    if (q.Next()) {
        const auto number = [&](int c, int& field) {
            if (!q.NullAt(c)) field = static_cast<int>(q.IntAt(c));
        };
        const auto flag = [&](int c, bool& field) {
            if (!q.NullAt(c)) field = q.IntAt(c) != 0;
        };
        number(0, r.loanDays);
        number(1, r.loanLimit);
        number(2, r.renewalLimit);
        number(3, r.membershipMonths);
        // A null keeps the default Sunday, while a text naming no valid day leaves every weekday
        // open.
        if (!q.NullAt(4)) r.closedWeekdays = WeekdaysFromText(q.StrAt(4));
        flag(5, r.endedMembershipRefuses);
        flag(6, r.limitRefuses);
        flag(7, r.overdueNotRenewed);
        // The row with the lowest ID supplies the rules; further rows are read through and
        // ignored.
        while (q.Next()) {
        }
    }
    sql::Query days(s, "SELECT \"Datum\", \"Opis\" FROM \"Neradni_Dani\"");
    while (days.Next()) {
        const QDate d = days.DateAt(0);
        if (d.isValid()) r.closedDates.insert(d, days.StrAt(1));
    }
    return r;
}

QString Rules::Problem() const {
    if (loanDays < 1 || loanDays > 365) return RulesTexts::tr("Rok pozajmice mora biti od 1 do 365 dana.");
    if (loanLimit < 1 || loanLimit > 1000) return RulesTexts::tr("Najviše knjiga mora biti od 1 do 1000.");
    if (renewalLimit < 0 || renewalLimit > 100) return RulesTexts::tr("Najviše produženja mora biti od 0 do 100.");
    if (membershipMonths < 1 || membershipMonths > 120) return RulesTexts::tr("Članarina mora trajati od 1 do 120 meseci.");
    // With all seven weekdays closed, DueDate() could find no open day.
    if (closedWeekdays.size() >= 7) return RulesTexts::tr("Bar jedan dan u nedelji mora biti radni.");
    return QString();
}

void Rules::Write(db::Connection& connection) const {
    // Thrown before the transaction starts, so refused rules leave the stored ones untouched.
    if (const QString problem = Problem(); !problem.isEmpty()) throw db::Error(problem);
    db::engine::Session& s = connection.Handle();
    db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        // Binds the eight values in the column order both statements share; a new rule needs the
        // same place in each of them and here.
        const auto values = [&](sql::Query& q) {
            q.Int(loanDays).Int(loanLimit).Int(renewalLimit).Int(membershipMonths).Str(WeekdaysText(closedWeekdays));
            q.Int(endedMembershipRefuses).Int(limitRefuses).Int(overdueNotRenewed);
        };
        sql::Query update(s,
                          "UPDATE \"Pravila\" SET \"Rok_Pozajmice\" = ?, \"Najvise_Knjiga\" = ?, \"Najvise_Produzenja\" = ?, "
                          "\"Clanarina_Meseci\" = ?, \"Neradni_Dani_Nedelje\" = ?, \"Istekla_Odbija\" = ?, "
                          "\"Granica_Odbija\" = ?, \"Zakasnele_Ne_Produzuje\" = ? WHERE \"ID\" = 1");
        values(update);
        if (update.Run() == 0) {
            sql::Query insert(s,
                              "INSERT INTO \"Pravila\" (\"Rok_Pozajmice\", \"Najvise_Knjiga\", \"Najvise_Produzenja\", "
                              "\"Clanarina_Meseci\", \"Neradni_Dani_Nedelje\", \"Istekla_Odbija\", \"Granica_Odbija\", "
                              "\"Zakasnele_Ne_Produzuje\", \"ID\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)");
            values(insert);
            insert.Run();
        }
        // The whole table is replaced, so closedDates must hold every date to be kept, not just
        // new ones.
        sql::Query(s, "DELETE FROM \"Neradni_Dani\"").Run();
        for (auto it = closedDates.begin(); it != closedDates.end(); ++it) {
            sql::Query add(s, "INSERT INTO \"Neradni_Dani\" (\"Datum\", \"Opis\") VALUES (?, ?)");
            add.Date(it.key()).Str(it.value());
            add.Run();
        }
        t.Commit();
    });
}

QDate Rules::DueDate(const QDate& today, const QDate& membershipEnd) const {
    // A year of closed days in a row is no rule anyone keeps: the search stops there.
    QDate due = today.addDays(loanDays);
    // With 14 days and Sundays closed, a loan on Sunday the 1st falls due on Sunday the 15th and
    // moves to Monday the 16th.
    for (int i = 0; i < 366 && Closed(due); ++i) due = due.addDays(1);
    if (membershipEnd.isValid() && membershipEnd >= today && due > membershipEnd) {
        due = membershipEnd;
        // If that membership ends on the 15th, the date is cut back to it and then to Saturday the
        // 14th. Today is the floor, even when it is a closed day.
        for (int i = 0; i < 366 && Closed(due) && due > today; ++i) due = due.addDays(-1);
    }
    return due;
}

}  // namespace desk
