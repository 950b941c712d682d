#pragma once
// A saved select query of an old file as the SQL of a view in the new one. Access keeps
// a query as rows of parts (tables, columns, joins, conditions, order); each part's
// expression is rebuilt from a short list of what means the same in both (names,
// literals, comparisons, AND/OR/NOT, IS NULL, IN, arithmetic, the five aggregates).
// Anything else makes the query one that does not translate, with the reason; the SQL
// made can hold nothing but those tokens, names quoted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imp {

// One row of the file's query parts, as its system table of queries holds it.
struct QueryPart {
    int attribute = 0;  // 1 type, 2 parameter, 3 flags, 5 table, 6 column, 7 join, 8 where, 9 group by, 10 having, 11 order
    std::string name1, name2, expression;
    std::int64_t flag = 0;
};

// An Access expression in SQLite's words; empty with why set when it does not translate.
std::optional<std::string> TranslateExpression(std::string_view access, std::string& why);

// The SELECT of a select query's parts; empty with why set when it does not translate.
std::optional<std::string> SelectSql(const std::vector<QueryPart>& parts, std::string& why);

}  // namespace imp
