#pragma once
// The library's figures, each one GROUP BY query the engine answers over the desk's
// indexes (loans by date, items by title, open items by due date): nothing is read
// into the program row by row.

#include "database/engine/Engine.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace desk {

struct MonthFigures {
    std::array<std::int64_t, 12> loans{};  // "Revers" rows dated in the month
    std::array<std::int64_t, 12> items{};  // their items
};

struct TitleFigure {
    std::int64_t title = 0;
    QString name, code;
    std::int64_t times = 0;  // items lent in the period
};

struct OverdueBuckets {
    std::int64_t upToWeek = 0;   // 1-7 days late
    std::int64_t upToMonth = 0;  // 8-30
    std::int64_t longer = 0;     // over 30
};

class Statistics {
public:
    explicit Statistics(db::engine::Session& session) : session_(session) {}

    MonthFigures LoansPerMonth(int year);
    // The titles lent most in [from, to], most first; the least, those never lent in it
    // first (with 0), fewest first. At most limit each, ties by name.
    std::vector<TitleFigure> MostLent(const QDate& from, const QDate& to, int limit);
    std::vector<TitleFigure> LeastLent(const QDate& from, const QDate& to, int limit);
    // Members with a loan dated in [from, to].
    std::int64_t ActiveMembers(const QDate& from, const QDate& to);
    // Open items past due on today, by days late.
    OverdueBuckets OverdueByDays(const QDate& today);

    // The SQL of each, for measuring it alone.
    std::string MonthsSql() const;
    std::string MostSql() const;
    std::string LeastSql() const;
    std::string ActiveSql() const;
    std::string BucketsSql() const;

private:
    std::vector<TitleFigure> titles(const std::string& sql, const QDate& from, const QDate& to, int limit);
    db::engine::Session& session_;
};

// The figures as CSV (UTF-8 with a byte-order mark, RFC 4180), a section each.
QByteArray FiguresCsv(int year, const MonthFigures& months, const QDate& from, const QDate& to,
                      const std::vector<TitleFigure>& most, const std::vector<TitleFigure>& least, std::int64_t active,
                      const OverdueBuckets& overdue);
QString MonthName(int month);  // 1-12, in Serbian

}  // namespace desk
