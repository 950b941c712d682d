#pragma once
// The library's lending rules, one row of "Pravila" and the closed dates of
// "Neradni_Dani", shared by every desk of the library; and the due date they give.

#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>

namespace db {
class Connection;
}

namespace desk {

struct Rules {
    int loanDays = 14;        // the loan period
    int loanLimit = 5;        // items a member may have out at once
    int renewalLimit = 2;     // renewals per item
    int membershipMonths = 12;
    QSet<int> closedWeekdays{Qt::Sunday};  // Qt::DayOfWeek values, 1 Monday .. 7 Sunday
    bool endedMembershipRefuses = false;   // false: the desk asks
    bool limitRefuses = false;             // false: the desk asks
    bool overdueNotRenewed = true;
    QMap<QDate, QString> closedDates;      // date -> reason

    // The rules stored; their defaults for a missing row or an empty column.
    static Rules Read(db::Connection& connection);
    // Stores them all in one transaction, the closed dates replaced by these.
    void Write(db::Connection& connection) const;

    bool Closed(const QDate& day) const { return closedWeekdays.contains(day.dayOfWeek()) || closedDates.contains(day); }
    // Today plus the loan period, on to the next open day; never after the membership's
    // end (back to the last open day before it), unless that end is already past,
    // when the loan was let through despite it and the period holds.
    QDate DueDate(const QDate& today, const QDate& membershipEnd) const;
    // Today plus the membership period: a new or renewed membership's end.
    QDate MembershipEnd(const QDate& today) const { return today.addMonths(membershipMonths); }
    // Why the rules cannot be stored as they are; empty when they can.
    QString Problem() const;
};

// The weekdays as stored ("6,7").
QString WeekdaysText(const QSet<int>& days);
QSet<int> WeekdaysFromText(const QString& text);

}  // namespace desk
