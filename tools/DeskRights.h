#pragma once
// The rights of the desks' group role on a server, given by init and upgrade alike.

#include <QString>
#include <QStringList>

namespace pg {
class Client;
}

namespace tools {

// Grants the role a desk's work on the desk's tables the database has now, and no more:
// a loan's key and who issued it stay the server's. Runs in the caller's transaction.
void GrantDeskRights(pg::Client& s, const QString& role);

// Takes "--desk ROLE" out of the arguments into role. False when --desk has no role after it.
bool TakeDeskRole(QStringList& args, QString& role);

}  // namespace tools
