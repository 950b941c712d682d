/*
 * Adds to an existing library database what the lending desk needs: columns, tables, indexes, one
 * first row and, on the server, triggers and functions. Everything hangs on one ordered list of
 * steps, built once; Missing, ReadyForDesk and Upgrade each ask of every step whether the database
 * already has it. Upgrade first lets check refuse a database that cannot take the steps, then runs
 * the missing ones in list order, so a step may rely on those before it. PrepareSession,
 * BackUpName and BackUp concern a database in a file. Fold and FoldedSql give the same plain
 * letters to typed text and to stored columns, and the search indexes are built on the latter's
 * expression.
 */
#include "database/DeskSchema.h"

#include "database/engine/Error.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <array>
#include <map>
#include <optional>

namespace db::desk {

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct DeskSchemaTexts {
    Q_DECLARE_TR_FUNCTIONS(DeskSchemaTexts)
};

// A quote inside the name is doubled, so that it cannot end the identifier: a"b becomes "a""b".
// The quotes also keep the letters' case on the server, where a bare Clan would be read as clan.
QByteArray quote(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

// The letters the desk's search takes as their plain forms, with both cases: the
// file's lower() changes only ASCII letters.
struct Folding {
    // A letter as UTF-8, more than one byte long, and put between single quotes in the SQL as it
    // stands.
    const char* from;
    // May be longer than the letter it replaces: đ becomes two letters.
    const char* to;
};
// The order is free, since no replacement yields a letter that another entry looks for. These
// pairs are part of the search indexes' definitions, and hasIndex looks only at an index's name:
// after a change here an index already made keeps the old expression, so it would need a new name.
// Fold must change with them.
constexpr std::array<Folding, 10> kFoldings{{{"č", "c"}, {"Č", "c"}, {"ć", "c"}, {"Ć", "c"}, {"š", "s"},
                                             {"Š", "s"}, {"ž", "z"}, {"Ž", "z"}, {"đ", "dj"}, {"Đ", "dj"}}};

// Wraps the column in lower() and then in one replace() for each folding, the first entry
// innermost: replace(lower("Ime"), 'č', 'c') and so on outwards. The column goes in as given, so
// it must be quoted already.
QByteArray foldExpression(bool server, const QByteArray& quotedColumn) {
    QByteArray e = "lower(" + quotedColumn + ")";
    for (const Folding& f : kFoldings) e = "replace(" + e + ", '" + f.from + "', '" + f.to + "')";
    // A prefix is a range of bytes on the server too, whatever the database's collation.
    if (server) e = "(" + e + " COLLATE \"C\")";
    return e;
}

// Takes the bare column name and quotes it here, for the text of the CREATE INDEX statements.
QString folded(bool server, const char* column) { return QString::fromUtf8(foldExpression(server, quote(QLatin1String(column)))); }

// The counters' trigger function of schema-pg.sql, as it is from now on: a typed ID at
// the counter's last value or past it is refused, since no new row would find a number.
const char kCounterFunction[] = R"sql(
CREATE OR REPLACE FUNCTION "Projekat_ID_past"() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  seq text := pg_get_serial_sequence(quote_ident(TG_TABLE_SCHEMA) || '.' || quote_ident(TG_TABLE_NAME), 'ID');
  top bigint;
BEGIN
  SELECT max("ID") INTO top FROM new_rows;
  IF top IS NOT NULL AND top >= (SELECT seqmax FROM pg_sequence WHERE seqrelid = seq::regclass) THEN
    RAISE EXCEPTION USING ERRCODE = 'PJ001', MESSAGE = top::text;
  END IF;
  IF top IS NOT NULL AND top > coalesce(pg_sequence_last_value(seq::regclass), 0) THEN
    PERFORM setval(seq, top);
  END IF;
  RETURN NULL;
END $$)sql";

// The tables' notices to the desks listening (init makes them through this step too): a
// desk shows what another one stored without reopening its tables. Made again as a whole (the
// triggers dropped first), so that a server missing part of it gets all of it.
const char kChangeNotices[] = R"sql(
CREATE OR REPLACE FUNCTION "Projekat_Promena"() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  n bigint := 0;
  keys text[];
BEGIN
  -- A row's key: the texts of the key's columns (the trigger's arguments), tab-joined.
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    SELECT count(*) INTO n FROM new_rows;
    IF n <= 200 THEN
      SELECT array_agg((SELECT string_agg(to_jsonb(r) ->> c, E'\t' ORDER BY o) FROM unnest(TG_ARGV) WITH ORDINALITY AS a(c, o)))
        INTO keys FROM new_rows r;
    END IF;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') AND n <= 200 THEN
    SELECT n + count(*) INTO n FROM old_rows;
    IF n <= 400 THEN
      SELECT coalesce(keys, '{}') || array_agg((SELECT string_agg(to_jsonb(r) ->> c, E'\t' ORDER BY o) FROM unnest(TG_ARGV) WITH ORDINALITY AS a(c, o)))
        INTO keys FROM old_rows r;
    END IF;
  END IF;
  IF TG_OP = 'TRUNCATE' OR n > 200 THEN
    -- Too many rows for one message: the table alone, its rows shown are read again.
    PERFORM pg_notify('projekat', TG_TABLE_NAME);
  ELSIF n > 0 THEN
    SELECT array_agg(DISTINCT k) INTO keys FROM unnest(keys) AS k;
    PERFORM pg_notify('projekat', TG_TABLE_NAME || E'\n' || array_to_string(keys, E'\n'));
  END IF;
  RETURN NULL;
END $$;

DO $$
DECLARE
  t text[];
BEGIN
  FOREACH t SLICE 1 IN ARRAY ARRAY[['Clan', 'ID', ''], ['Naslov', 'ID', ''], ['Revers', 'ID', ''],
                                   ['Stavke_Reversa', 'ID_Reversa', 'ID_Naslova']] LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t[1] || '_promena_insert', t[1]);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t[1] || '_promena_update', t[1]);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t[1] || '_promena_delete', t[1]);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON %I', t[1] || '_promena_truncate', t[1]);
    EXECUTE format('CREATE TRIGGER %I AFTER INSERT ON %I REFERENCING NEW TABLE AS new_rows '
                   'FOR EACH STATEMENT EXECUTE FUNCTION "Projekat_Promena"(%s)', t[1] || '_promena_insert', t[1],
                   array_to_string(ARRAY(SELECT quote_literal(c) FROM unnest(t[2:3]) c WHERE c <> ''), ', '));
    EXECUTE format('CREATE TRIGGER %I AFTER UPDATE ON %I REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows '
                   'FOR EACH STATEMENT EXECUTE FUNCTION "Projekat_Promena"(%s)', t[1] || '_promena_update', t[1],
                   array_to_string(ARRAY(SELECT quote_literal(c) FROM unnest(t[2:3]) c WHERE c <> ''), ', '));
    EXECUTE format('CREATE TRIGGER %I AFTER DELETE ON %I REFERENCING OLD TABLE AS old_rows '
                   'FOR EACH STATEMENT EXECUTE FUNCTION "Projekat_Promena"(%s)', t[1] || '_promena_delete', t[1],
                   array_to_string(ARRAY(SELECT quote_literal(c) FROM unnest(t[2:3]) c WHERE c <> ''), ', '));
    EXECUTE format('CREATE TRIGGER %I AFTER TRUNCATE ON %I FOR EACH STATEMENT EXECUTE FUNCTION "Projekat_Promena"()',
                   t[1] || '_promena_truncate', t[1]);
  END LOOP;
END $$)sql";

// The order is the order of running: a column or table comes before the indexes and rows that use
// it, as Datum_Vracanja does before the index whose condition names it. Each step must be
// recognizable by present once it has run, or Upgrade would try it again.
std::vector<Step> makeSteps() {
    std::vector<Step> s;
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Broj_Karte"), Type::Text));
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Clan_Do"), Type::Date));
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Blokiran"), Type::Integer));
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Napomena"), Type::Text));
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Telefon"), Type::Text));
    s.push_back(Step::AddColumn(QStringLiteral("Clan"), QStringLiteral("Email"), Type::Text));
    s.push_back(Step::AddColumn(QStringLiteral("Stavke_Reversa"), QStringLiteral("Datum_Vracanja"), Type::Date));
    s.push_back(Step::AddColumn(QStringLiteral("Stavke_Reversa"), QStringLiteral("Datum_Dospeca"), Type::Date));
    s.push_back(Step::AddColumn(QStringLiteral("Stavke_Reversa"), QStringLiteral("Broj_Produzenja"), Type::Integer));
    // Columns added to Pravila later have steps of their own and must not be written in here as
    // well. Where the table is missing, Upgrade lists those steps as missing too before it runs
    // anything, and adding a column that the new table already had would fail.
    const QString rules = QStringLiteral(
        " (\"ID\" INTEGER PRIMARY KEY, \"Rok_Pozajmice\" INTEGER, \"Najvise_Knjiga\" INTEGER, "
        "\"Najvise_Produzenja\" INTEGER, \"Clanarina_Meseci\" INTEGER, \"Neradni_Dani_Nedelje\" TEXT, "
        "\"Istekla_Odbija\" INTEGER, \"Granica_Odbija\" INTEGER, \"Zakasnele_Ne_Produzuje\" INTEGER)");
    s.push_back(Step::AddTable(QStringLiteral("Pravila"), QStringLiteral("CREATE TABLE \"Pravila\"") + rules,
                               QStringLiteral("CREATE TABLE \"Pravila\"") + QString(rules).replace(QLatin1String("INTEGER"), QLatin1String("integer")).replace(QLatin1String("TEXT"), QLatin1String("text"))));
    // Counts as present as soon as the table holds any row, so rules a library has changed are not
    // overwritten and no second row is added.
    s.push_back(Step::AddRow(QStringLiteral("Pravila"),
                             QStringLiteral("INSERT INTO \"Pravila\" (\"ID\", \"Rok_Pozajmice\", \"Najvise_Knjiga\", "
                                            "\"Najvise_Produzenja\", \"Clanarina_Meseci\", \"Neradni_Dani_Nedelje\", "
                                            "\"Istekla_Odbija\", \"Granica_Odbija\", \"Zakasnele_Ne_Produzuje\") "
                                            "VALUES (1, 14, 5, 2, 12, '7', 0, 0, 1)")));
    s.push_back(Step::AddTable(QStringLiteral("Neradni_Dani"),
                               QStringLiteral("CREATE TABLE \"Neradni_Dani\" (\"Datum\" DATE PRIMARY KEY, \"Opis\" TEXT)"),
                               QStringLiteral("CREATE TABLE \"Neradni_Dani\" (\"Datum\" date PRIMARY KEY, \"Opis\" text)")));
    // Holds only the items whose return date is null: an item leaves this index when it is
    // returned, so it stays as small as the number of books out.
    const QString open = QStringLiteral(
        "CREATE INDEX \"Stavke_Reversa_Otvorene\" ON \"Stavke_Reversa\" (\"ID_Naslova\") WHERE \"Datum_Vracanja\" IS NULL");
    s.push_back(Step::AddIndex(QStringLiteral("Stavke_Reversa_Otvorene"), QStringLiteral("Stavke_Reversa"), open, open));
    const QString due = QStringLiteral("CREATE INDEX \"Stavke_Reversa_Dospece\" ON \"Stavke_Reversa\" (\"Datum_Dospeca\")");
    s.push_back(Step::AddIndex(QStringLiteral("Stavke_Reversa_Dospece"), QStringLiteral("Stavke_Reversa"), due, due));
    // Null card numbers do not clash in a unique index on either engine, so any number of members
    // may be without one. Numbers repeated already make this step fail, which run explains to the
    // user.
    const QString card = QStringLiteral("CREATE UNIQUE INDEX \"Clan_Broj_Karte\" ON \"Clan\" (\"Broj_Karte\")");
    s.push_back(Step::AddIndex(QStringLiteral("Clan_Broj_Karte"), QStringLiteral("Clan"), card, card));
    // An index on the folded name with the ID after it, so that equal names still have a fixed
    // order. The engine uses it only for queries with the same expression, which FoldedSql gives.
    for (const char* column : {"Prezime", "Ime"}) {
        const QString name = QStringLiteral("Clan_%1_Trazi").arg(QLatin1String(column));
        // Filled in two passes: the name takes %1 here, and %2 is left as the lowest marker for
        // the next arg, which puts in the file's or the server's expression.
        const QString create = QStringLiteral("CREATE INDEX \"%1\" ON \"Clan\" (%2, \"ID\")").arg(name);
        s.push_back(Step::AddIndex(name, QStringLiteral("Clan"), create.arg(folded(false, column)),
                                   create.arg(folded(true, column))));
    }
    // The reports': the library's name and address for letters and slips; the reminders
    // sent, a row per item of a letter (a log without links, so that it never stops the
    // loan windows deleting an item); the open items by due date, of which the overdue
    // list is a range however many items were returned over the years.
    s.push_back(Step::AddColumn(QStringLiteral("Pravila"), QStringLiteral("Naziv_Biblioteke"), Type::Text));
    s.push_back(Step::AddColumn(QStringLiteral("Pravila"), QStringLiteral("Adresa_Biblioteke"), Type::Text));
    s.push_back(Step::AddTable(QStringLiteral("Opomena"),
                               QStringLiteral("CREATE TABLE \"Opomena\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"ID_Clana\" INTEGER, "
                                              "\"Datum\" DATE, \"Broj\" INTEGER, \"ID_Reversa\" INTEGER, \"ID_Naslova\" INTEGER)"),
                               QStringLiteral("CREATE TABLE \"Opomena\" (\"ID\" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                              "\"ID_Clana\" integer, \"Datum\" date, \"Broj\" integer, \"ID_Reversa\" integer, "
                                              "\"ID_Naslova\" integer)")));
    const QString sentItem = QStringLiteral("CREATE INDEX \"Opomena_Stavka\" ON \"Opomena\" (\"ID_Reversa\", \"ID_Naslova\")");
    s.push_back(Step::AddIndex(QStringLiteral("Opomena_Stavka"), QStringLiteral("Opomena"), sentItem, sentItem));
    const QString sentMember = QStringLiteral("CREATE INDEX \"Opomena_Clan\" ON \"Opomena\" (\"ID_Clana\")");
    s.push_back(Step::AddIndex(QStringLiteral("Opomena_Clan"), QStringLiteral("Opomena"), sentMember, sentMember));
    const QString late = QStringLiteral(
        "CREATE INDEX \"Stavke_Reversa_Zakasnele\" ON \"Stavke_Reversa\" (\"Datum_Dospeca\") WHERE \"Datum_Vracanja\" IS NULL");
    s.push_back(Step::AddIndex(QStringLiteral("Stavke_Reversa_Zakasnele"), QStringLiteral("Stavke_Reversa"), late, late));
    // The library's figures read the loans of a period as a range of their dates.
    const QString loanDates = QStringLiteral("CREATE INDEX \"Revers_Datum\" ON \"Revers\" (\"Datum\")");
    s.push_back(Step::AddIndex(QStringLiteral("Revers_Datum"), QStringLiteral("Revers"), loanDates, loanDates));
    // Further steps go here, after the ones above.

    // Who issued each loan: on the server its trigger writes the login (session_user),
    // which a desk can neither give nor change; the owner's own rows (a copy) keep theirs.
    // On the file the program writes it (see PrepareSession).
    s.push_back(Step::AddColumn(QStringLiteral("Revers"), QStringLiteral("Izdao"), Type::Text));
    // For a session with the rights of the table's owner, an insert without a name gets the login,
    // a given name is kept, and updates pass unchanged. For other logins an insert is overwritten
    // with the login and an update gets the old value back, even when that is null. The check
    // finds the trigger by its name, so the function and the trigger are made together by one
    // step.
    s.push_back(Step::OnServer(
        QStringLiteral("Revers_Izdao"), QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = $1"),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION \"Projekat_Izdao\"() RETURNS trigger LANGUAGE plpgsql "
            "SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
            "  IF pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'USAGE') THEN "
            "    IF TG_OP = 'INSERT' AND NEW.\"Izdao\" IS NULL THEN NEW.\"Izdao\" := session_user; END IF; "
            "  ELSIF TG_OP = 'INSERT' THEN NEW.\"Izdao\" := session_user; "
            "  ELSE NEW.\"Izdao\" := OLD.\"Izdao\"; END IF; "
            "  RETURN NEW; END $$; "
            "CREATE TRIGGER \"Revers_Izdao\" BEFORE INSERT OR UPDATE ON \"Revers\" "
            "FOR EACH ROW EXECUTE FUNCTION \"Projekat_Izdao\"()")));
    // The counters' trigger refuses a typed ID that would leave a counter no room after
    // it (a desk's typo, or worse, would stop every desk's new rows).
    s.push_back(Step::OnServer(QStringLiteral("Projekat_ID_past"),
                               QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = $1 AND prosrc LIKE '%PJ001%'"),
                               QString::fromLatin1(kCounterFunction)));
    // Each desk's last store, asked for when its answer was lost: a row per desk session,
    // rewritten by each of its stores, rows idle for a week swept by the desks.
    // Without the notes a store's lost answer is asked for by its transaction, and without
    // the notices the desks see others' changes when they read again: neither keeps a desk
    // closed until the owner upgrades.
    Step notes = Step::OnServer(QStringLiteral("Projekat_Cuvanja"),
                                QStringLiteral("SELECT 1 WHERE to_regclass(quote_ident($1)) IS NOT NULL"),
                                QStringLiteral("CREATE TABLE \"Projekat_Cuvanja\" (\"Kljuc\" text PRIMARY KEY, "
                                               "\"Broj\" bigint NOT NULL, \"Vreme\" timestamptz NOT NULL DEFAULT now())"));
    // Only ReadyForDesk passes over an optional step; Missing still lists it and Upgrade still
    // runs it.
    notes.optional = true;
    s.push_back(std::move(notes));
    Step notices = Step::OnServer(QStringLiteral("Projekat_Promena"), QStringLiteral("SELECT 1 FROM pg_proc WHERE proname = $1"),
                                  QString::fromUtf8(kChangeNotices));
    notices.optional = true;
    s.push_back(std::move(notices));
    return s;
}

// Looks for a part of the declared type, in any case: VARCHAR(50) and character varying both hold
// CHAR, and bigint holds INT. A timestamp will do for a date. A boolean passes for an integer on
// the file only, as the server keeps the two types apart.
bool fits(Type type, const QString& declared, bool server) {
    const QString t = declared.trimmed().toUpper();
    if (t.isEmpty()) return !server;  // a file's untyped column takes anything
    switch (type) {
    case Type::Text:
        return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")) ||
               t.contains(QLatin1String("MEMO")) || t.contains(QLatin1String("STRING"));
    case Type::Date:
        return t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIMESTAMP"));
    case Type::Integer:
        return t.contains(QLatin1String("INT")) || (!server && t.contains(QLatin1String("BOOL")));
    }
    return false;
}

// Each name given here is one that fits accepts for the same kind, so a column added by run is not
// refused by a later check for its type.
QString typeName(Type type, bool server) {
    switch (type) {
    case Type::Text: return server ? QStringLiteral("text") : QStringLiteral("TEXT");
    case Type::Date: return server ? QStringLiteral("date") : QStringLiteral("DATE");
    case Type::Integer: return server ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    }
    return QString();
}

QString kindWord(Type type) {
    switch (type) {
    case Type::Text: return DeskSchemaTexts::tr("tekst");
    case Type::Date: return DeskSchemaTexts::tr("datum");
    case Type::Integer: return DeskSchemaTexts::tr("ceo broj");
    }
    return QString();
}

// Whether a statement with one text parameter finds a row.
bool finds(engine::Session& s, const std::string& sql, const QString& value) {
    auto st = s.Prepare(sql);
    // The bound value only views these bytes, so they must live until the statement has been
    // stepped.
    const QByteArray v = value.toUtf8();
    ValueRef p;
    p.type = ValueType::Text;
    p.s = std::string_view(v.constData(), static_cast<size_t>(v.size()));
    st->Bind(1, p);
    const bool found = st->Step();
    st->Reset();
    return found;
}

// On the server quote_ident keeps the capitals in the name, and to_regclass gives null for an
// unknown name where a plain cast would raise an error, which inside Upgrade's transaction would
// spoil the rest of it. On the file a view counts as a table, and the name is compared without
// regard to ASCII case.
bool hasTable(engine::Session& s, const QString& table) {
    if (OnFile(s))
        return finds(s, "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE", table);
    return finds(s, "SELECT 1 WHERE to_regclass(quote_ident($1)) IS NOT NULL", table);
}

// Judges by the name alone, not by the columns or the condition: an index whose definition changes
// needs a new name to be made again. The server's query is the one for tables, since indexes are
// relations there too.
bool hasIndex(engine::Session& s, const QString& index) {
    if (OnFile(s)) return finds(s, "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ? COLLATE NOCASE", index);
    return finds(s, "SELECT 1 WHERE to_regclass(quote_ident($1)) IS NOT NULL", index);
}

// The pointer leads into info's own list and is good only as long as that info is.
const engine::ColumnInfo* findColumn(const engine::TableInfo& info, const QString& column) {
    for (const engine::ColumnInfo& c : info.columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The tables' schemas read once per question.
struct Schemas {
    engine::Session& s;
    // Holds an empty value for a table that does not exist, so that its absence is asked about
    // only once as well. Nothing here is refreshed: after a step has run, the answers may be out
    // of date.
    std::map<QString, std::optional<engine::TableInfo>> read;
    // Null when the table does not exist. The pointer stays good while this object lives, because
    // a map does not move its entries when others are added.
    const engine::TableInfo* Table(const QString& name) {
        auto it = read.find(name);
        if (it == read.end()) {
            std::optional<engine::TableInfo> info;
            if (hasTable(s, name)) info = s.ReadTable(name);
            it = read.emplace(name, std::move(info)).first;
        }
        return it->second ? &*it->second : nullptr;
    }
};

// Whether the database already has what the step adds. Columns and tables are answered from the
// schemas read once, the other kinds by a query each time.
bool present(Schemas& schemas, const Step& step) {
    switch (step.kind) {
    case Step::Column: {
        // A column of a missing table is simply missing: its table's step stands earlier in the
        // list and runs first.
        const engine::TableInfo* t = schemas.Table(step.table);
        return t && findColumn(*t, step.name);
    }
    case Step::Table: return schemas.Table(step.table) != nullptr;
    case Step::Index: return hasIndex(schemas.s, step.name);
    // A file always counts as having a server step, so such a step is neither listed nor run
    // there. On the server, fileSql holds the step's check query, with the step's name as its
    // parameter.
    case Step::Server: return OnFile(schemas.s) || finds(schemas.s, step.fileSql.toStdString(), step.name);
    case Step::Row: {
        // Without this the query below would fail on a table not yet made, instead of answering
        // no.
        if (!schemas.Table(step.table)) return false;
        auto st = schemas.s.Prepare("SELECT 1 FROM " + quote(step.table).toStdString() + " LIMIT 1");
        const bool found = st->Step();
        st->Reset();
        return found;
    }
    }
    return false;
}

// The columns of the loans' tables that the desk fills in when it stores a row.
bool deskFills(const QString& table, const QString& column) {
    // The table must be spelled exactly as here, while the column is matched in any case. Naslov
    // has no entry.
    static const std::map<QString, QStringList> filled{
        {QStringLiteral("Clan"), {QStringLiteral("Ime"), QStringLiteral("Prezime"), QStringLiteral("Adresa")}},
        {QStringLiteral("Revers"), {QStringLiteral("ID_Clana"), QStringLiteral("Datum")}},
        {QStringLiteral("Stavke_Reversa"), {QStringLiteral("ID_Reversa"), QStringLiteral("ID_Naslova")}},
    };
    const auto it = filled.find(table);
    if (it != filled.end() && it->second.contains(column, Qt::CaseInsensitive)) return true;
    // The columns that the steps add count as filled too, so one of them made required by the
    // library does not stop the upgrade.
    for (const Step& step : Steps())
        if (step.kind == Step::Column && step.table == table && step.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Throws on the first thing that stands in the way and changes nothing, so it can run before any
// step. The first loop wants the four tables the steps build on and no required column that the
// desk leaves empty; the second wants the columns already there under a step's name to have a
// usable type.
void check(Schemas& schemas) {
    const bool server = !OnFile(schemas.s);
    for (const char* name : {"Clan", "Naslov", "Revers", "Stavke_Reversa"}) {
        const QString table = QLatin1String(name);
        const engine::TableInfo* t = schemas.Table(table);
        if (!t)
            throw Error(DeskSchemaTexts::tr("Baza nema tabelu %1, pa joj se ne mogu dodati podaci pulta.").arg(table));
        // Naslov only has to exist; its required columns are not judged.
        if (table == QLatin1String("Naslov")) continue;
        for (const engine::ColumnInfo& c : t->columns) {
            // A column passes if it may be null, has a default, is numbered by the engine or is
            // filled by the desk. A NOT NULL column without a default that the desk does not know
            // would make every new row fail, so it is refused here, before anything is changed.
            if (!c.notNull || c.hasDefault || c.engineAssigned || deskFills(table, c.name)) continue;
            throw Error(DeskSchemaTexts::tr("Kolona %1.%2 je obavezna, a pult je ne popunjava: baza nije dopunjena. "
                                            "Neka je dozvoli praznu ili joj da podrazumevanu vrednost.")
                            .arg(table, c.name));
        }
    }
    for (const Step& step : Steps()) {
        if (step.kind != Step::Column) continue;
        const engine::TableInfo* t = schemas.Table(step.table);
        const engine::ColumnInfo* c = t ? findColumn(*t, step.name) : nullptr;
        // A column not there yet is no obstacle, since run adds it with the right type.
        if (!c || fits(step.type, c->declaredType, server)) continue;
        throw Error(DeskSchemaTexts::tr("Kolona %1.%2 već postoji, ali je tipa %3, a pultu treba %4: baza nije dopunjena.")
                        .arg(step.table, c->name, c->declaredType, kindWord(step.type)));
    }
}

// Runs the step without asking whether it is needed and without a transaction of its own; both are
// the caller's part. The text may hold several statements, as the server's functions with their
// triggers do.
void run(engine::Session& s, const Step& step) {
    const bool server = !OnFile(s);
    QString sql;
    switch (step.kind) {
    case Step::Column:
        // The column is added nullable and without a default, so the rows already there hold null
        // in it.
        sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                  .arg(QString::fromUtf8(quote(step.table)), QString::fromUtf8(quote(step.name)), typeName(step.type, server));
        break;
    case Step::Table:
    case Step::Index: sql = server ? step.serverSql : step.fileSql; break;
    // AddRow stores the same text for both engines, so either field would do.
    case Step::Row: sql = step.fileSql; break;
    case Step::Server: sql = step.serverSql; break;
    }
    try {
        s.Exec(sql.toStdString());
    } catch (const Error& e) {
        // Repeated values are something the library can mend, so the message names the table and
        // the index. The kind and the code are passed on, so that a caller can still tell the
        // errors apart; other errors leave unchanged.
        if (step.kind == Step::Index && e.kind() == ErrorKind::Unique)
            throw Error(DeskSchemaTexts::tr("U tabeli %1 ima ponovljenih vrednosti, pa se indeks %2 ne može napraviti: baza nije dopunjena. "
                                            "(%3)")
                            .arg(step.table, step.name, e.message()),
                        e.kind(), e.code());
        throw;
    }
}

// Keeps the copy in the same folder and the number before the extension: knjige.db gives
// knjige.pre-pult.db for n = 1 and knjige.pre-pult-2.db for n = 2. Only the last extension is
// split off, so a.b.db gives a.b.pre-pult.db.
QString copyName(const QFileInfo& file, int n) {
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString number = n > 1 ? QStringLiteral("-%1").arg(n) : QString();
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".pre-pult") + number + suffix);
}

}  // namespace

// Carries no SQL: run writes the statement from the type, and check compares the same type with a
// column already there.
Step Step::AddColumn(const QString& table, const QString& column, Type type) {
    Step s;
    s.kind = Column;
    s.table = table;
    s.name = column;
    s.type = type;
    return s;
}

namespace {
Step made(Step::Kind kind, const QString& table, const QString& name, const QString& fileSql, const QString& serverSql) {
    Step s;
    s.kind = kind;
    s.table = table;
    s.name = name;
    s.fileSql = fileSql;
    s.serverSql = serverSql;
    return s;
}
}  // namespace

// The table's name is stored as the step's name too.
Step Step::AddTable(const QString& table, const QString& fileSql, const QString& serverSql) {
    return made(Table, table, table, fileSql, serverSql);
}

Step Step::AddIndex(const QString& index, const QString& table, const QString& fileSql, const QString& serverSql) {
    return made(Index, table, index, fileSql, serverSql);
}

// Has no name, as a row is recognized only by its table not being empty.
Step Step::AddRow(const QString& table, const QString& insertSql) { return made(Row, table, QString(), insertSql, insertSql); }

// The check goes where other steps keep the file's SQL, and present reads it from there. It must
// take the name as its one text parameter and give a row when the step is done. The table stays
// empty, so Plain tells these steps apart by name.
Step Step::OnServer(const QString& name, const QString& checkSql, const QString& serverSql) {
    return made(Server, QString(), name, checkSql, serverSql);
}


// Needed once on each connection to a file, since a temporary trigger belongs to the connection
// that made it and goes with it. Calling it again does no harm. On the server it does nothing, as
// the trigger there is stored in the database.
void PrepareSession(engine::Session& s) {
    auto* file = dynamic_cast<sqlite::Database*>(&s.Own());
    if (!file) return;
    Schemas schemas{s, {}};
    const engine::TableInfo* loans = schemas.Table(QStringLiteral("Revers"));
    // Before the upgrade there is no such column to fill; Upgrade calls this again after its
    // commit, when there is.
    if (!loans || !findColumn(*loans, QStringLiteral("Izdao"))) return;
    // A name given with the insert is kept, as the trigger fires only on null. SQLite has no
    // login_name() of its own, so the connection must have it registered before a loan is stored.
    s.Exec("CREATE TEMP TRIGGER IF NOT EXISTS \"Revers_Izdao\" AFTER INSERT ON main.\"Revers\" FOR EACH ROW "
           "WHEN NEW.\"Izdao\" IS NULL BEGIN "
           "UPDATE \"Revers\" SET \"Izdao\" = login_name() WHERE rowid = NEW.rowid; END");
}

QString Step::Description() const {
    switch (kind) {
    case Column: return DeskSchemaTexts::tr("kolona %1.%2").arg(table, name);
    case Table: return DeskSchemaTexts::tr("tabela %1").arg(table);
    case Index: return DeskSchemaTexts::tr("indeks %1").arg(name);
    case Row: return DeskSchemaTexts::tr("početni red tabele %1").arg(table);
    case Server: return DeskSchemaTexts::tr("%1 na serveru").arg(name);
    }
    return QString();
}

// Many steps share one wording, and MissingInPlainWords gives each wording once. The table is
// asked first, so an index on Clan or Stavke_Reversa is told as part of that table's data and not
// as faster search.
QString Step::Plain() const {
    const auto is = [this](const char* t) { return table == QLatin1String(t); };
    if (is("Clan")) return DeskSchemaTexts::tr("karte članova i njihovi podaci (članarina, telefon, e-pošta, napomena)");
    if (is("Stavke_Reversa")) return DeskSchemaTexts::tr("rokovi vraćanja i produženja");
    if (is("Pravila") || is("Neradni_Dani")) return DeskSchemaTexts::tr("pravila pozajmice i neradni dani");
    if (is("Opomena")) return DeskSchemaTexts::tr("opomene");
    if (name == QLatin1String("Izdao") || name == QLatin1String("Revers_Izdao")) return DeskSchemaTexts::tr("ko je izdao revers");
    if (name == QLatin1String("Projekat_Cuvanja")) return DeskSchemaTexts::tr("potvrde sačuvanih zapisa na serveru");
    if (name == QLatin1String("Projekat_Promena")) return DeskSchemaTexts::tr("izmene drugih pultova vidljive odmah");
    // Reached by the one server step not named above, Projekat_ID_past. A new server step needs
    // its own line before this one, or it would be described as protecting the counters.
    if (kind == Server) return DeskSchemaTexts::tr("zaštita brojača na serveru");
    // Among the present steps only the index Revers_Datum comes this far.
    return DeskSchemaTexts::tr("brža pretraga");
}

// Built at the first call and unchanged afterwards, so pointers to its steps stay good, as Upgrade
// needs. The steps hold no translated text; Description and Plain translate when they are called.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = makeSteps();
    return steps;
}

// Gives Pravila, Neradni_Dani and Opomena. The server's Projekat_Cuvanja is not among them,
// because it is made by a server step.
QStringList AddedTables() {
    QStringList out;
    for (const Step& s : Steps())
        if (s.kind == Step::Table) out.append(s.table);
    return out;
}

// Every session that is not SQLite is treated as the PostgreSQL server by the code here.
bool OnFile(engine::Session& s) { return dynamic_cast<sqlite::Database*>(&s.Own()) != nullptr; }

// Includes the optional steps, so the list may have entries while ReadyForDesk says yes.
QStringList Missing(engine::Session& s) {
    Schemas schemas{s, {}};
    QStringList out;
    for (const Step& step : Steps())
        if (!present(schemas, step)) out.append(step.Description());
    return out;
}

bool ReadyForDesk(engine::Session& s) {
    Schemas schemas{s, {}};
    for (const Step& step : Steps())
        if (!step.optional && !present(schemas, step)) return false;
    return true;
}

QStringList MissingInPlainWords(engine::Session& s) {
    Schemas schemas{s, {}};
    QStringList out;
    for (const Step& step : Steps())
        if (!present(schemas, step) && !out.contains(step.Plain())) out.append(step.Plain());
    // The indexes alone say least to the staff: last.
    const QString faster = DeskSchemaTexts::tr("brža pretraga");
    // removeAll returns how many it took out, so the wording is put at the end only if it was
    // there. It must be the same text as the last one in Plain.
    if (out.removeAll(faster)) out.append(faster);
    return out;
}

// The refusals Upgrade would make, without changing anything.
void Check(engine::Session& s) {
    Schemas schemas{s, {}};
    check(schemas);
}

// Returns the descriptions of the steps it ran, empty when nothing was missing. Without a
// transaction of its own it neither commits nor calls PrepareSession: both are left to the caller.
// A throw from check or run skips the commit.
QStringList Upgrade(engine::Session& s, bool ownTransaction) {
    std::optional<engine::Transaction> transaction;
    if (ownTransaction) transaction.emplace(s);
    // Read again inside the transaction: another desk may have upgraded meanwhile.
    QStringList added;
    {
        Schemas schemas{s, {}};
        check(schemas);
        // Collected in full before the first step runs, because the schemas are read once and
        // would not show what a step has just added. On a database without Pravila its table, its
        // row and its two later columns are all listed, and run in that order.
        std::vector<const Step*> missing;
        for (const Step& step : Steps())
            if (!present(schemas, step)) missing.push_back(&step);
        for (const Step* step : missing) {
            run(s, *step);
            added.append(step->Description());
        }
    }
    if (transaction) {
        transaction->Commit();
        // Only now is the Izdao column sure to be there, so this connection can get its trigger
        // without being opened again.
        PrepareSession(s);
    }
    return added;
}

namespace {
// Stops the copying functions for a server session, which has no file to copy.
sqlite::Database& fileOf(engine::Session& s) {
    auto* file = dynamic_cast<sqlite::Database*>(&s.Own());
    if (!file) throw Error(DeskSchemaTexts::tr("Kopija se pravi samo od baze u datoteci."));
    return *file;
}
}  // namespace

// Only tells the first free name and reserves nothing: BackUp may end up with a later number if
// the name is taken in between.
QString BackUpName(engine::Session& s) {
    const QFileInfo source(fileOf(s).Location());
    for (int n = 1;; ++n)
        if (const QString name = copyName(source, n); !QFileInfo::exists(name)) return name;
}

QString BackUp(engine::Session& s) {
    sqlite::Database* file = &fileOf(s);
    const QFileInfo source(file->Location());
    // A name nobody has, taken at once so that no other desk takes it meanwhile.
    QFile target;
    for (int n = 1;; ++n) {
        target.setFileName(copyName(source, n));
        if (target.exists()) continue;
        // NewOnly makes the opening fail if the file has appeared since the test above. The second
        // test then tells the two failures apart: a file now there means another took the name and
        // the next number is tried, while no file means the folder cannot be written, and trying
        // on would never end.
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        if (target.exists()) continue;
        throw Error(DeskSchemaTexts::tr("Kopija baze ne može da se napravi (%1): %2. Baza nije dopunjena.")
                        .arg(QDir::toNativeSeparators(target.fileName()), target.errorString()),
                    ErrorKind::ReadOnly);
    }
    // The empty file stays and holds the name. SQLite takes a file of no length for an empty
    // database, so it can be opened below without leave to create one.
    target.close();
    const QString path = target.fileName();
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    QString reason;
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file->get(), "main");
        if (!backup) {
            // A backup that cannot start leaves its error on the destination's connection, not on
            // the source's.
            rc = sqlite3_errcode(copy);
        } else {
            // Another desk writing holds the file for a moment: tried again for a while.
            for (int tries = 0;; ++tries) {
                // -1 copies all the pages in one step, and success is SQLITE_DONE, not SQLITE_OK.
                rc = sqlite3_backup_step(backup, -1);
                // At most 101 attempts with 100 pauses of 50 ms between them, about five seconds
                // of pauses in all.
                if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 100) break;
                sqlite3_sleep(50);
            }
            // Must be called however the copying ended, since it frees the backup. Its result
            // counts only after a complete copy; otherwise the step's own error is the one to
            // report.
            const int finished = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE) rc = finished;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) reason = QString::fromUtf8(sqlite3_errstr(rc));
    // Closed also when opening failed, as SQLite usually gives a handle even then, and closing
    // null does nothing. It comes before the removal below, because Windows does not delete a file
    // that is open.
    sqlite3_close(copy);
    if (!reason.isEmpty()) {
        QFile::remove(path);
        // The low byte of an extended SQLite code is its primary code: 778, a failed write, gives
        // 10, the general I/O error.
        throw Error(DeskSchemaTexts::tr("Kopija baze ne može da se napravi (%1): %2. Baza nije dopunjena.")
                        .arg(QDir::toNativeSeparators(path), reason),
                    (rc & 0xff) == SQLITE_FULL ? ErrorKind::DiskFull : ErrorKind::Io);
    }
    return path;
}

// The counterpart of foldExpression for text typed in the program: "Đorđe Šarić" becomes "djordje
// saric". Lowering comes first and also covers Č or Đ, so only the small letters are replaced
// here.
QString Fold(const QString& text) {
    QString out = text.toLower();
    out.replace(QChar(0x10D), QLatin1Char('c'));  // č
    out.replace(QChar(0x107), QLatin1Char('c'));  // ć
    out.replace(QChar(0x161), QLatin1Char('s'));  // š
    out.replace(QChar(0x17E), QLatin1Char('z'));  // ž
    out.replace(QChar(0x111), QLatin1String("dj"));  // đ
    return out;
}

// Gives the very expression the search indexes are built on; a condition written in another way
// would find the same rows without the index.
QByteArray FoldedSql(engine::Session& s, const QByteArray& quotedColumn) { return foldExpression(!OnFile(s), quotedColumn); }

// The upper end of the range of texts that begin with the prefix, which must be folded already.
// U+10FFFF is the highest code point and sorts last by bytes in UTF-8, so "saric" lies between
// "sar" and this end, while "sas" lies past it.
QString PrefixEnd(const QString& prefix) { return prefix + QString::fromUcs4(U"\U0010FFFF"); }

}  // namespace db::desk
