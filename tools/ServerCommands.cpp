// projekat-db init and copy: the desk's tables on a database server, and a desk file's
// rows (SQLite, or an Access file brought over first) moved into them.
#include "database/DeskSchema.h"
#include "database/FieldValue.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "database/engine/FileKind.h"
#include "database/engine/postgres/PostgresClient.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/ServerSettings.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "import/Importer.h"
#include "tools/Command.h"
#include "tools/DeskRights.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace tools {

namespace {

// In the order their references need.
const std::array<const char*, 4> kDeskTables{"Clan", "Naslov", "Revers", "Stavke_Reversa"};

const QString kCopyCancelled = QStringLiteral("Kopiranje je otkazano; ništa nije kopirano u tabele servera.");

// The signal handler just sets a flag, so the copy has to ask for it: before each table, at each
// chunk of rows and once more before COMMIT. The throw leaves the server's transaction
// uncommitted, and runCopy turns it into kInterrupted.
void stopIfInterrupted() {
    if (Interrupted().load()) throw db::Error(kCopyCancelled);
}

// Whether the server's table (one of the desk's, there already) has the column.
bool serverHasColumn(pg::Client& s, const QString& table, const QString& column) {
    return s.Exec("SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass($1) AND attname = $2 AND NOT attisdropped",
                  std::array{pg::Param::Text(pg::QuoteIdentifier(table.toStdString())), pg::Param::Text(column.toStdString())})
               .Rows() > 0;
}

// The tables the desk window adds, copied after the loans' own when the file has them.
std::vector<QByteArray> addedTables() {
    std::vector<QByteArray> out;
    for (const QString& t : db::desk::AddedTables()) out.push_back(t.toUtf8());
    return out;
}

QString schemaSql() {
    QFile f(QStringLiteral(":/schema-pg.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw db::Error(QStringLiteral("Ovom programu nedostaje šema baze na serveru."));
    return QString::fromUtf8(f.readAll());
}

// A session of the server engine, whose client the commands use as it is: the desk's
// additions are made through the session, in the same transaction.
std::unique_ptr<pg::Database> connect(const QString& conninfo) {
    db::CheckConnectionString(conninfo, QStringLiteral("komandna linija"));
    return std::make_unique<pg::Database>(conninfo, 5000);
}

// The desk's tables the server's database already has.
QStringList existingTables(pg::Client& s) {
    QStringList found;
    for (const char* t : kDeskTables) {
        // to_regclass reads its text as SQL does and folds an unquoted name to lower case: plain
        // Clan would look for clan. The quoted form keeps the capitals.
        const std::string name = pg::QuoteIdentifier(t);
        // to_regclass gives NULL for a missing table instead of an error, so this can be asked
        // inside a transaction without ending it. The server writes a boolean as "t" or "f".
        if (!s.Exec("SELECT to_regclass($1) IS NOT NULL", std::array{pg::Param::Text(name)}).Bytes(0, 0).starts_with('t'))
            continue;
        found.append(QString::fromLatin1(t));
    }
    return found;
}

// "Izdao" is its trigger's to write.
std::string deskGrants(pg::Client& s, const QString& role) {
    const std::string who = pg::QuoteIdentifier(role.toStdString());
    const std::string database = pg::QuoteIdentifier(s.Exec("SELECT current_database()").Bytes(0, 0));
    const std::string schema = pg::QuoteIdentifier(s.Exec("SELECT current_schema()").Bytes(0, 0));
    std::string sql = "GRANT CONNECT ON DATABASE " + database + " TO " + who + "; GRANT USAGE ON SCHEMA " + schema +
                      " TO " + who + "; GRANT SELECT, INSERT, UPDATE, DELETE ON " + pg::QuoteIdentifier("Clan") + ", " +
                      pg::QuoteIdentifier("Naslov") + ", " + pg::QuoteIdentifier("Stavke_Reversa") + " TO " + who + ";";
    const std::string member = pg::QuoteIdentifier("ID_Clana"), date = pg::QuoteIdentifier("Datum");
    sql += " GRANT SELECT, DELETE, INSERT (" + member + ", " + date + "), UPDATE (" + member + ", " + date + ") ON " +
           pg::QuoteIdentifier("Revers") + " TO " + who + ";";
    for (const char* table : {"Pravila", "Neradni_Dani"})
        if (s.Exec("SELECT to_regclass($1) IS NOT NULL", std::array{pg::Param::Text(pg::QuoteIdentifier(table))}).Bytes(0, 0) == "t")
            sql += " GRANT SELECT, INSERT, UPDATE, DELETE ON " + pg::QuoteIdentifier(table) + " TO " + who + ";";
    if (s.Exec("SELECT to_regclass($1) IS NOT NULL", std::array{pg::Param::Text(pg::QuoteIdentifier("Opomena"))}).Bytes(0, 0) == "t")
        sql += " GRANT SELECT, INSERT ON " + pg::QuoteIdentifier("Opomena") + " TO " + who + ";";
    // Where each desk notes its stores, to ask after a lost answer (and sweeps old notes).
    if (s.Exec("SELECT to_regclass($1) IS NOT NULL", std::array{pg::Param::Text(pg::QuoteIdentifier("Projekat_Cuvanja"))}).Bytes(0, 0) == "t")
        sql += " GRANT SELECT, INSERT, UPDATE, DELETE ON " + pg::QuoteIdentifier("Projekat_Cuvanja") + " TO " + who + ";";
    return sql;
}

int runInit(const QStringList& args) {
    QStringList rest = args;
    QString desk;
    if (!TakeDeskRole(rest, desk) || rest.size() != 1) {
        Complain(QStringLiteral("upotreba: projekat-db init [--desk ROLE] CONNINFO"));
        return 2;
    }
    auto session = connect(rest.at(0));
    pg::Client* s = &session->Server();
    const QStringList existing = existingTables(*s);
    if (!existing.isEmpty()) {
        Complain(QStringLiteral("Baza na serveru (%1) već ima tabele pulta (%2): ništa nije promenjeno.")
                     .arg(s->Where(), existing.join(QLatin1String(", "))));
        return 1;
    }
    // Rolled back on any failure, not left to the disconnect.
    db::engine::Transaction tx(*session);
    s->Exec(schemaSql().toUtf8().constData());
    db::desk::Upgrade(*session, false);
    if (!desk.isEmpty()) GrantDeskRights(*s, desk);
    tx.Commit();
    std::printf("Tabele pulta su napravljene u %s.\n", s->Where().toLocal8Bit().constData());
    if (!desk.isEmpty()) std::printf("Uloga %s je dobila prava pulta.\n", desk.toLocal8Bit().constData());
    return 0;
}

// --- reading the file

// The file, through the file engine's session.
using File = db::engine::Session;

// One statement reading the file; its failures said as the file's.
class Query {
public:
    Query(File& f, const QString& sql) {
        try {
            st_ = f.Prepare(sql.toStdString());
        } catch (const db::Error& e) {
            throw db::Error(QStringLiteral("Datoteka ne može da se pročita: %1").arg(e.message()));
        }
    }
    void bind(int index, const QString& text) {
        bound_.push_back(text.toUtf8());
        db::ValueRef v;
        v.type = db::ValueType::Text;
        v.s = std::string_view(bound_.back().constData(), static_cast<std::size_t>(bound_.back().size()));
        st_->Bind(index, v);
    }
    bool step() {
        try {
            return st_->Step();
        } catch (const db::Error& e) {
            throw db::Error(QStringLiteral("Datoteka ne može da se pročita: %1").arg(e.message()));
        }
    }
    QString text(int c) const {
        const db::ValueRef v = st_->Column(c);
        if (v.type == db::ValueType::Int) return QString::number(v.i);
        if (v.type == db::ValueType::Real) return QString::number(v.d, 'g', 17);
        return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
    }
    std::int64_t integer(int c) const {
        const db::ValueRef v = st_->Column(c);
        return v.type == db::ValueType::Int ? v.i : v.type == db::ValueType::Real ? static_cast<std::int64_t>(v.d) : 0;
    }
    void row(int count, db::ValueRef* out) const { st_->Columns(0, count, out); }

private:
    std::unique_ptr<db::engine::Statement> st_;
    std::list<QByteArray> bound_;  // the bound texts' bytes, kept while bound
};

QString fileQuoted(File& f, const QString& name) { return QString::fromUtf8(f.SqlDialect().Quote(name)); }

QString fileTableName(File& f, const char* name) {
    Query q(f, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.bind(1, QLatin1String(name));
    return q.step() ? q.text(0) : QString();
}

std::int64_t fileAutonumber(File& f, const QString& table) {
    Query has(f, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'"));
    if (!has.step()) return 0;
    Query q(f, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    q.bind(1, table);
    return q.step() ? q.integer(0) : 0;
}

// The server's type for a column the file has and the server's table lacks, from the
// file's declared type as the file engine reads it.
std::string serverType(const QString& declared) {
    // The tests below are in capitals and run in order. DECIMAL(10,2) keeps its digits as
    // numeric(10,2), while DECIMAL(10) fails the pattern and becomes plain numeric.
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression decimal(QStringLiteral("^(?:DECIMAL|NUMERIC)\\s*\\(\\s*(\\d{1,4})\\s*,\\s*(\\d{1,4})\\s*\\)$"));
    if (const QRegularExpressionMatch m = decimal.match(t); m.hasMatch())
        return "numeric(" + m.captured(1).toStdString() + "," + m.captured(2).toStdString() + ")";
    // As in SQLite's own rule, INT anywhere in the name is enough: TINYINT and INTEGER both become
    // bigint, wide enough for any integer SQLite stores.
    if (t.contains(QLatin1String("INT"))) return "bigint";
    if (t.startsWith(QLatin1String("DECIMAL")) || t.startsWith(QLatin1String("NUMERIC"))) return "numeric";
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return "double precision";
    // An old file's dates carry a time of day where it is not midnight.
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) return "timestamp(0)";
    if (t.contains(QLatin1String("BLOB"))) return "bytea";
    // Also the answer for a column declared without a type.
    return "text";
}

// One column's reference to another table, as the server's table enforces it.
struct Reference {
    QString column;        // the file's name of the referring column
    const char* parent;    // the desk's table referred to
    QString parentColumn;  // the file's name of the column referred to
};

struct FileTable {
    QString name;  // the file's spelling; empty: the file has no such table
    // Two lists in step: types[i] is the declared type of columns[i].
    QStringList columns, types;
    // Goes from the server's name to the file's spelling of it, ignoring case. An empty result
    // means the file lacks the column.
    QString Column(const QString& serverName) const {
        for (const QString& c : columns)
            if (c.compare(serverName, Qt::CaseInsensitive) == 0) return c;
        return QString();
    }
};

FileTable readFileTable(File& f, const char* name) {
    FileTable t;
    t.name = fileTableName(f, name);
    if (t.name.isEmpty()) return t;
    Query info(f, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    info.bind(1, t.name);
    while (info.step()) {
        t.columns.append(info.text(0));
        t.types.append(info.text(1));
    }
    return t;
}

// Everything the copy reads from the file, table by table.
struct Source {
    explicit Source(File& f) : file(f) {}
    // Only referred to, so the File has to outlive the Source.
    File& file;
    // Keyed by the names in kDeskTables. copy() enters all four, missing ones too, before
    // references are read, because at() throws on an unknown key.
    std::map<std::string, FileTable> tables;
    std::map<std::string, std::vector<Reference>> references;
    bool leaveOutOrphans = false;

    // The condition on the rows of table (as alias) that the server would take: each
    // reference names a row that is copied too. "1" when orphans are not left out.
    QString Passing(const char* table, const QString& alias, int depth = 0) const {
        if (!leaveOutOrphans) return QStringLiteral("1");
        QStringList parts;
        for (const Reference& r : references.at(table)) {
            const FileTable& parent = tables.at(r.parent);
            const QString column = alias + QLatin1Char('.') + fileQuoted(file, r.column);
            if (parent.name.isEmpty() || r.parentColumn.isEmpty()) {
                parts.append(column + QStringLiteral(" IS NULL"));
                continue;
            }
            const QString p = QStringLiteral("p%1").arg(depth);
            parts.append(QStringLiteral("(%1 IS NULL OR EXISTS (SELECT 1 FROM %2 %3 WHERE %3.%4 = %1 AND %5))")
                             .arg(column, fileQuoted(file, parent.name), p, fileQuoted(file, r.parentColumn),
                                  Passing(r.parent, p, depth + 1)));
        }
        return parts.isEmpty() ? QStringLiteral("1") : parts.join(QLatin1String(" AND "));
    }
};

// The server table's single-column references to the desk's other tables.
std::vector<Reference> readReferences(pg::Client& s, const char* serverName, const Source& source) {
    std::vector<Reference> out;
    // Asks the server's catalogue, so the checks follow the constraints the tables really have.
    // conkey and confkey count from 1. References over several columns are not picked up here and
    // are left for the server to enforce. The order by name keeps the messages the same from run
    // to run.
    const pg::Result refs = s.Exec(
        "SELECT ca.attname, pc.relname, pa.attname FROM pg_constraint k "
        "JOIN pg_class pc ON pc.oid = k.confrelid "
        "JOIN pg_attribute ca ON ca.attrelid = k.conrelid AND ca.attnum = k.conkey[1] "
        "JOIN pg_attribute pa ON pa.attrelid = k.confrelid AND pa.attnum = k.confkey[1] "
        "WHERE k.contype = 'f' AND k.conrelid = to_regclass($1) AND cardinality(k.conkey) = 1 ORDER BY k.conname",
        std::array{pg::Param::Text(pg::QuoteIdentifier(serverName))});
    const FileTable& mine = source.tables.at(serverName);
    for (int r = 0; r < refs.Rows(); ++r) {
        const QString parentName = refs.Text(r, 1);
        // Points into kDeskTables and not into the query's result, so it stays good after refs is
        // gone.
        const char* parent = nullptr;
        for (const char* t : kDeskTables)
            if (parentName == QLatin1String(t)) parent = t;
        const QString column = mine.Column(refs.Text(r, 0));
        // A parent outside the desk's tables cannot be checked against the file. A column the file
        // lacks is not sent, so it has no values to check.
        if (!parent || column.isEmpty()) continue;
        // The parent's column may come out empty. Passing and refuseOrphans both treat that as a
        // parent with no matching row.
        out.push_back({column, parent, source.tables.at(parent).Column(refs.Text(r, 2))});
    }
    return out;
}

// Rows naming a row that is not there are refused by the server; said here with the
// table, the column and a value, before anything is sent.
void refuseOrphans(const Source& source, const char* table) {
    const FileTable& t = source.tables.at(table);
    for (const Reference& r : source.references.at(table)) {
        const FileTable& parent = source.tables.at(r.parent);
        const QString column = QStringLiteral("t.") + fileQuoted(source.file, r.column);
        const QString exists = parent.name.isEmpty() || r.parentColumn.isEmpty()
                                   ? QStringLiteral("0")
                                   : QStringLiteral("EXISTS (SELECT 1 FROM %1 p WHERE p.%2 = %3)")
                                         .arg(fileQuoted(source.file, parent.name), fileQuoted(source.file, r.parentColumn), column);
        Query q(source.file, QStringLiteral("SELECT count(*), min(%1) FROM %2 t WHERE %1 IS NOT NULL AND NOT %3")
                                 .arg(column, fileQuoted(source.file, t.name), exists));
        q.step();
        const std::int64_t n = q.integer(0);
        if (n == 0) continue;
        throw db::Error(QStringLiteral("Redova tabele %1 koji upućuju na %2 koji ne postoji: %3 (prvi: %4 = %5). Server "
                                       "to odbija: ništa nije kopirano. projekat-db copy --leave-out-orphans kopira ostalo "
                                       "i broji izostavljene redove.")
                            .arg(QLatin1String(table),
                                 QStringLiteral("%1.%2").arg(QLatin1String(r.parent), r.parentColumn.isEmpty() ? r.column : r.parentColumn))
                            .arg(n)
                            .arg(r.column, q.text(1)));
    }
}

struct Copied {
    QString table;
    std::int64_t rows = 0;
    std::int64_t leftOut = 0;  // rows naming a missing row
    QStringList added;         // columns the server's table was given
    QStringList sized;         // text columns given the file's declared size
    QStringList unsized;       // text columns left without it: the file holds a longer text
};

// A text column the file declares with a size ("VARCHAR(40)", as an Access file's Text
// comes over) takes it on the server too, where its type is the plain text the server
// gives the desk's texts, so that every desk refuses a longer text typed in. Only where
// every text to be copied fits: the file's SQLite never held a text to its size, and a
// copy cuts nothing.
void keepTextSizes(File& f, pg::Client& s, const FileTable& ft, const char* serverName, const QStringList& names,
                   const QString& passing, Copied& copied) {
    const std::string target = pg::QuoteIdentifier(serverName);
    for (int i = 0; i < names.size(); ++i) {
        const int size = db::SizeOf(ft.types[i]);
        if (size <= 0) continue;
        const std::string column = names[i].toStdString();
        const pg::Result type = s.Exec("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                       "WHERE attrelid = to_regclass($1) AND attname = $2 AND NOT attisdropped",
                                       std::array{pg::Param::Text(target), pg::Param::Text(column)});
        if (type.Rows() != 1 || type.Bytes(0, 0) != "text") continue;
        Query longest(f, QStringLiteral("SELECT max(length(t.%1)) FROM %2 t WHERE %3").arg(fileQuoted(f, ft.columns[i]), fileQuoted(f, ft.name), passing));
        const std::int64_t most = longest.step() ? longest.integer(0) : 0;
        if (most > size) {
            copied.unsized.append(QStringLiteral("%1 (%2; u njoj je tekst od %3)").arg(names[i]).arg(size).arg(most));
            continue;
        }
        s.Exec(("ALTER TABLE " + target + " ALTER COLUMN " + pg::QuoteIdentifier(column) + " TYPE varchar(" + std::to_string(size) + ")").c_str());
        copied.sized.append(QStringLiteral("%1 %2").arg(names[i]).arg(size));
    }
}

Copied copyTable(Source& source, pg::Database& server, const char* serverName) {
    pg::Client& s = server.Server();
    File& f = source.file;
    const FileTable& ft = source.tables.at(serverName);
    const QString fileName = ft.name;
    Copied copied;
    copied.table = QLatin1String(serverName);
    const std::string target = pg::QuoteIdentifier(serverName);
    if (s.Exec(("SELECT EXISTS (SELECT 1 FROM " + target + ")").c_str()).Bytes(0, 0).starts_with('t'))
        throw db::Error(QStringLiteral("Tabela %1 na serveru već ima redove: kopira se samo u prazne tabele. "
                                       "Ništa nije kopirano.")
                            .arg(QLatin1String(serverName)));
    // The file's columns, under the server's spelling of their names; a column of the
    // file's own (an old file's memo, price, ...) is added to the server's table.
    pg::Result serverColumns = s.Exec(("SELECT * FROM " + target + " LIMIT 0").c_str());
    QStringList names;
    for (int i = 0; i < ft.columns.size(); ++i) {
        const QString& fc = ft.columns[i];
        QString match;
        for (int c = 0; c < serverColumns.Columns(); ++c)
            if (serverColumns.Name(c).compare(fc, Qt::CaseInsensitive) == 0) match = serverColumns.Name(c);
        if (match.isEmpty()) {
            s.Exec(("ALTER TABLE " + target + " ADD COLUMN " + pg::QuoteIdentifier(fc.toStdString()) + " " +
                    serverType(ft.types[i]))
                       .c_str());
            copied.added.append(fc);
            match = fc;
        }
        names.append(match);
    }
    const QString passing = source.Passing(serverName, QStringLiteral("t"));
    keepTextSizes(f, s, ft, serverName, names, passing, copied);
    std::int64_t total = 0;
    {
        Query count(f, QStringLiteral("SELECT count(*), sum(%1) FROM %2 t").arg(passing, fileQuoted(f, fileName)));
        if (count.step()) {
            total = count.integer(1);
            copied.leftOut = count.integer(0) - total;
        }
    }
    QStringList quotedFile;
    for (int i = 0; i < names.size(); ++i) quotedFile.append(QStringLiteral("t.") + fileQuoted(f, ft.columns[i]));
    Query rows(f, QStringLiteral("SELECT %1 FROM %2 t WHERE %3")
                      .arg(quotedFile.join(QLatin1String(", ")), fileQuoted(f, fileName), passing));
    std::int64_t done = 0;
    const bool progress = ProgressShown();
    // Interrupted or failed, the copy ends unfinished and the server keeps none of it.
    pg::CopyIn copy(server, QLatin1String(serverName), names);
    std::vector<db::ValueRef> row(static_cast<std::size_t>(names.size()));
    while (rows.step()) {
        stopIfInterrupted();
        rows.row(static_cast<int>(row.size()), row.data());
        copy.Put(row);
        if (++done % 4096 == 0 && progress)
            std::fprintf(stderr, "\r%s: %" PRId64 " od %" PRId64 " redova", serverName, done, total);
    }
    stopIfInterrupted();
    copy.End();
    if (progress) std::fprintf(stderr, "\r%s: %" PRId64 " od %" PRId64 " redova\n", serverName, done, total);
    copied.rows = done;
    return copied;
}

// The counter of each engine-assigned column goes past the highest value copied and
// past the file's own last autonumber, so no new row takes an ID the file once gave.
void continueCounters(File& f, pg::Client& s, const char* serverName, const QString& fileName) {
    const std::string target = pg::QuoteIdentifier(serverName);
    // pg_get_serial_sequence reads its first argument as an SQL name, hence the quoted target, but
    // takes the column name literally. System columns (attnum below 1) and dropped ones are left
    // out.
    const pg::Result seqs = s.Exec(
        "SELECT a.attname, pg_get_serial_sequence($1, a.attname) FROM pg_attribute a "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
        "AND pg_get_serial_sequence($1, a.attname) IS NOT NULL",
        std::array{pg::Param::Text(target)});
    const std::int64_t autonumber = fileAutonumber(f, fileName);
    for (int r = 0; r < seqs.Rows(); ++r) {
        const std::string column = pg::QuoteIdentifier(seqs.Bytes(r, 0));
        const std::string top = std::to_string(autonumber);
        // greatest skips NULL, so an empty table falls back on the autonumber. With a highest ID
        // of 40 and an autonumber of 57 the counter is set to 57 and the next row gets 58; without
        // an autonumber it is 40 and then 41. HAVING drops the row when there is nothing above 0,
        // so setval is not called with a value a counter starting at 1 refuses.
        const std::string sql = "SELECT setval($1, greatest(max(" + column + "), $2::bigint)) FROM " + target +
                                " HAVING greatest(max(" + column + "), $2::bigint) > 0";
        const std::string seq(seqs.Bytes(r, 1));
        s.Exec(sql, std::array{pg::Param::Text(seq), pg::Param::Text(top)});
    }
}

// An Access file is brought over into a file of its own first, as "import" does, and
// copied from there; what the import changed on the way is told as import tells it.
QString importFirst(const QString& path, const QString& codePage, const QTemporaryDir& scratch) {
    if (!scratch.isValid()) throw db::Error(QStringLiteral("Nema fascikle za redove datoteke na putu do servera: %1").arg(scratch.errorString()));
    const QString target = scratch.filePath(QStringLiteral("imported.mdb"));
    imp::Options options;
    options.charset = codePage;
    options.cancel = &Interrupted();
    ReadingProgress progress;
    options.progress = [&](std::int64_t done, std::int64_t total, const QString& table) { progress(done, total, table); };
    imp::Report report = imp::ImportFile(path, target, options);
    progress.Done();
    report.target = QStringLiteral("tabele servera (ispod)");
    std::fputs(report.Text().toLocal8Bit().constData(), stdout);
    return target;
}

int copy(const QStringList& args) {
    QStringList files;
    bool leaveOutOrphans = false;
    QString codePage;
    const QString usage = QStringLiteral("upotreba: projekat-db copy [--leave-out-orphans] [--code-page NAME] FILE CONNINFO");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--leave-out-orphans")) {
            leaveOutOrphans = true;
        } else if (a == QLatin1String("--code-page") && i + 1 < args.size()) {
            codePage = args[++i];
        } else if (a.startsWith(QLatin1String("--code-page="))) {
            codePage = a.mid(12);
        } else if (a.startsWith(QLatin1String("--"))) {
            Complain(usage);
            return 2;
        } else {
            files.append(a);
        }
    }
    if (files.size() != 2) {
        Complain(usage);
        return 2;
    }
    const QString& path = files.at(0);
    const QString& conninfo = files.at(1);
    // Checked before the file is read: a password on the command line is refused at once.
    db::CheckConnectionString(conninfo, QStringLiteral("komandna linija"));
    const db::FileKind kind = db::ClassifyFile(path);
    switch (kind) {
    case db::FileKind::SQLite:
    case db::FileKind::Jet:
    case db::FileKind::Ace: break;
    case db::FileKind::Missing: throw db::Error(QStringLiteral("Datoteka %1 ne postoji.").arg(path));
    default: throw db::Error(QStringLiteral("%1 nije baza koju ovaj program može da pročita.").arg(path));
    }
    // The server is reached before an old file is brought over, which takes a while.
    auto session = connect(conninfo);
    pg::Client* s = &session->Server();
    QTemporaryDir scratch;
    const std::unique_ptr<File> opened =
        sqlite::Connect(QFileInfo(kind == db::FileKind::SQLite ? path : importFirst(path, codePage, scratch)).absoluteFilePath(), 5000);
    File& file = *opened;
    Source source(file);
    source.leaveOutOrphans = leaveOutOrphans;
    bool deskFile = false;
    for (const char* t : kDeskTables) {
        source.tables[t] = readFileTable(file, t);
        deskFile = deskFile || !source.tables[t].name.isEmpty();
    }
    if (!deskFile)
        throw db::Error(QStringLiteral("%1 nema nijednu tabelu pulta (%2): ništa nije kopirano.")
                            .arg(path, QStringList(kDeskTables.begin(), kDeskTables.end()).join(QLatin1String(", "))));
    // All of it or nothing: one transaction, the tables made in it when there are none,
    // rolled back on any failure or interruption, not left to the disconnect.
    db::engine::Transaction tx(*session);
    // The desk window's additions travel with a file that has them; new tables get
    // them anyway, as init makes them.
    // A column of theirs the server's loans' tables have already (the return date) is
    // no sign of them.
    const bool made = existingTables(*s).isEmpty();
    bool carries = false;
    for (const db::desk::Step& step : db::desk::Steps())
        if (step.kind == db::desk::Step::Column) {
            const auto t = source.tables.find(step.table.toStdString());
            if (t == source.tables.end() || t->second.Column(step.name).isEmpty()) continue;
            carries = carries || made || !serverHasColumn(*s, step.table, step.name);
        }
    const std::vector<QByteArray> added = addedTables();
    for (const QByteArray& t : added) {
        source.tables[t.constData()] = readFileTable(file, t.constData());
        source.references[t.constData()] = {};
        carries = carries || !source.tables[t.constData()].name.isEmpty();
    }
    if (made) s->Exec(schemaSql().toUtf8().constData());
    if (made || carries) db::desk::Upgrade(*session, false);
    for (const char* t : kDeskTables) source.references[t] = readReferences(*s, t, source);
    // Every table's orphans are refused before any table's rows are sent.
    if (!leaveOutOrphans)
        for (const char* t : kDeskTables)
            if (!source.tables.at(t).name.isEmpty()) refuseOrphans(source, t);
    std::vector<Copied> copied;
    QStringList skipped;
    for (const char* t : kDeskTables) {
        if (source.tables.at(t).name.isEmpty()) {
            skipped.append(QLatin1String(t));
            continue;
        }
        stopIfInterrupted();
        copied.push_back(copyTable(source, *session, t));
        continueCounters(file, *s, t, source.tables.at(t).name);
    }
    // The rules' row the upgrade made gives way to the file's.
    for (const QByteArray& t : added) {
        if (source.tables.at(t.constData()).name.isEmpty()) continue;
        stopIfInterrupted();
        for (const db::desk::Step& step : db::desk::Steps())
            if (step.kind == db::desk::Step::Row && step.table.toUtf8() == t)
                s->Exec(("DELETE FROM " + pg::QuoteIdentifier(t.toStdString())).c_str());
        copied.push_back(copyTable(source, *session, t.constData()));
    }
    stopIfInterrupted();
    tx.Commit();
    QStringList counts;
    for (const Copied& c : copied) counts.append(QStringLiteral("%1 %2").arg(c.table).arg(c.rows));
    std::printf("Kopirano u %s, redova po tabeli: %s.\n", s->Where().toLocal8Bit().constData(), counts.join(QLatin1String(", ")).toLocal8Bit().constData());
    for (const Copied& c : copied) {
        if (c.leftOut)
            std::printf("Iz tabele %s izostavljeno je redova koji upućuju na nepostojeći red: %" PRId64 ".\n",
                        c.table.toLocal8Bit().constData(), c.leftOut);
        if (!c.added.isEmpty())
            std::printf("U tabelu %s na serveru dodato je, kako ih datoteka ima: %s.\n", c.table.toLocal8Bit().constData(),
                        c.added.join(QLatin1String(", ")).toLocal8Bit().constData());
        if (!c.sized.isEmpty())
            std::printf("Veličine teksta u tabeli %s na serveru, kako ih datoteka navodi: %s.\n", c.table.toLocal8Bit().constData(),
                        c.sized.join(QLatin1String(", ")).toLocal8Bit().constData());
        if (!c.unsized.isEmpty())
            std::printf("Bez veličine koju datoteka navodi, jer u datoteci ima dužeg teksta, u tabeli %s na serveru: %s.\n",
                        c.table.toLocal8Bit().constData(), c.unsized.join(QLatin1String(", ")).toLocal8Bit().constData());
    }
    if (!skipped.isEmpty())
        std::printf("Datoteka nema tabelu %s.\n", skipped.join(QLatin1String(", ")).toLocal8Bit().constData());
    return 0;
}

// A copy stopped by Ctrl+C (or SIGTERM, SIGHUP) goes as a failed one does: the server's
// transaction is not committed and the old file's rows on the way are removed.
int runCopy(const QStringList& args) {
    CatchInterrupts();
    try {
        // By the time the handler runs, copy() has been unwound, so the connection is closed and
        // the scratch folder gone before the message appears.
        return copy(args);
    } catch (const db::Error&) {
        // The flag decides, not the kind of error, so a server error after Ctrl+C is also told as
        // a cancelled copy. Without the flag the error goes on to main, which prints it and
        // returns 1.
        if (!Interrupted().load()) throw;
        Complain(kCopyCancelled);
        return kInterrupted;
    }
}

const Command kCommands[] = {
    {"init", "[--desk ROLE] CONNINFO",
     "pravi tabele pulta u praznoj bazi na serveru; --desk daje grupnoj ulozi pultova njena prava", runInit},
    {"copy", "[--leave-out-orphans] [--code-page NAME] FILE CONNINFO",
     "kopira datoteku pulta (SQLite, ili Access datoteku prebačenu kao kod import) u tabele servera\n"
     "  (napravljene ako ih nema, inače prazne) u jednoj transakciji; brojači nastavljaju posle ID-ova datoteke.\n"
     "  Redovi koji upućuju na nepostojeći red se odbijaju, ili se sa --leave-out-orphans izostavljaju i broje.\n"
     "  --code-page: kao za import, kodna strana teksta Jet 3 datoteke.\n"
     "  Prekinuto (Ctrl+C): izlaz 130, ništa kopirano",
     runCopy},
};

}  // namespace

void GrantDeskRights(pg::Client& s, const QString& role) { s.Exec(deskGrants(s, role).c_str()); }

bool TakeDeskRole(QStringList& args, QString& role) {
    const qsizetype named = args.indexOf(QStringLiteral("--desk"));
    if (named < 0) return true;
    if (named + 1 >= args.size() || args.at(named + 1).isEmpty()) return false;
    role = args.at(named + 1);
    args.remove(named, 2);
    return true;
}

std::span<const Command> ServerCommands() { return kCommands; }

}  // namespace tools
