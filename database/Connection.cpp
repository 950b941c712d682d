// Placeholder until the data layer lands: enough for the windows to build.
#include "database/Connection.h"

#include "database/Error.h"

namespace sqlite {
class Database {};
}

namespace db {
Connection::Connection(QObject* owner) : QObject(owner) {}
Connection::~Connection() = default;
}  // namespace db
