/*
 * Turns the rows of a saved query into one SELECT statement, or into a reason why that cannot be
 * done. SelectSql first sorts the rows by attribute into tables, columns, joins and conditions,
 * passing their expressions through TranslateExpression, which scans left to right and writes out
 * only tokens it recognises. It then chains the joins into a FROM clause, adds the tables no join
 * placed and appends the other clauses in SQL order. The first failure sets why and ends the whole
 * translation, so no partial statement is returned.
 */
#include "import/AccessSql.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace imp {

namespace {

// The cast to unsigned char matters: toupper on a negative char is undefined, and bytes of UTF-8
// text can be negative.
std::string upper(std::string_view s) {
    std::string u(s);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// A quote inside the name is doubled so that it cannot end the name early: a"b becomes "a""b".
std::string quotedName(std::string_view name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string quotedText(std::string_view text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// Bytes from 0x80 up count as letters, so a UTF-8 name with non-ASCII characters stays one word.
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

// A literal quoted with q, its doubled q meaning one; false when it does not end.
bool literal(std::string_view s, size_t& i, char q, std::string& value) {
    // On entry i stands on the opening quote; on success it is left just past the closing one.
    // 'it''s' yields it's.
    for (++i; i < s.size(); ++i) {
        if (s[i] != q) {
            value += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == q) {
            value += q;
            ++i;
        } else {
            ++i;
            return true;
        }
    }
    return false;
}

}  // namespace

// Each branch consumes at least one character or returns, so the scan always ends. Names come out
// quoted and keywords and aggregates in capitals; why is written only on failure.
std::optional<std::string> TranslateExpression(std::string_view s, std::string& why) {
    static const std::set<std::string> keywords{"AND", "OR", "NOT", "IS", "NULL", "IN", "BETWEEN"};
    static const std::set<std::string> aggregates{"COUNT", "SUM", "AVG", "MIN", "MAX"};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A run of white space, line breaks included, shrinks to one space, and leading space
            // is dropped.
            if (!out.empty() && out.back() != ' ') out += ' ';
            ++i;
        } else if (c == '[') {
            // The name runs to the first closing bracket and is not compared with the keywords, so
            // [Order] and [And] both remain names.
            const size_t end = s.find(']', i);
            if (end == std::string_view::npos) {
                why = "ime u uglastim zagradama se ne završava";
                return std::nullopt;
            }
            out += quotedName(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            std::string value;
            if (!literal(s, i, c, value)) {
                why = "tekst pod navodnicima se ne završava";
                return std::nullopt;
            }
            // Either quote style comes out in single quotes, because in SQL double quotes mark a
            // name, not text.
            out += quotedText(value);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            const size_t start = i;
            while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
            // Refuses 12abc, and also 1e5, since the e is a word character.
            if (i < s.size() && wordChar(s[i])) {
                why = "broj prelazi u slova";
                return std::nullopt;
            }
            out += s.substr(start, i - start);
        } else if (wordChar(c)) {
            const size_t start = i;
            while (i < s.size() && wordChar(s[i])) ++i;
            const std::string_view word = s.substr(start, i - start);
            const std::string u = upper(word);
            // Looks past spaces for a parenthesis without moving i, so Count (x) is recognised as
            // a call just as Count(x) is.
            size_t next = i;
            while (next < s.size() && s[next] == ' ') ++next;
            const bool call = next < s.size() && s[next] == '(';
            // Keywords are tested before calls; otherwise IN (1, 2) or AND (a = b) would be
            // refused as an unknown function.
            if (keywords.count(u)) {
                out += u;
            } else if (call) {
                if (!aggregates.count(u)) {
                    why = "poziva " + std::string(word) + "(), koja ovde nema parnjaka";
                    return std::nullopt;
                }
                out += u;
            } else {
                // An aggregate's name without a parenthesis ends up here too, so a column called
                // Sum stays a column.
                out += quotedName(word);
            }
        } else if (c == '<' || c == '>') {
            out += c;
            ++i;
            // Joins the second character of <=, >= and <> to the first.
            if (i < s.size() && (s[i] == '=' || (c == '<' && s[i] == '>'))) out += s[i++];
        } else if (std::string_view("=+-*/(),.").find(c) != std::string_view::npos) {
            // The dot links names already quoted on their own: Clan.Ime becomes "Clan"."Ime".
            out += c;
            ++i;
        } else {
            // Bytes from 0x80 up went to the word branch, so c is plain ASCII and the message does
            // not split a UTF-8 character.
            why = std::string("koristi '") + c + "', koji ovde nema parnjaka";
            return std::nullopt;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Blank input is a failure, not an empty success, so a translated part never leaves a clause
    // without text.
    if (out.empty()) {
        why = "jedan njegov deo je prazan";
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> SelectSql(const std::vector<QueryPart>& parts, std::string& why) {
    struct Source {
        std::string name, alias;
    };
    // One join between two tables, with all its conditions. kind is 1 for inner, 2 for left and 3
    // for right.
    struct Join {
        std::string left, right;
        std::vector<std::string> on;
        std::int64_t kind;
    };
    std::vector<Source> tables;
    std::vector<Join> joins;
    std::vector<std::string> columns, groups, orders;
    std::string where, having;
    bool star = false, distinct = false;
    // Leaves into untouched on failure and copies the reason to why, so callers need only return.
    auto translate = [&](const std::string& e, std::string& into) {
        std::string reason;
        const auto t = TranslateExpression(e, reason);
        if (!t) why = reason;
        else into = *t;
        return t.has_value();
    };
    for (const QueryPart& p : parts) {
        std::string e;
        switch (p.attribute) {
        case 0:
        case 255:
        case 1: break;
        case 2: why = "traži parametre"; return std::nullopt;
        case 3:
            // Any bit outside 1, 2 and 8 is refused. Flag 3 gives SELECT DISTINCT *, while flag 16
            // ends the translation.
            if (p.flag & ~std::int64_t{0x0b}) {
                why = "zadržava samo prve redove ili je owner-access";
                return std::nullopt;
            }
            star = (p.flag & 1) != 0;
            distinct = (p.flag & 2) != 0;
            break;
        case 5:
            if (!p.expression.empty() || p.name1.empty()) {
                why = "čita iz upita napisanog u sebi";
                return std::nullopt;
            }
            tables.push_back({p.name1, p.name2});
            break;
        case 6:
            if (!translate(p.expression, e)) return std::nullopt;
            columns.push_back(p.name1.empty() ? e : e + " AS " + quotedName(p.name1));
            break;
        case 7: {
            if (!translate(p.expression, e)) return std::nullopt;
            // The range is enforced here because the FROM builder writes everything other than 1
            // and 2 as RIGHT.
            if (p.flag < 1 || p.flag > 3) {
                why = "spaja svoje tabele na način koji ovde nije poznat";
                return std::nullopt;
            }
            // Rows with the same tables, in the same order, and the same kind are conditions of
            // one join. A pair given again in reverse becomes a second join, which the chaining
            // below cannot place.
            auto same = std::find_if(joins.begin(), joins.end(),
                                     [&](const Join& j) { return j.left == p.name1 && j.right == p.name2 && j.kind == p.flag; });
            if (same != joins.end()) same->on.push_back(e);
            else joins.push_back({p.name1, p.name2, {e}, p.flag});
            break;
        }
        case 8:
            if (!translate(p.expression, where)) return std::nullopt;
            break;
        case 9:
            if (!translate(p.expression, e)) return std::nullopt;
            groups.push_back(e);
            break;
        case 10:
            if (!translate(p.expression, having)) return std::nullopt;
            break;
        case 11:
            if (!translate(p.expression, e)) return std::nullopt;
            orders.push_back(!p.name1.empty() && (p.name1[0] == 'D' || p.name1[0] == 'd') ? e + " DESC" : e);
            break;
        default: why = "ima delove koji ovde nisu poznati"; return std::nullopt;
        }
    }
    if (tables.empty() || (columns.empty() && !star)) {
        why = "ne navodi nijednu tabelu ili kolonu";
        return std::nullopt;
    }
    // A table as the FROM names it, by its alias where it has one.
    auto source = [&](const std::string& ref, std::string& sql) {
        // A table with an alias is found by that alias only, since SQL hides its own name once it
        // is renamed.
        for (const Source& t : tables)
            if (t.alias == ref || (t.alias.empty() && t.name == ref)) {
                sql = quotedName(t.name) + (t.alias.empty() ? std::string() : " AS " + quotedName(t.alias));
                return true;
            }
        why = "spoj navodi tabelu koju ne čita";
        return false;
    };
    // The names, alias first, that FROM already contains.
    std::set<std::string> placed;
    std::string from;
    if (!joins.empty()) {
        if (!source(joins.front().left, from)) return std::nullopt;
        placed.insert(joins.front().left);
        std::vector<bool> done(joins.size(), false);
        // Each round adds exactly one join and then searches again from the start, so row order
        // does not matter. With A-B, C-D, B-C, the rounds place A-B, then B-C, then C-D.
        for (size_t left = joins.size(); left > 0; --left) {
            bool progressed = false;
            for (size_t k = 0; k < joins.size() && !progressed; ++k) {
                if (done[k]) continue;
                const Join& j = joins[k];
                const bool hasLeft = placed.count(j.left) > 0, hasRight = placed.count(j.right) > 0;
                // Exactly one end must already be placed. With neither, the join waits for a later
                // round; with both, as in a ring of tables, it never qualifies and the translation
                // fails.
                if (hasLeft == hasRight) continue;
                // When the right table is already there, the left one is added after it, so the
                // sides swap: A LEFT JOIN B, with B placed, is written as B RIGHT JOIN A.
                std::int64_t kind = j.kind;
                if (hasRight) kind = kind == 2 ? 3 : kind == 3 ? 2 : kind;  // the other way round
                const std::string& added = hasLeft ? j.right : j.left;
                std::string sql;
                if (!source(added, sql)) return std::nullopt;
                std::string on;
                // Each condition gets its own parentheses, so an OR inside one is not split by the
                // AND between them.
                for (const auto& c : j.on) on += (on.empty() ? "(" : " AND (") + c + ")";
                from += std::string(kind == 1 ? " INNER" : kind == 2 ? " LEFT" : " RIGHT") + " JOIN " + sql + " ON " + on;
                placed.insert(added);
                done[k] = progressed = true;
            }
            if (!progressed) {
                why = "njegovi spojevi ne čine jedan lanac";
                return std::nullopt;
            }
        }
    }
    // Tables outside every join follow after commas, as a cross product that WHERE may narrow. A
    // reference already placed is not listed again.
    for (const Source& t : tables) {
        const std::string& ref = t.alias.empty() ? t.name : t.alias;
        if (placed.count(ref)) continue;
        std::string sql;
        // The result needs no test: ref comes from tables itself, so the lookup finds it.
        source(ref, sql);
        from += (from.empty() ? "" : ", ") + sql;
        placed.insert(ref);
    }
    std::string sql = distinct ? "SELECT DISTINCT " : "SELECT ";
    // The star goes ahead of the named columns, as in SELECT *, "a" AS "b".
    if (star) columns.insert(columns.begin(), "*");
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    sql += " FROM " + from;
    if (!where.empty()) sql += " WHERE " + where;
    for (size_t i = 0; i < groups.size(); ++i) sql += (i ? ", " : " GROUP BY ") + groups[i];
    if (!having.empty()) sql += " HAVING " + having;
    for (size_t i = 0; i < orders.size(); ++i) sql += (i ? ", " : " ORDER BY ") + orders[i];
    return sql;
}

}  // namespace imp
