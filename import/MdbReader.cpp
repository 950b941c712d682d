// The reader of an old Jet/ACE file: a process of its own, so that a fault of the
// library on a damaged file (a crash, a hang, memory running away) ends this process
// only. It writes the file's user tables to standard output as a stream (Stream.h):
// the schema first, then every table's rows. Failures it notices itself go into the
// stream as a message; anything else the importer sees as a stream that stops.
//
//   projekat-mdb-reader --protocol=N FILE [CHARSET [MAX_TEXT]]
//
// N is the version of the stream the importer reads: the stream starts with this
// reader's own version, followed by a failure when the two differ. CHARSET names the code page of a Jet 3 file's text when the file's own is wrong;
// MAX_TEXT the bytes of UTF-8 beyond which a memo is kept cut (default 64 MiB).

#include "import/AccessSql.h"
#include "import/JetValues.h"
#include "import/Stream.h"

#include <glib.h>  // the library's header needs it first when included from C++
#include <mdbtools.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace imp::stream;

namespace {

size_t maxText = 64u << 20;  // beyond this a memo is kept cut and reported

Writer out;
int streamFd = 1;  // the stream's own; the library prints its complaints to standard output

void flush() {
    std::string& b = out.buffer();
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(streamFd, b.data() + done, b.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::_Exit(3);  // the importer has gone
        done += static_cast<size_t>(n);
    }
    b.clear();
}

void maybeFlush() {
    if (out.buffer().size() >= (1u << 20)) flush();
}

[[noreturn]] void fail(const std::string& message) {
    out.Begin(kFailure);
    out.Bytes(message);
    out.End();
    flush();
    std::_Exit(2);
}

void note(const std::string& line) {
    out.Begin(kNote);
    out.Bytes(line);
    out.End();
}

MdbColumn* column(MdbTableDef* t, unsigned i) { return static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)); }

bool userTable(const MdbCatalogEntry* e) {
    const std::string name = e->object_name;
    if (mdb_is_system_table(const_cast<MdbCatalogEntry*>(e))) return false;
    if (name.rfind("MSys", 0) == 0 || name.rfind("~", 0) == 0) return false;
    return true;
}

struct Table {
    MdbCatalogEntry* entry;
    MdbTableDef* def;
    long lastAutonumber;
    // Per column: 0, or for a calculated column the type its stored values have (its
    // result type), or kLeftOut where they are of a kind not read here.
    std::vector<int> calculated;
};

bool jet3 = false;
iconv_t codePage = reinterpret_cast<iconv_t>(-1);  // Jet 3 text into UTF-8
std::string textBuffer, valueBuffer;

// Jet 3 text in the file's code page; a byte the code page leaves undefined becomes
// U+FFFD and is counted.
size_t codePageText(std::string_view s, std::string& o) {
    iconv(codePage, nullptr, nullptr, nullptr, nullptr);
    size_t bad = 0;
    char* in = const_cast<char*>(s.data());
    size_t left = s.size();
    while (left > 0) {
        const size_t at = o.size();
        o.resize(at + left * 4 + 8);
        char* to = o.data() + at;
        size_t room = o.size() - at;
        const size_t r = iconv(codePage, &in, &left, &to, &room);
        o.resize(static_cast<size_t>(to - o.data()));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            o += "\xef\xbf\xbd";
            ++bad;
            ++in;
            --left;
        }
    }
    return bad;
}

// A text value, decoded here rather than by the library, which turns what its
// conversion cannot take into "?" without a word.
void emitDecoded(std::string_view stored, bool memo) {
    textBuffer.clear();
    const size_t bad = jet3 ? codePageText(stored, textBuffer) : imp::DecodeJetText(stored, textBuffer);
    size_t got = textBuffer.size();
    const bool cut = memo && got > maxText;
    if (cut) {
        got = maxText;
        while (got > 0 && (static_cast<unsigned char>(textBuffer[got]) & 0xc0) == 0x80) --got;  // a whole letter
    }
    const std::string_view text(textBuffer.data(), got);
    if (bad > 0 && !cut) {
        out.U8(kBadText);
        out.U32(static_cast<std::uint32_t>(bad));
    } else {
        out.U8(cut ? kCutText : kText);
    }
    out.Bytes(text);
}

std::uint32_t le16(const unsigned char* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }

// The bytes of a row of another page, read into the library's second page buffer, so
// that the current row's page stays where the row's fields point.
bool rowOfPage(MdbHandle* mdb, std::uint32_t pointer, std::string_view& row) {
    const std::uint32_t page = pointer >> 8, n = pointer & 0xff;
    const auto size = static_cast<std::uint32_t>(mdb->fmt->pg_size);
    if (page == 0 || mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size) return false;
    const unsigned char* buf = mdb->alt_pg_buf;
    const std::uint32_t rco = mdb->fmt->row_count_offset;
    if (buf[0] != 0x01 || n >= le16(buf + rco)) return false;  // a data page, and a row it has
    const std::uint32_t table = rco + 2 + 2 * le16(buf + rco);
    const std::uint32_t start = le16(buf + rco + 2 + 2 * n) & 0x1fff;
    const std::uint32_t end = n == 0 ? size : le16(buf + rco + 2 * n) & 0x1fff;
    if (start < table || start > end || end > size) return false;
    row = std::string_view(reinterpret_cast<const char*>(buf) + start, end - start);
    return true;
}

// A memo or OLE value from its pages; one whose pages do not add up to its stored
// length is sent as lost, with what could be read.
void emitLong(MdbHandle* mdb, const unsigned char* p, int size, bool memo) {
    const bool whole = imp::ReadLongValue(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(size)),
                                          [mdb](std::uint32_t at, std::string_view& row) { return rowOfPage(mdb, at, row); },
                                          valueBuffer);
    if (!whole) {
        out.U8(kLost);
        if (memo) {
            textBuffer.clear();
            if (jet3) codePageText(valueBuffer, textBuffer);
            else imp::DecodeJetText(valueBuffer, textBuffer);
            out.Bytes(textBuffer);
        } else {
            out.Bytes(valueBuffer);
        }
        return;
    }
    if (memo) emitDecoded(valueBuffer, true);
    else {
        out.U8(kBlob);
        out.Bytes(valueBuffer);
    }
}

// One value of the current row, from the row's own bytes: the library's bound text
// cannot tell an empty text from NULL and turns dates and amounts into text.
void emitValue(MdbHandle* mdb, Table& t, unsigned i, const MdbField& f);

// A single is kept as the double its shortest decimal form names (1.1, not
// 1.100000023841858).
double shortestSingle(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// A calculated column's stored value: its length at 16, the value from 20 on, in the
// form of its result type.
void emitCalculated(MdbHandle* mdb, int type, const MdbField& f) {
    const unsigned char* p = mdb->pg_buf + f.start;
    const std::uint32_t len = f.is_null || f.siz < 20 ? 0 : static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, f.start + 16));
    if (f.is_null || f.siz < 20 || len > static_cast<std::uint32_t>(f.siz) - 20) {
        out.U8(kNull);
        return;
    }
    const int at = f.start + 20;
    const auto need = [&](std::uint32_t n) {
        if (len < n) {
            out.U8(kNull);
            return false;
        }
        return true;
    };
    switch (type) {
    case MDB_TEXT: emitDecoded(std::string_view(reinterpret_cast<const char*>(p) + 20, len), false); return;
    case MDB_LONGINT:
        if (!need(4)) return;
        out.U8(kInt);
        out.I64(static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, at)));
        return;
    case MDB_INT:
        if (!need(1)) return;
        // A Yes/No result: Access's True is -1.
        out.U8(kInt);
        out.I64(p[20] != 0 ? -1 : 0);
        return;
    case MDB_MONEY: {
        if (!need(8)) return;
        std::uint64_t v = 0;
        for (int k = 7; k >= 0; --k) v = (v << 8) | p[20 + k];
        out.U8(kMoney);
        out.I64(static_cast<std::int64_t>(v));
        return;
    }
    case MDB_DOUBLE:
        if (!need(8)) return;
        out.U8(kReal);
        out.F64(mdb_get_double(mdb->pg_buf, at));
        return;
    case MDB_DATETIME:
        if (!need(8)) return;
        out.U8(kDate);
        out.F64(mdb_get_double(mdb->pg_buf, at));
        return;
    case MDB_FLOAT:
        if (!need(4)) return;
        out.U8(kReal);
        out.F64(shortestSingle(mdb_get_single(mdb->pg_buf, at)));
        return;
    case MDB_NUMERIC: {
        // Its scale at 2, the sign at 3, then the 96-bit magnitude as its high, low and
        // middle 32 bits.
        if (!need(16)) return;
        const unsigned char* d = p + 20;
        auto word = [&](int k) { return static_cast<unsigned __int128>(mdb_get_int32(mdb->pg_buf, at + k) & 0xffffffffu); };
        unsigned __int128 magnitude = word(4) << 64 | word(12) << 32 | word(8);
        const unsigned scale = d[2];
        if (scale > 28) {
            out.U8(kUnsupported);
            return;
        }
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude != 0);
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        if (scale > 0) digits.insert(digits.size() - scale, 1, '.');
        out.U8(kDecimal);
        out.Bytes(((d[3] & 0x80) != 0 ? "-" : "") + digits);
        return;
    }
    default: out.U8(kUnsupported); return;
    }
}

// A calculated memo: a long value whose bytes hold the same head.
void emitCalculatedMemo(MdbHandle* mdb, const MdbField& f) {
    if (f.is_null || f.siz == 0) {
        out.U8(kNull);
        return;
    }
    std::string value;
    if (!imp::ReadLongValue(std::string_view(reinterpret_cast<const char*>(mdb->pg_buf) + f.start, static_cast<size_t>(f.siz)),
                            [mdb](std::uint32_t at, std::string_view& row) { return rowOfPage(mdb, at, row); }, value)) {
        out.U8(kLost);
        out.Bytes({});
        return;
    }
    const std::uint32_t len = value.size() < 20 ? 0 : static_cast<std::uint32_t>(mdb_get_int32(value.data(), 16));
    if (value.size() < 20 || len > value.size() - 20) {
        out.U8(kNull);
        return;
    }
    emitDecoded(std::string_view(value).substr(20, len), true);
}

void emitValue(MdbHandle* mdb, Table& t, unsigned i, const MdbField& f) {
    MdbColumn* col = column(t.def, i);
    const int type = col->col_type;
    if (!t.calculated.empty() && t.calculated[i] != 0) {
        if (t.calculated[i] == kLeftOut) out.U8(kUnsupported);
        else if (t.calculated[i] == MDB_MEMO) emitCalculatedMemo(mdb, f);
        else emitCalculated(mdb, t.calculated[i], f);
        return;
    }
    if (type == MDB_BOOL) {
        out.U8(kInt);
        out.I64(f.is_null ? 0 : 1);
        return;
    }
    if (f.is_null) {
        out.U8(kNull);
        return;
    }
    const int start = f.start, size = f.siz;
    if (start < 0 || size < 0 || start + size > mdb->fmt->pg_size) fail("red prelazi kraj svoje strane");
    const unsigned char* p = mdb->pg_buf + start;
    auto fixed = [&](int need) {
        if (size < need) fail("vrednost je kraća od svog tipa");
    };
    switch (type) {
    case MDB_BYTE:
        fixed(1);
        out.U8(kInt);
        out.I64(p[0]);
        return;
    case MDB_INT:
        fixed(2);
        out.U8(kInt);
        out.I64(static_cast<std::int16_t>(mdb_get_int16(mdb->pg_buf, start)));
        return;
    case MDB_LONGINT:
        fixed(4);
        out.U8(kInt);
        out.I64(static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, start)));
        return;
    case MDB_MONEY: {
        fixed(8);
        std::uint64_t v = 0;
        for (int k = 7; k >= 0; --k) v = (v << 8) | p[k];
        out.U8(kMoney);
        out.I64(static_cast<std::int64_t>(v));
        return;
    }
    case MDB_FLOAT:
        fixed(4);
        out.U8(kReal);
        out.F64(shortestSingle(mdb_get_single(mdb->pg_buf, start)));
        return;
    case MDB_DOUBLE:
        fixed(8);
        out.U8(kReal);
        out.F64(mdb_get_double(mdb->pg_buf, start));
        return;
    case MDB_DATETIME:
        fixed(8);
        out.U8(kDate);
        out.F64(mdb_get_double(mdb->pg_buf, start));
        return;
    case MDB_BINARY:
        out.U8(kBlob);
        out.Bytes(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(size)));
        return;
    case MDB_TEXT:
        emitDecoded(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(size)), false);
        return;
    case MDB_MEMO:
    case MDB_OLE:
        if (size == 0) {
            // An empty value is kept as no bytes at all.
            out.U8(type == MDB_MEMO ? kText : kBlob);
            out.Bytes({});
            return;
        }
        emitLong(mdb, p, size, type == MDB_MEMO);
        return;
    case MDB_REPID: {
        fixed(16);
        out.U8(kText);
        out.Bytes(imp::GuidText(std::string_view(reinterpret_cast<const char*>(p), 16)));
        return;
    }
    case MDB_NUMERIC: {
        fixed(17);
        char* s = mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec);
        out.U8(kDecimal);
        out.Bytes(s ? s : "");
        g_free(s);
        return;
    }
    default:
        out.U8(kUnsupported);
        return;
    }
}

// Cracks the row the last fetch read; false when its bounds make no sense. A row
// stored before columns were added to its table holds fewer columns than the table:
// the library gives the missing ones as NULL, as Access shows them.
bool currentRow(MdbHandle* mdb, Table& t, MdbField* fields) {
    int start = 0;
    size_t len = 0;
    if (t.def->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(t.def->cur_row) - 1, &start, &len) != 0) return false;
    return mdb_crack_row(t.def, start & 0x1fff, len, fields) > 0;
}

// The table's definition; empty with why set when it cannot be read.
std::optional<Table> tryOpenTable(MdbHandle* mdb, MdbCatalogEntry* e, std::string& why) {
    MdbTableDef* def = mdb_read_table(e);
    const std::string name = std::string("tabele \"") + e->object_name + "\"";
    if (!def) {
        why = "definicija " + name + " ne može da se pročita";
        return std::nullopt;
    }
    if (!mdb_read_columns(def) || def->num_cols == 0 || def->num_cols > MDB_MAX_COLS) {
        mdb_free_tabledef(def);
        why = "kolone " + name + " ne mogu da se pročitaju";
        return std::nullopt;
    }
    mdb_read_indices(def);
    if (def->num_idxs > 0 && (!def->indices || def->indices->len < def->num_idxs)) {
        mdb_free_tabledef(def);
        why = "indeksi " + name + " ne mogu da se pročitaju";
        return std::nullopt;
    }
    Table t{e, def, 0, {}};
    // ACE's calculated columns: their result type says how their values are stored.
    for (unsigned i = 0; i < def->num_cols; ++i) {
        MdbColumn* col = column(def, i);
        const char* expression = mdb_col_get_prop(col, "Expression");
        if (!expression) continue;
        t.calculated.resize(def->num_cols, 0);
        const char* result = mdb_col_get_prop(col, "ResultType");
        const int r = result ? std::atoi(result) : 0;
        // Read: text, memo, long, Yes/No (into the column's Integer), currency, single, double, date, decimal.
        const bool read = r == MDB_TEXT || r == MDB_MEMO || r == MDB_LONGINT || (r == MDB_BOOL && col->col_type == MDB_INT) ||
                          r == MDB_MONEY || r == MDB_DOUBLE || r == MDB_FLOAT || r == MDB_DATETIME || r == MDB_NUMERIC;
        t.calculated[i] = !read ? kLeftOut : r == MDB_BOOL ? MDB_INT : r;
        if (!read)
            note(std::string("izračunata kolona \"") + col->name + "\" tabele \"" + e->object_name + "\" (= " + expression +
                 "): njene sačuvane vrednosti su vrste koja se ovde ne čita; izostavljena, da se ponovo izračuna");
    }
    // The last autonumber handed out sits after the row count on the definition page;
    // the library does not expose it.
    if (mdb_read_pg(mdb, e->table_pg) == mdb->fmt->pg_size)
        t.lastAutonumber = static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset + 4));
    return t;
}

Table openTable(MdbHandle* mdb, MdbCatalogEntry* e) {
    std::string why;
    std::optional<Table> t = tryOpenTable(mdb, e, why);
    if (!t) fail(why);
    return *t;
}

// A loss the importer counts: what of table (kWholeFile: of the file) could not be read.
void loss(std::uint32_t table, const std::string& what) {
    out.Begin(kLoss);
    out.U32(table);
    out.Bytes(what);
    out.End();
}

struct Relation {
    std::string child, parent;
    std::uint32_t flags = 0;
    std::map<long, std::pair<std::string, std::string>> columns;  // by position
};

struct Cell {
    std::string text;  // a text value
    std::int64_t number = 0;
};

// The rows of the system table name, of the columns asked for (a column the table does
// not have comes as empty cells); false when the file has no such table. A row that
// cannot be read is a loss of the file, what it holds named by what (empty: counted
// elsewhere).
bool systemRows(MdbHandle* mdb, const char* name, const std::vector<std::string>& columns, std::vector<std::vector<Cell>>& rows,
                const char* what) {
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && std::string(e->object_name) == name) entry = e;
    }
    if (!entry) return false;
    Table t = openTable(mdb, entry);
    std::vector<int> at;
    for (const auto& c : columns) {
        at.push_back(-1);
        for (unsigned i = 0; i < t.def->num_cols; ++i)
            if (c == column(t.def, i)->name) at.back() = static_cast<int>(i);
    }
    mdb_rewind_table(t.def);
    MdbField fields[MDB_MAX_COLS];
    std::uint32_t unread = 0;
    while (mdb_fetch_row(t.def)) {
        if (!currentRow(mdb, t, fields)) {
            ++unread;
            continue;
        }
        // Each value through the stream's own encoding, read straight back.
        std::vector<Cell>& row = rows.emplace_back(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            if (at[c] < 0) continue;
            Writer saved;
            std::swap(saved, out);
            emitValue(mdb, t, static_cast<unsigned>(at[c]), fields[at[c]]);
            std::swap(saved, out);
            Reader r(saved.buffer());
            const auto kind = r.U8();
            if (kind == kBadText) r.U32();
            if (kind == kText || kind == kCutText || kind == kBadText) row[c].text = std::string(r.Bytes());
            else if (kind == kInt) row[c].number = r.I64();
        }
    }
    if (t.def->num_rows > rows.size()) unread = std::max(unread, t.def->num_rows - static_cast<std::uint32_t>(rows.size()));
    if (unread > 0 && *what) loss(kWholeFile, std::string(what) + ": redova koji ne mogu da se pročitaju: " + std::to_string(unread));
    mdb_free_tabledef(t.def);
    return true;
}

// The relationships as the file keeps them: one row per column pair.
std::map<std::string, Relation> readRelations(MdbHandle* mdb) {
    std::map<std::string, Relation> relations;
    std::vector<std::vector<Cell>> rows;
    const std::vector<std::string> columns{"szRelationship", "szObject", "szColumn", "szReferencedObject", "szReferencedColumn", "grbit", "icolumn"};
    if (!systemRows(mdb, "MSysRelationships", columns, rows, "spisak veza")) return relations;
    for (const auto& row : rows) {
        if (row[0].text.empty() || row[1].text.empty()) {
            loss(kWholeFile, "veza bez imena ili bez tabele");
            continue;
        }
        Relation& rel = relations[row[0].text];
        rel.child = row[1].text;
        rel.parent = row[3].text;
        rel.flags = static_cast<std::uint32_t>(row[5].number);
        rel.columns[static_cast<long>(row[6].number)] = {row[2].text, row[4].text};
    }
    return relations;
}

// What a connect string says without its password.
std::string withoutPassword(const std::string& connect) {
    std::string shown;
    size_t i = 0;
    while (i <= connect.size()) {
        size_t end = connect.find(';', i);
        if (end == std::string::npos) end = connect.size();
        std::string part = connect.substr(i, end - i);
        std::string key = part.substr(0, part.find('='));
        for (auto& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (key == "PWD" || key == "PASSWORD") part = key + "=***";
        if (!part.empty()) shown += (shown.empty() ? "" : ";") + part;
        i = end + 1;
    }
    return shown;
}

// Queries and linked tables: named in the report, with where a linked table's rows are.
void noteObjects(MdbHandle* mdb) {
    std::vector<std::vector<Cell>> rows, queryRows;
    // Its rows are counted with the list of objects the library reads.
    if (!systemRows(mdb, "MSysObjects", {"Name", "Type", "Flags", "Database", "ForeignName", "Connect", "Id"}, rows, ""))
        return;
    // A query's parts, by the query's Id.
    std::map<std::int64_t, std::vector<imp::QueryPart>> parts;
    systemRows(mdb, "MSysQueries", {"ObjectId", "Attribute", "Name1", "Name2", "Expression", "Flag"}, queryRows,
               "spisak upita");
    for (const auto& q : queryRows)
        parts[q[0].number].push_back({static_cast<int>(q[1].number), q[2].text, q[3].text, q[4].text, q[5].number});
    size_t hidden = 0;
    for (const auto& row : rows) {
        const std::string& name = row[0].text;
        const std::int64_t type = row[1].number & 0x7fff;
        const std::string quoted = "\"" + name + "\"";
        if (type == 6) {
            note("povezana tabela " + quoted + " (tabela \"" + row[4].text + "\" Access datoteke \"" + row[3].text +
                 "\"): nije prebačena; njeni redovi su u toj datoteci");
        } else if (type == 4) {
            note("povezana tabela " + quoted + " (\"" + row[4].text + "\" preko ODBC-a, " + withoutPassword(row[5].text) +
                 "): nije prebačena; njeni redovi su na tom serveru");
        } else if (type == 5) {
            // Hidden queries behind forms' and reports' lists come with their forms.
            if (name.rfind("~sq_", 0) == 0) {
                ++hidden;
                continue;
            }
            static const char* const kinds[] = {"select", "crosstab", "delete", "update", "append", "make-table", "data-definition", "pass-through", "union"};
            const auto kind = static_cast<size_t>((row[2].number >> 4) & 0xf);
            if (kind == 0) {
                std::string why;
                if (const auto sql = imp::SelectSql(parts[row[6].number], why)) {
                    out.Begin(kView);
                    out.Bytes(name);
                    out.Bytes(*sql);
                    out.End();
                } else {
                    note("upit " + quoted + " (select): njegov SQL ne može da se prevede, jer " + why + "; nije prebačen");
                }
                continue;
            }
            note("upit " + quoted + " (" + (kind < std::size(kinds) ? kinds[kind] : "nepoznate vrste") + "): nije prebačen");
        }
    }
    if (hidden > 0) note("skriveni upiti obrazaca i izveštaja (" + std::to_string(hidden) + "): nisu prebačeni s njima");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kProtocolOption = "--protocol=";
    if (argc < 3 || argc > 5 || !std::string_view(argv[1]).starts_with(kProtocolOption)) {
        std::fprintf(stderr, "usage: projekat-mdb-reader --protocol=N FILE [CHARSET [MAX_TEXT]]\n");
        return 64;
    }
    // The version of the stream the importer reads; checked once the stream is ours.
    const std::string_view asked = std::string_view(argv[1]).substr(kProtocolOption.size());
    ++argv;
    --argc;
    if (argc == 4) {
        const std::string_view limit = argv[3];
        const auto r = std::from_chars(limit.data(), limit.data() + limit.size(), maxText);
        if (r.ec != std::errc() || r.ptr != limit.data() + limit.size() || maxText == 0) {
            std::fprintf(stderr, "projekat-mdb-reader: MAX_TEXT must be a positive number of bytes\n");
            return 64;
        }
    }
    // The library dumps pages of a damaged file to standard output, which would break
    // into the stream: the stream gets a descriptor of its own, the library nothing.
    streamFd = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (streamFd < 0 || null < 0 || ::dup2(null, 1) < 0) return 3;
    ::close(null);
    out.Begin(kProtocol);
    out.U32(kProtocolVersion);
    out.End();
    if (asked != std::to_string(kProtocolVersion))
        fail("program za prebacivanje čita verziju " + std::string(asked) + " toka, a ovaj čitač piše verziju " +
             std::to_string(kProtocolVersion));
    // The library's text comes out in the charset MDBICONV names: always UTF-8 here.
    ::unsetenv("MDBICONV");
    std::string charset;
    if (argc >= 3 && argv[2][0] != '\0') {
        charset = argv[2];
        iconv_t probe = iconv_open("UTF-8", charset.c_str());
        if (probe == reinterpret_cast<iconv_t>(-1)) fail("kodna strana \"" + charset + "\" nije poznata");
        iconv_close(probe);
        ::setenv("MDB_JET3_CHARSET", charset.c_str(), 1);
    } else {
        ::unsetenv("MDB_JET3_CHARSET");
    }

    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) fail("datoteka ne može da se otvori kao Jet ili ACE baza");
    if (charset.empty()) charset = "CP" + std::to_string(mdb->f->code_page);
    jet3 = mdb->f->jet_version == MDB_VER_JET3;
    if (jet3) {
        codePage = iconv_open("UTF-8", charset.c_str());
        if (codePage == reinterpret_cast<iconv_t>(-1)) fail("kodna strana \"" + charset + "\" nije poznata");
    }
    out.Begin(kFile);
    out.U32(mdb->f->jet_version);
    out.U32(mdb->f->code_page);
    out.Bytes(charset);
    out.End();

    if (!mdb_read_catalog(mdb, MDB_ANY)) fail("spisak tabela ne može da se pročita");
    // The list of objects is a table too, whose definition (always page 2) counts its rows.
    if (mdb_read_pg(mdb, 2) == mdb->fmt->pg_size) {
        const auto counted = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset));
        if (counted > mdb->num_catalog)
            loss(kWholeFile, "spisak objekata datoteke broji " + std::to_string(counted) + " stavki, od kojih " +
                                 std::to_string(counted - mdb->num_catalog) + " ne može da se pročita");
    } else {
        loss(kWholeFile, "definicija spiska objekata datoteke ne može da se pročita");
    }
    std::vector<Table> tables;
    size_t listed = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && userTable(e)) {
            ++listed;
            std::string why;
            if (std::optional<Table> t = tryOpenTable(mdb, e, why)) tables.push_back(*t);
            else loss(kWholeFile, why);
        }
    }
    if (listed == 0) loss(kWholeFile, "spisak objekata datoteke ne navodi nijednu tabelu");
    std::map<std::string, Relation> relations = readRelations(mdb);
    noteObjects(mdb);

    for (const Table& t : tables) {
        out.Begin(kTable);
        out.Bytes(t.def->name);
        out.U32(t.def->num_rows);
        out.I64(t.lastAutonumber);
        out.U32(t.def->num_cols);
        for (unsigned i = 0; i < t.def->num_cols; ++i) {
            MdbColumn* col = column(t.def, i);
            out.Bytes(col->name);
            const int calculated = t.calculated.empty() ? 0 : t.calculated[i];
            out.U8(static_cast<std::uint8_t>(calculated != 0 ? calculated : col->col_type));
            out.U32(static_cast<std::uint32_t>(col->col_size));
            out.U8(col->is_long_auto ? 1 : 0);
            // The library has a Numeric's precision and scale the wrong way round.
            out.U8(static_cast<std::uint8_t>(col->col_scale));
            out.U8(static_cast<std::uint8_t>(col->col_prec));
        }
        out.End();
    }
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        MdbTableDef* def = tables[ti].def;
        for (unsigned k = 0; k < def->num_idxs; ++k) {
            auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(def->indices, k));
            // Type 2 indexes only back a relationship's other side.
            if (idx->index_type == 2 || idx->num_keys == 0 || idx->num_keys > MDB_MAX_IDX_COLS) continue;
            out.Begin(kIndex);
            out.U32(static_cast<std::uint32_t>(ti));
            out.Bytes(idx->name);
            out.U8(idx->index_type == 1 ? kPrimaryKey : (idx->flags & MDB_IDX_UNIQUE) ? kUniqueIndex : kPlainIndex);
            out.U32(idx->num_keys);
            for (unsigned c = 0; c < idx->num_keys; ++c) {
                out.U32(static_cast<std::uint32_t>(idx->key_col_num[c] - 1));
                out.U8(idx->key_col_order[c] == MDB_DESC ? 1 : 0);
            }
            out.End();
        }
    }
    for (const auto& [name, rel] : relations) {
        out.Begin(kRelation);
        out.Bytes(name);
        out.Bytes(rel.child);
        out.Bytes(rel.parent);
        out.U32(rel.flags);
        out.U32(static_cast<std::uint32_t>(rel.columns.size()));
        for (const auto& [pos, pair] : rel.columns) {
            out.Bytes(pair.first);
            out.Bytes(pair.second);
        }
        out.End();
    }
    out.Begin(kSchemaEnd);
    out.End();
    flush();

    MdbField fields[MDB_MAX_COLS];
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        Table& t = tables[ti];
        out.Begin(kRows);
        out.U32(static_cast<std::uint32_t>(ti));
        out.End();
        mdb_rewind_table(t.def);
        std::uint32_t sent = 0;
        while (mdb_fetch_row(t.def)) {
            // Counted by the importer against the rows the table's definition says it has.
            if (!currentRow(mdb, t, fields)) continue;
            out.Begin(kRow);
            for (unsigned i = 0; i < t.def->num_cols; ++i) emitValue(mdb, t, i, fields[i]);
            out.End();
            ++sent;
            maybeFlush();
        }
        out.Begin(kRowsEnd);
        out.U32(sent);
        out.End();
    }
    out.Begin(kEnd);
    out.End();
    flush();
    for (Table& t : tables) mdb_free_tabledef(t.def);
    mdb_close(mdb);
    return 0;
}
