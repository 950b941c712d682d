#pragma once
// Where a desk keeps its data: the file "Projekat.mdb" in the current folder (nothing
// configured), or a database server named by a libpq connection string.
//
// The string comes from the environment variable PROJEKAT_SERVER when it is set and not
// empty, else from "Projekat.ini" in the folder, key Connection in group [Server]
// (a value holding a comma is written in double quotes there). A string that holds a
// password is refused: passwords belong in libpq's password file, a service file or
// its environment, never in a file of ours.

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace db {

struct ServerChoice {
    bool server = false;  // false: the file
    QString conninfo;     // the libpq connection string when server
    QString origin;       // where it was read: "PROJEKAT_SERVER" or the settings file's path
};

// Throws db::Error for a string that holds a password or that libpq cannot read.
ServerChoice ChooseServer(const QString& folder);

// The same checks for a string given by other means (the command-line tool).
void CheckConnectionString(const QString& conninfo, const QString& origin);

// Why libpq passes over the password file it would read (~/.pgpass, or the one
// PGPASSFILE names), saying so only on the terminal; empty when it reads it or there is none.
QString PasswordFileIgnored();

// The network settings a desk uses where the connection string, its service (in the
// service file libpq reads) and libpq's environment leave them unset, so that no wait
// for a server lasts as long as a dead link does: a connect timeout, TCP keepalives and
// a TCP user timeout. Keywords and values for libpq, in that order.
std::vector<std::pair<std::string, std::string>> NetworkDefaults(const QString& conninfo);

}  // namespace db
