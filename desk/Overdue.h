#pragma once
// The items past their due date and not returned, read by the engine's own query over
// the desk's index of open items' due dates ("Stavke_Reversa_Zakasnele"), a page at a
// time: nothing holds the file between pages, and a list of fifty thousand rows costs
// its first screen only.
//
// Days late are counted from the day given (the program's today): an item due
// yesterday is one day late. Items without a due date (stored before the desk, or in
// the loan windows) are never overdue.

#include "database/engine/Engine.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace desk {

struct OverdueRow {
    std::int64_t member = 0;  // "Clan"."ID"; 0: the loan names no member
    QString surname, name, card, phone, email, address;
    QString title, code;
    QDate due;
    int daysLate = 0;
    int reminders = 0;  // reminders sent so far for this item
    std::int64_t loan = 0, titleId = 0;  // the item's key

    QString MemberName() const;
};

// The list's columns, in the order shown and exported.
enum class OverdueColumn { Member, Card, Phone, Email, Address, Title, Code, Due, DaysLate, Reminders, Count };
QString OverdueHeader(OverdueColumn column);

struct OverdueFilter {
    int minDays = 1;  // late at least this many days (1: every overdue item)
    QString text;     // in the member's name, card, phone, e-mail, address, the title or its code;
                      // case and Serbian letters' marks ignored ("sasa" finds "Saša")
    OverdueColumn sort = OverdueColumn::DaysLate;
    bool descending = true;
};

// What the database holds of the desk's data, read once per list.
struct OverdueSchema {
    bool reminders = false;  // the table of reminders sent ("Opomena") is there
};

class OverdueList {
public:
    // Throws db::Error saying that the database has no due dates when the desk never
    // upgraded it.
    static OverdueSchema Inspect(db::engine::Session& session);
    OverdueList(db::engine::Session& session, QDate today, OverdueSchema schema);

    // Rows [offset, offset + limit) in the filter's order (ties in the item's key order).
    std::vector<OverdueRow> Page(const OverdueFilter& filter, int offset, int limit);
    // Every row, for an export or a letter.
    std::vector<OverdueRow> All(const OverdueFilter& filter);
    // The SELECT of Page, for measuring it against the engine alone.
    std::string PageSql(const OverdueFilter& filter) const;
    QDate Today() const { return today_; }

private:
    std::vector<OverdueRow> read(const OverdueFilter& filter, std::int64_t offset, std::int64_t limit);
    db::engine::Session& session_;
    QDate today_;
    OverdueSchema schema_;
};

// The rows as CSV: UTF-8 with a byte-order mark (so that a spreadsheet takes the Serbian
// letters as such), a header row, CRLF line ends, fields quoted as RFC 4180 says, dates as
// ISO.
QByteArray OverdueCsv(const std::vector<OverdueRow>& rows);
// One CSV record's fields, quoted where they must be, ended by CRLF.
QByteArray CsvRecord(const QStringList& fields);

// The text of a column of a row, as shown and exported.
QString OverdueText(const OverdueRow& row, OverdueColumn column);

}  // namespace desk
