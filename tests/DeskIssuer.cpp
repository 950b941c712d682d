// A second desk in a process of its own: checks a title for a member, says so, waits
// for a line on its input, then issues it and says how that went. Run in the folder
// of the database (or with PROJEKAT_SERVER set), as the program is.
#include "database/Connection.h"
#include "desk/Circulation.h"
#include "desk/Rules.h"
#include "tests/LinkedTables.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) return 2;
    try {
        db::Connection connection;
        connection.SetConnectionString(testing::kConnectionString);
        connection.SetLoginPrompt(false);
        connection.SetBusyTimeout(30000);
        connection.Open();
        desk::Circulation c(connection);
        const desk::Rules rules = desk::Rules::Read(connection);
        const QDate today = QDate::fromString(args[3], Qt::ISODate);
        const std::optional<desk::Member> member = c.MemberById(args[1].toLongLong());
        desk::Visit visit;
        const desk::IssueCheck check = c.Check(*member, args[2], visit, rules, today);
        std::printf("checked %d\n", static_cast<int>(check.verdict));
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        c.Issue(visit, *member, *check.title, std::nullopt, rules, today);
        std::printf("issued\n");
    } catch (const std::exception& e) {
        std::printf("refused: %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;
}
