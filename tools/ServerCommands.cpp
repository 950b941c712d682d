// projekat-db init and copy: the desk's tables on a database server, and an SQLite
// file's rows moved into them.
#include "database/Connection.h"
#include "database/Error.h"
#include "database/Postgres.h"
#include "database/ServerSettings.h"
#include "tools/Command.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

namespace tools {

namespace {

// In the order their references need.
const std::array<const char*, 4> kDeskTables{"Clan", "Naslov", "Revers", "Stavke_Reversa"};

QString schemaSql() {
    QFile f(QStringLiteral(":/schema-pg.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw db::Error(QStringLiteral("The server schema is missing from this program."));
    return QString::fromUtf8(f.readAll());
}

std::unique_ptr<pg::Client> connect(const QString& conninfo) {
    db::CheckConnectionString(conninfo, QStringLiteral("the command line"));
    return std::make_unique<pg::Client>(conninfo.toStdString(), 5000);
}

// The desk's tables the server's database already has.
QStringList existingTables(pg::Client& s) {
    QStringList found;
    for (const char* t : kDeskTables) {
        const std::string name = pg::QuoteIdentifier(t);
        if (!s.Exec("SELECT to_regclass($1) IS NOT NULL", std::array{pg::Param::Text(name)}).Bytes(0, 0).starts_with('t'))
            continue;
        found.append(QString::fromLatin1(t));
    }
    return found;
}

int runInit(const QStringList& args) {
    if (args.size() != 1) {
        Complain(QStringLiteral("usage: projekat-db init CONNINFO"));
        return 2;
    }
    auto s = connect(args.at(0));
    const QStringList existing = existingTables(*s);
    if (!existing.isEmpty()) {
        Complain(QStringLiteral("The server database (%1) already has the desk's tables (%2): nothing was changed.")
                     .arg(s->Where(), existing.join(QLatin1String(", "))));
        return 1;
    }
    s->Exec("BEGIN");
    s->Exec(schemaSql().toUtf8().constData());
    s->Exec("COMMIT");
    std::printf("Created the desk's tables in %s.\n", s->Where().toLocal8Bit().constData());
    return 0;
}

// --- reading the file

struct File {
    sqlite3* db = nullptr;
    explicit File(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw db::Error(QStringLiteral("Could not open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~File() { sqlite3_close(db); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

struct Query {
    sqlite3_stmt* st = nullptr;
    sqlite3* db;
    Query(File& f, const QString& sql) : db(f.db) {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw db::Error(QStringLiteral("Could not read the file: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~Query() { sqlite3_finalize(st); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool step() {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw db::Error(QStringLiteral("Could not read the file: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    QString text(int c) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); }
};

QString fileTableName(File& f, const char* name) {
    Query q(f, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = '%1' COLLATE NOCASE")
                   .arg(QLatin1String(name)));
    return q.step() ? q.text(0) : QString();
}

std::int64_t fileAutonumber(File& f, const QString& table) {
    Query has(f, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'"));
    if (!has.step()) return 0;
    Query q(f, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(q.st, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    return q.step() ? sqlite3_column_int64(q.st, 0) : 0;
}

// One value in COPY's text form.
void appendCopyValue(std::string& out, sqlite3_stmt* st, int c, const QString& table, const QString& column) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_column_int64(st, c));
        return;
    case SQLITE_FLOAT: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, c));
        out += buf;
        return;
    }
    case SQLITE_BLOB: {
        static const char hex[] = "0123456789abcdef";
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        const int n = sqlite3_column_bytes(st, c);
        out += "\\\\x";
        for (int i = 0; i < n; ++i) {
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
        return;
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const int n = sqlite3_column_bytes(st, c);
        for (int i = 0; i < n; ++i) {
            switch (p[i]) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0':
                throw db::Error(QStringLiteral("A text in %1.%2 holds a NUL character, which the database server cannot "
                                               "store: nothing was copied. Remove it in the file first.")
                                    .arg(table, column));
            default: out += p[i];
            }
        }
    }
    }
}

struct Copied {
    QString table;
    std::int64_t rows = 0;
};

Copied copyTable(File& f, pg::Client& s, const char* serverName, const QString& fileName) {
    const std::string target = pg::QuoteIdentifier(serverName);
    if (s.Exec(("SELECT EXISTS (SELECT 1 FROM " + target + ")").c_str()).Bytes(0, 0).starts_with('t'))
        throw db::Error(QStringLiteral("The server's table %1 already holds rows: a copy goes only into empty tables. "
                                       "Nothing was copied.")
                            .arg(QLatin1String(serverName)));
    // The file's columns, under the server's spelling of their names.
    const pg::Result serverColumns = s.Exec(("SELECT * FROM " + target + " LIMIT 0").c_str());
    QStringList fileColumns, names, missing;
    {
        Query info(f, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QString(fileName).replace('\'', "''")));
        while (info.step()) fileColumns.append(info.text(0));
    }
    for (const QString& fc : fileColumns) {
        QString match;
        for (int c = 0; c < serverColumns.Columns(); ++c)
            if (serverColumns.Name(c).compare(fc, Qt::CaseInsensitive) == 0) match = serverColumns.Name(c);
        if (match.isEmpty())
            missing.append(fc);
        else
            names.append(match);
    }
    if (!missing.isEmpty())
        throw db::Error(QStringLiteral("The server's table %1 has no column %2 of the file's: nothing was copied.")
                            .arg(QLatin1String(serverName), missing.join(QLatin1String(", "))));
    std::int64_t total = 0;
    {
        Query count(f, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(fileName));
        if (count.step()) total = sqlite3_column_int64(count.st, 0);
    }
    QStringList quotedFile, quotedServer;
    for (int i = 0; i < names.size(); ++i) {
        quotedFile.append(QStringLiteral("\"%1\"").arg(QString(fileColumns[i]).replace('"', "\"\"")));
        quotedServer.append(QString::fromStdString(pg::QuoteIdentifier(names[i].toStdString())));
    }
    Query rows(f, QStringLiteral("SELECT %1 FROM \"%2\"").arg(quotedFile.join(QLatin1String(", ")), fileName));
    const std::string copy = "COPY " + target + " (" + quotedServer.join(QLatin1String(", ")).toStdString() + ") FROM STDIN";
    std::int64_t done = 0;
    const bool progress = ProgressShown();
    s.CopyIn(copy.c_str(), [&](std::string& chunk) {
        while (chunk.size() < 256 * 1024) {
            if (!rows.step()) return false;
            for (int c = 0; c < names.size(); ++c) {
                if (c) chunk += '\t';
                appendCopyValue(chunk, rows.st, c, QLatin1String(serverName), names[c]);
            }
            chunk += '\n';
            if (++done % 4096 == 0 && progress)
                std::fprintf(stderr, "\r%s: %" PRId64 " of %" PRId64 " rows", serverName, done, total);
        }
        return true;
    });
    if (progress) std::fprintf(stderr, "\r%s: %" PRId64 " of %" PRId64 " rows\n", serverName, done, total);
    return {QLatin1String(serverName), done};
}

// The counter of each engine-assigned column goes past the highest value copied and
// past the file's own last autonumber, so no new row takes an ID the file once gave.
void continueCounters(File& f, pg::Client& s, const char* serverName, const QString& fileName) {
    const std::string target = pg::QuoteIdentifier(serverName);
    const pg::Result seqs = s.Exec(
        "SELECT a.attname, pg_get_serial_sequence($1, a.attname) FROM pg_attribute a "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
        "AND pg_get_serial_sequence($1, a.attname) IS NOT NULL",
        std::array{pg::Param::Text(target)});
    const std::int64_t autonumber = fileAutonumber(f, fileName);
    for (int r = 0; r < seqs.Rows(); ++r) {
        const std::string column = pg::QuoteIdentifier(seqs.Bytes(r, 0));
        const std::string top = std::to_string(autonumber);
        const std::string sql = "SELECT setval($1, greatest(max(" + column + "), $2::bigint)) FROM " + target +
                                " HAVING greatest(max(" + column + "), $2::bigint) > 0";
        const std::string seq(seqs.Bytes(r, 1));
        s.Exec(sql, std::array{pg::Param::Text(seq), pg::Param::Text(top)});
    }
}

int runCopy(const QStringList& args) {
    if (args.size() != 2) {
        Complain(QStringLiteral("usage: projekat-db copy FILE CONNINFO"));
        return 2;
    }
    const QString path = args.at(0);
    switch (db::ClassifyFile(path)) {
    case db::FileKind::SQLite: break;
    case db::FileKind::Missing: throw db::Error(QStringLiteral("There is no file %1.").arg(path));
    case db::FileKind::Jet:
    case db::FileKind::Ace:
        throw db::Error(QStringLiteral("%1 is an Access database: import it into a file first, then copy that file.").arg(path));
    default: throw db::Error(QStringLiteral("%1 is not a database this program can read.").arg(path));
    }
    File file(path);
    auto s = connect(args.at(1));
    // All of it or nothing: one transaction, the tables made in it when there are none.
    s->Exec("BEGIN");
    if (existingTables(*s).isEmpty()) s->Exec(schemaSql().toUtf8().constData());
    std::vector<Copied> copied;
    QStringList skipped;
    for (const char* t : kDeskTables) {
        const QString fileName = fileTableName(file, t);
        if (fileName.isEmpty()) {
            skipped.append(QLatin1String(t));
            continue;
        }
        copied.push_back(copyTable(file, *s, t, fileName));
        continueCounters(file, *s, t, fileName);
    }
    s->Exec("COMMIT");
    QStringList counts;
    for (const Copied& c : copied) counts.append(QStringLiteral("%1 %2").arg(c.table).arg(c.rows));
    std::printf("Copied into %s: %s rows.\n", s->Where().toLocal8Bit().constData(), counts.join(QLatin1String(", ")).toLocal8Bit().constData());
    if (!skipped.isEmpty())
        std::printf("The file has no table %s.\n", skipped.join(QLatin1String(", ")).toLocal8Bit().constData());
    return 0;
}

const Command kCommands[] = {
    {"init", "CONNINFO", "creates the desk's tables in an empty server database", runInit},
    {"copy", "FILE CONNINFO",
     "copies a desk's SQLite file into the server's tables (made when missing, else empty), in one transaction", runCopy},
};

}  // namespace

std::span<const Command> ServerCommands() { return kCommands; }

}  // namespace tools
