// The reader of an old Jet/ACE file: a process of its own, so that a fault of the
// library on a damaged file (a crash, a hang, memory running away) ends this process
// only. It writes the file's user tables to standard output as a stream (Stream.h):
// the schema first, then every table's rows. Failures it notices itself go into the
// stream as a message; anything else the importer sees as a stream that stops.
//
//   projekat-mdb-reader FILE [CHARSET [MAX_TEXT]]
//
// CHARSET names the code page of a Jet 3 file's text when the file's own is wrong;
// MAX_TEXT the bytes of UTF-8 beyond which a memo is kept cut (default 64 MiB).

#include "import/Stream.h"

#include <glib.h>  // the library's header needs it first when included from C++
#include <mdbtools.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace imp::stream;

namespace {

size_t maxText = 64u << 20;  // beyond this a memo is kept cut and reported

Writer out;

void flush() {
    std::string& b = out.buffer();
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(1, b.data() + done, b.size() - done);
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
    std::vector<std::vector<char>> oleBuffers;
};

std::vector<char> textBuffer;

// Text of a Text column through the library's conversion, into a buffer large enough
// for any UTF-8 form of it, so that nothing is cut.
void emitText(MdbHandle* mdb, const unsigned char* src, size_t len) {
    const size_t room = len * 3 + 16;
    if (textBuffer.size() < room) textBuffer.resize(room);
    const int n = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(src), len, textBuffer.data(), room);
    const size_t got = n < 0 ? 0 : static_cast<size_t>(n);
    out.U8(got + 1 >= room ? kCutText : kText);
    out.Bytes(std::string_view(textBuffer.data(), got));
}

void emitMemo(MdbHandle* mdb, int start, int size) {
    if (size < MDB_MEMO_OVERHEAD) {
        out.U8(kText);
        out.Bytes({});
        return;
    }
    const size_t stored = static_cast<size_t>(mdb_get_int32(mdb->pg_buf, start)) & 0x3fffffff;
    // The library cuts a memo at its bind size: raised to what this value can need
    // (three bytes of UTF-8 for each stored byte are always enough), up to the limit
    // and a letter beyond it, so that a value longer than the limit shows as longer.
    const size_t room = std::min(stored * 3 + 16, maxText + 5);
    mdb_set_bind_size(mdb, room);
    char* text = mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_MEMO, size);
    if (!text) fail("a memo value could not be read");
    size_t got = strlen(text);
    const bool cut = got > maxText;
    if (cut) {
        got = maxText;
        while (got > 0 && (static_cast<unsigned char>(text[got]) & 0xc0) == 0x80) --got;  // a whole letter
    }
    out.U8(cut ? kCutText : kText);
    out.Bytes(std::string_view(text, got));
    g_free(text);
}

// One value of the current row, from the row's own bytes: the library's bound text
// cannot tell an empty text from NULL and turns dates and amounts into text.
void emitValue(MdbHandle* mdb, Table& t, unsigned i, const MdbField& f) {
    MdbColumn* col = column(t.def, i);
    const int type = col->col_type;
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
    if (start < 0 || size < 0 || start + size > mdb->fmt->pg_size) fail("a row reaches past its page");
    const unsigned char* p = mdb->pg_buf + start;
    auto fixed = [&](int need) {
        if (size < need) fail("a value is shorter than its type");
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
    case MDB_FLOAT: {
        fixed(4);
        // A single is kept as the double its shortest decimal form names (1.1, not
        // 1.100000023841858).
        const float v = mdb_get_single(mdb->pg_buf, start);
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        *r.ptr = '\0';
        out.U8(kReal);
        out.F64(std::strtod(buf, nullptr));
        return;
    }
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
        emitText(mdb, p, static_cast<size_t>(size));
        return;
    case MDB_MEMO:
        emitMemo(mdb, start, size);
        return;
    case MDB_OLE: {
        size_t got = 0;
        void* data = size >= MDB_MEMO_OVERHEAD ? mdb_ole_read_full(mdb, col, &got) : nullptr;
        out.U8(kBlob);
        out.Bytes(data ? std::string_view(static_cast<const char*>(data), got) : std::string_view());
        g_free(data);
        return;
    }
    case MDB_REPID: {
        fixed(16);
        char* s = mdb_uuid_to_string(mdb->pg_buf, start);
        out.U8(kText);
        out.Bytes(s ? s : "");
        g_free(s);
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

// Cracks the row the last fetch read; false when its bounds make no sense.
bool currentRow(MdbHandle* mdb, Table& t, MdbField* fields) {
    int start = 0;
    size_t len = 0;
    if (t.def->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(t.def->cur_row) - 1, &start, &len) != 0) return false;
    const int n = mdb_crack_row(t.def, start & 0x1fff, len, fields);
    return n >= static_cast<int>(t.def->num_cols);
}

Table openTable(MdbHandle* mdb, MdbCatalogEntry* e) {
    MdbTableDef* def = mdb_read_table(e);
    if (!def) fail(std::string("the definition of table \"") + e->object_name + "\" could not be read");
    if (!mdb_read_columns(def) || def->num_cols == 0 || def->num_cols > MDB_MAX_COLS)
        fail(std::string("the columns of table \"") + e->object_name + "\" could not be read");
    mdb_read_indices(def);
    if (def->num_idxs > 0 && (!def->indices || def->indices->len < def->num_idxs))
        fail(std::string("the indexes of table \"") + e->object_name + "\" could not be read");
    Table t{e, def, 0, {}};
    // The last autonumber handed out sits after the row count on the definition page;
    // the library does not expose it.
    if (mdb_read_pg(mdb, e->table_pg) == mdb->fmt->pg_size)
        t.lastAutonumber = static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset + 4));
    for (unsigned i = 0; i < def->num_cols; ++i) {
        MdbColumn* col = column(def, i);
        if (col->col_type == MDB_OLE) {
            // The library reads a long binary value through its column's bound buffer.
            t.oleBuffers.emplace_back(4u << 20);
            mdb_bind_column(def, static_cast<int>(i) + 1, t.oleBuffers.back().data(), nullptr);
        }
    }
    return t;
}

struct Relation {
    std::string child, parent;
    std::uint32_t flags = 0;
    std::map<long, std::pair<std::string, std::string>> columns;  // by position
};

// The relationships as the file keeps them: one row per column pair.
std::map<std::string, Relation> readRelations(MdbHandle* mdb) {
    std::map<std::string, Relation> relations;
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && std::string(e->object_name) == "MSysRelationships") entry = e;
    }
    if (!entry) return relations;
    Table t = openTable(mdb, entry);
    std::map<std::string, unsigned> at;
    for (unsigned i = 0; i < t.def->num_cols; ++i) at[column(t.def, i)->name] = i;
    for (const char* name : {"szRelationship", "szObject", "szColumn", "szReferencedObject", "szReferencedColumn", "grbit", "icolumn"})
        if (!at.count(name)) fail("the relationships of the file could not be read");
    mdb_rewind_table(t.def);
    MdbField fields[MDB_MAX_COLS];
    while (mdb_fetch_row(t.def)) {
        if (!currentRow(mdb, t, fields)) fail("the relationships of the file could not be read");
        // Each value through the stream's own encoding, read straight back.
        std::vector<std::string> text(t.def->num_cols);
        std::vector<std::int64_t> number(t.def->num_cols);
        for (unsigned i = 0; i < t.def->num_cols; ++i) {
            Writer saved;
            std::swap(saved, out);
            emitValue(mdb, t, i, fields[i]);
            std::swap(saved, out);
            Reader r(saved.buffer());
            const auto kind = r.U8();
            if (kind == kText || kind == kCutText) text[i] = std::string(r.Bytes());
            else if (kind == kInt) number[i] = r.I64();
        }
        Relation& rel = relations[text[at["szRelationship"]]];
        rel.child = text[at["szObject"]];
        rel.parent = text[at["szReferencedObject"]];
        rel.flags = static_cast<std::uint32_t>(number[at["grbit"]]);
        rel.columns[static_cast<long>(number[at["icolumn"]])] = {text[at["szColumn"]], text[at["szReferencedColumn"]]};
    }
    mdb_free_tabledef(t.def);
    return relations;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: projekat-mdb-reader FILE [CHARSET [MAX_TEXT]]\n");
        return 64;
    }
    if (argc == 4) {
        const std::string_view limit = argv[3];
        const auto r = std::from_chars(limit.data(), limit.data() + limit.size(), maxText);
        if (r.ec != std::errc() || r.ptr != limit.data() + limit.size() || maxText == 0) {
            std::fprintf(stderr, "projekat-mdb-reader: MAX_TEXT must be a positive number of bytes\n");
            return 64;
        }
    }
    // The library's text comes out in the charset MDBICONV names: always UTF-8 here.
    ::unsetenv("MDBICONV");
    std::string charset;
    if (argc >= 3 && argv[2][0] != '\0') {
        charset = argv[2];
        iconv_t probe = iconv_open("UTF-8", charset.c_str());
        if (probe == reinterpret_cast<iconv_t>(-1)) fail("the code page \"" + charset + "\" is not known");
        iconv_close(probe);
        ::setenv("MDB_JET3_CHARSET", charset.c_str(), 1);
    } else {
        ::unsetenv("MDB_JET3_CHARSET");
    }

    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) fail("the file could not be opened as a Jet or ACE database");
    if (charset.empty()) charset = "CP" + std::to_string(mdb->f->code_page);
    out.Begin(kFile);
    out.U32(mdb->f->jet_version);
    out.U32(mdb->f->code_page);
    out.Bytes(charset);
    out.End();

    if (!mdb_read_catalog(mdb, MDB_ANY)) fail("the list of tables could not be read");
    std::vector<Table> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_LINKED_TABLE)
            note(std::string("linked table \"") + e->object_name + "\" (its rows are in another file): not brought over");
        if (e->object_type == MDB_TABLE && userTable(e)) tables.push_back(openTable(mdb, e));
    }
    std::map<std::string, Relation> relations = readRelations(mdb);

    for (const Table& t : tables) {
        out.Begin(kTable);
        out.Bytes(t.def->name);
        out.U32(t.def->num_rows);
        out.I64(t.lastAutonumber);
        out.U32(t.def->num_cols);
        for (unsigned i = 0; i < t.def->num_cols; ++i) {
            MdbColumn* col = column(t.def, i);
            out.Bytes(col->name);
            out.U8(static_cast<std::uint8_t>(col->col_type));
            out.U32(static_cast<std::uint32_t>(col->col_size));
            out.U8(col->is_long_auto ? 1 : 0);
            out.U8(static_cast<std::uint8_t>(col->col_prec));
            out.U8(static_cast<std::uint8_t>(col->col_scale));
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
            if (!currentRow(mdb, t, fields)) fail(std::string("a row of table \"") + t.def->name + "\" could not be read");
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
