#pragma once
// What the lending desk adds to the loans' database, and the upgrade that adds it to a
// database that lacks it: the members' card, membership and contact columns, the items'
// due dates and renewals, the rules' row, the closed days and the indexes the desk's
// queries need. All of it nullable or new, so that the loan windows work as before on
// an upgraded database and on one never upgraded.
//
// The upgrade is a list of steps (DeskSchema.cpp); each says what it adds and whether
// the database has it already. Only what is missing is added, in one transaction; a
// column of that name there already is used when its type fits and refused by name when
// not. A database upgraded by another desk meanwhile is found so inside the transaction
// and taken as it is.

#include "database/engine/Engine.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db::desk {

enum class Type { Text, Date, Integer };

struct Step {
    enum Kind { Column, Table, Index, Row, Server };
    Kind kind = Column;
    QString table;   // the table it adds to (Column, Index, Row) or makes (Table)
    QString name;    // the column's or the index's name; for a Table its own name
    Type type = Type::Text;
    // Table, Index: the CREATE statement on the file and on the server. Row: an INSERT
    // run once the table is there and has no row (fileSql on both engines).
    QString fileSql, serverSql;
    // What the desk works without (a server's aid with a fallback): upgrade adds it, but
    // its absence keeps no desk closed.
    bool optional = false;

    static Step AddColumn(const QString& table, const QString& column, Type type);
    static Step AddTable(const QString& table, const QString& fileSql, const QString& serverSql);
    static Step AddIndex(const QString& index, const QString& table, const QString& fileSql, const QString& serverSql);
    static Step AddRow(const QString& table, const QString& insertSql);
    // Server only (a trigger, a function): serverSql runs where fileSql, a query with the
    // step's name as its one parameter, finds no row. Nothing on the file.
    static Step OnServer(const QString& name, const QString& checkSql, const QString& serverSql);
    // What it adds by its technical name ("kolona Clan.Broj_Karte"), in Serbian.
    QString Description() const;
    // What it adds in the desk staff's words ("karte članova ..."), shared by related steps.
    QString Plain() const;
};

// Every step, in order. Add new ones at the end of the list in DeskSchema.cpp.
const std::vector<Step>& Steps();
// The tables the steps make, in order ("Pravila", "Neradni_Dani", ...).
QStringList AddedTables();

// What the database lacks of the desk's schema, a line per step ("Clan.Broj_Karte");
// empty when it is upgraded. Reads the schema only.
QStringList Missing(engine::Session& s);
inline bool Upgraded(engine::Session& s) { return Missing(s).isEmpty(); }
// Whether the desk can work on it: nothing missing but optional steps.
bool ReadyForDesk(engine::Session& s);
// The same in the desk staff's words: each kind of data once, in the steps' order.
QStringList MissingInPlainWords(engine::Session& s);
// Throws db::Error naming the table and the column when the database cannot take the
// additions: a column of that name whose type does not fit, a required column of the
// desk's tables that the desk leaves empty. Reads only.
void Check(engine::Session& s);
// Check, then every missing step in one transaction; nothing when none is missing.
// Returns the steps added. On the file, BackUp first. Without a transaction of its own,
// inside the caller's (init and copy make the whole schema in theirs).
QStringList Upgrade(engine::Session& s, bool ownTransaction = true);
// The file's copy by SQLite's online backup, beside it as "Projekat.pre-pult.mdb", or
// "Projekat.pre-pult-2.mdb" and on when that is taken: never over a file there. Returns
// its path. A copy that fails halfway is removed. File only.
QString BackUp(engine::Session& s);
// The name BackUp would give its copy now: what the user is told before it is made.
QString BackUpName(engine::Session& s);
// What a session on the file needs of the program for the desk's schema: who issued a
// new loan ("Revers"."Izdao"), written from the login name where the store leaves it
// empty. Nothing on the server, whose trigger writes it.
void PrepareSession(engine::Session& s);
// Whether the session is the file's (where the desk may upgrade itself).
bool OnFile(engine::Session& s);

// A text made comparable the way the desk searches names: lower case, č and ć as c,
// š as s, ž as z, đ as dj.
QString Fold(const QString& text);
// The same done by the engine on a quoted column (the expression the folded-name
// indexes are made on; a query must use it as it is to use them).
QByteArray FoldedSql(engine::Session& s, const QByteArray& quotedColumn);
// The end of the range of texts that start with a prefix (the prefix and the last
// character there is), for `FoldedSql(c) >= prefix AND FoldedSql(c) < PrefixEnd(prefix)`.
QString PrefixEnd(const QString& prefix);

}  // namespace db::desk
