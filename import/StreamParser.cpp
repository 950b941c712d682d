/*
 * Turns the reader process's tagged frames into a schema, rows handed to a sink, and a report of
 * what was kept or lost. Frame passes a payload to the handler for the current stage: protocol
 * version, file details, schema, then rows. Schema frames gather tables, indexes and raw
 * relationships; schemaEnd matches these up and opens the sink, which rows, row and rowsEnd then
 * feed one table at a time. A table's number is its place in both schema_.tables and
 * report_.tables, so the two lists must grow together. After the last frame, Finish weighs the
 * losses and completes the sink.
 */
#include "import/StreamParser.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace imp {

using namespace stream;

// Both texts go in through one arg call, which fills the places in a single pass, so a file name
// containing "%2" stays as it is.
void Fail(const QString& source, const QString& why) {
    throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' nije prebačena: %2.").arg(source, why));
}

namespace {

// The lead byte gives the length, and each following byte adds six bits to cp: for E2 82 AC it
// goes 2, 0x82, 0x20AC.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xe0) == 0xc0) len = 2, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0) len = 3, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0) len = 4, cp = c & 0x07;
        else return false;
        // A character cut off by the end of the text is rejected before the loop below could read
        // past it.
        if (i + static_cast<size_t>(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Refuses longer forms than needed (C0 80 decodes to 0), values past the Unicode range,
        // and surrogates (ED A0 80 decodes to 0xD800).
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

// Needs at least one digit: "-12.50", ".5" and "5." pass, while "", "-", "." and "1e3" do not.
bool validDecimal(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digits = true;
        else if (s[i] == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// row checks each value's tag against this kind. A type not listed becomes Unsupported, but its
// column stays in the schema so that positions in index and row frames still match.
ColumnKind kindOf(int type) {
    switch (type) {
    case kByte:
    case kInteger:
    case kLong: return ColumnKind::Integer;
    case kBool: return ColumnKind::Boolean;
    case kFloat:
    case kDouble: return ColumnKind::Real;
    case kMoneyType:
    case kNumeric: return ColumnKind::Decimal;
    case kTextType:
    case kMemo:
    case kGuid: return ColumnKind::Text;
    case kDateTime: return ColumnKind::Date;
    case kOle:
    case kBinary: return ColumnKind::Blob;
    default: return ColumnKind::Unsupported;
    }
}

QString formatName(int version) {
    if (version == 0) return QStringLiteral("Jet 3");
    if (version == 1) return QStringLiteral("Jet 4");
    return QStringLiteral("ACE");
}

// The length is passed because a view need not end in a zero byte. Malformed sequences become the
// replacement character, which row relies on to repair texts.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Rows of a child naming no row of its parent, for a relationship the old file did not
// enforce: counted here, from the rows as they pass, whatever the destination.
class OrphanCount {
public:
    // Both position lists follow the order of r.columns, so child and parent keys line up part by
    // part even when the tables order their columns differently.
    OrphanCount(const Schema& schema, const Relation& r) {
        auto positions = [&](const QString& table, bool child, size_t& index) {
            std::vector<int> out;
            for (size_t t = 0; t < schema.tables.size(); ++t) {
                if (schema.tables[t].name != table) continue;
                index = t;
                for (const auto& pair : r.columns)
                    for (size_t c = 0; c < schema.tables[t].columns.size(); ++c)
                        if (schema.tables[t].columns[c].name == (child ? pair.first : pair.second)) out.push_back(static_cast<int>(c));
            }
            return out;
        };
        childColumns_ = positions(r.child, true, child_);
        parentColumns_ = positions(r.parent, false, parent_);
    }
    // Two separate tests, not an else: when a table refers to itself, one row gives both a parent
    // key and a child key.
    void Row(size_t table, const std::vector<Value>& values) {
        if (table == parent_) {
            std::string key;
            if (encode(values, parentColumns_, key)) parents_.insert(std::move(key));
        }
        if (table == child_) {
            std::string key;
            if (encode(values, childColumns_, key)) children_.push_back(std::move(key));
        }
    }
    size_t Child() const { return child_; }
    // Right only once both tables have been streamed. Counts rows, not distinct keys: children 1,
    // 7, 7 against parents 1, 2 give 2.
    std::int64_t Orphans() const {
        std::int64_t n = 0;
        for (const auto& key : children_) n += parents_.count(key) ? 0 : 1;
        return n;
    }

private:
    // False when a key value is NULL: such a row names nothing.
    static bool encode(const std::vector<Value>& values, const std::vector<int>& columns, std::string& key) {
        // Each part starts with a type letter, and texts and blobs carry their length, so
        // neighbours cannot run together: "ab", "c" gives t2:abt1:c, but "a", "bc" gives
        // t1:at2:bc.
        for (int c : columns) {
            const Value& v = values[static_cast<size_t>(c)];
            std::int64_t i = v.i;
            switch (v.type) {
            case Value::Null: return false;
            case Value::Real:
                // A whole number matches the integer, as the engine compares them.
                if (v.d == std::trunc(v.d) && std::fabs(v.d) < 9e18) {
                    // Below 9e18 the value fits in 64 bits. 5.0 gives the same key as the integer
                    // 5, while 5.5 keeps its own bytes in the other branch.
                    i = static_cast<std::int64_t>(v.d);
                } else {
                    key += 'r';
                    key.append(reinterpret_cast<const char*>(&v.d), sizeof v.d);
                    // Goes on to the next column, so a fraction skips the integer encoding below.
                    continue;
                }
                [[fallthrough]];
            case Value::Int:
                key += 'i';
                key.append(reinterpret_cast<const char*>(&i), sizeof i);
                break;
            case Value::Text:
            case Value::Blob:
                key += v.type == Value::Text ? 't' : 'b';
                key += std::to_string(v.bytes.size());
                key += ':';
                key.append(v.bytes);
                break;
            }
        }
        return true;
    }
    size_t child_ = SIZE_MAX, parent_ = SIZE_MAX;
    std::vector<int> childColumns_, parentColumns_;
    std::unordered_set<std::string> parents_;
    std::vector<std::string> children_;
};

namespace {

// The keys, indexes and foreign keys the new file gets, for the report; an autonumber's
// next number starts past the file's own last one.
void describeKeys(const Schema& schema, Report& report) {
    // Needs schema.relations already filled, since the foreign keys are read from there.
    for (size_t ti = 0; ti < schema.tables.size(); ++ti) {
        const Table& t = schema.tables[ti];
        TableReport& tr = report.tables[ti];
        auto columns = [&](const Index& ix) {
            QStringList names;
            for (const auto& k : ix.keys) names << t.columns[static_cast<size_t>(k.first)].name + (k.second ? QStringLiteral(" DESC") : QString());
            return names.join(QStringLiteral(", "));
        };
        for (const Index& ix : t.indexes) {
            if (ix.kind == kPrimaryKey) tr.made << QCoreApplication::translate("Import", "primarni ključ (%1)").arg(columns(ix));
            else tr.made << QCoreApplication::translate("Import", "%1indeks \"%2\" (%3)").arg(ix.kind == kUniqueIndex ? QCoreApplication::translate("Import", "jedinstveni ") : QString(), ix.name, columns(ix));
        }
        // A negative position means no such column. This is the starting value: a last number of
        // 41 gives 42, and row raises it when a larger number turns up.
        if (const int k = t.AutonumberKey(); k >= 0) {
            tr.autonumber = t.columns[static_cast<size_t>(k)].name;
            tr.nextNumber = t.lastAutonumber + 1;
        }
        // A relationship is listed under its child, the side that would hold the foreign key.
        for (const Relation& r : schema.relations) {
            if (r.child != t.name) continue;
            QStringList mine, theirs;
            for (const auto& [c, p] : r.columns) mine << c, theirs << p;
            if (r.enforced)
                tr.made << QCoreApplication::translate("Import", "strani ključ (%1) na %2 (%3)%4").arg(mine.join(QStringLiteral(", ")), r.parent, theirs.join(QStringLiteral(", ")),
                                                                             r.cascadeDelete ? QCoreApplication::translate("Import", ", brisanje se prenosi") : QString());
            else
                tr.made << QCoreApplication::translate("Import", "bez stranog ključa (%1) na %2 (%3): stara datoteka ga nije čuvala").arg(mine.join(QStringLiteral(", ")), r.parent,
                                                                                                              theirs.join(QStringLiteral(", ")));
        }
    }
}

}  // namespace

// The sink and the options are kept by reference and must outlive the parser.
StreamParser::StreamParser(const QString& source, const HeaderInfo& header, Sink& sink, const Options& options)
    : source_(source), sink_(sink), options_(options) {
    report_.source = source;
    report_.password = header.password;
}

// Defined here because the header only declares OrphanCount, and destroying a vector of them needs
// the whole class.
StreamParser::~StreamParser() = default;

void StreamParser::Frame(char tag, std::string_view payload) {
    Reader r(payload);
    // No other tag is interpreted before the version has matched, because another version could
    // give the tags other meanings.
    if (!gotProtocol_) {
        if (tag != kProtocol)
            Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka ne počinje navođenjem verzije svog "
                                                                "toka; ponovo instalirajte program"));
        protocol(r);
        return;
    }
    // Tested ahead of the stages, so the reader can give up at any point after the version and its
    // own message is the one reported.
    if (tag == kFailure) Fail(source_, text(r.Bytes()));
    // A loss may arrive among the schema frames or between rows. Before the file frame it falls
    // through and is refused as out of place.
    if (tag == kLoss && gotFile_) {
        loss(r);
        return;
    }
    if (!gotFile_) {
        if (tag != kFile) throw Malformed();
        file(r);
    } else if (!schemaDone_) {
        switch (tag) {
        case kNote: note(r); break;
        case kView: view(r); break;
        case kTable: table(r); break;
        case kIndex: index(r); break;
        case kRelation: relation(r); break;
        case kSchemaEnd: schemaEnd(); break;
        default: throw Malformed();
        }
        // Leftover bytes mean the two sides disagree on a frame's layout. The schema handlers
        // leave this check to this line.
        if (!r.AtEnd()) throw Malformed();
    } else {
        switch (tag) {
        case kRows: rows(r); break;
        case kRow: row(r); break;
        case kRowsEnd: rowsEnd(r); break;
        case kEnd: end(); break;
        default: throw Malformed();
        }
    }
}

void StreamParser::protocol(Reader& r) {
    const std::uint32_t version = r.U32();
    if (!r.AtEnd()) throw Malformed();
    if (version != kProtocolVersion)
        Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka piše verziju %1 svog toka, a ovaj program "
                                                            "čita verziju %2; ponovo instalirajte program")
                          .arg(version)
                          .arg(kProtocolVersion));
    gotProtocol_ = true;
}

void StreamParser::note(Reader& r) { report_.notes << text(r.Bytes()); }

// A table number must refer to a table already described, so its loss frame has to follow its
// table frame.
void StreamParser::loss(Reader& r) {
    const std::uint32_t ti = r.U32();
    const QString what = text(r.Bytes());
    if (ti == kWholeFile) report_.lost << what;
    else if (ti < report_.tables.size()) report_.tables[ti].lost << what;
    else throw Malformed();
    if (!r.AtEnd()) throw Malformed();
}

void StreamParser::file(Reader& r) {
    // The version must be known before any table frame, because table scales the Text sizes by it.
    schema_.version = static_cast<int>(r.U32());
    schema_.codePage = static_cast<int>(r.U32());
    schema_.charset = text(r.Bytes());
    report_.format = formatName(schema_.version);
    if (schema_.version == 0) report_.charset = schema_.charset;
    gotFile_ = true;
}

void StreamParser::view(Reader& r) {
    View v;
    v.name = text(r.Bytes());
    v.sql = text(r.Bytes());
    if (v.name.isEmpty() || v.sql.isEmpty()) throw Malformed();
    schema_.views.push_back(std::move(v));
}

// The table is built in a local and added to the schema and the report at the end, so a frame that
// fails to parse adds to neither list.
void StreamParser::table(Reader& r) {
    Table t;
    t.name = text(r.Bytes());
    t.rows = r.U32();
    t.lastAutonumber = r.I64();
    const std::uint32_t n = r.U32();
    if (n == 0 || n > 4096 || t.name.isEmpty()) throw Malformed();
    for (std::uint32_t i = 0; i < n; ++i) {
        Column c;
        c.name = text(r.Bytes());
        c.oldType = r.U8();
        // A Text column's size is in bytes: one a character in Jet 3's code
        // page, two in the UCS-2 of the later formats (compressed or not).
        // One that no Access writes (over 255 characters) is taken as none.
        const std::uint32_t chars = r.U32() / (schema_.version == 0 ? 1u : 2u);
        // A declared 100 gives 50 characters in the later formats and 100 in version 0. The field
        // is read whatever the type, to keep the frame in step.
        if (c.oldType == kTextType && chars <= 255) c.size = static_cast<int>(chars);
        c.autonumber = r.U8() != 0;
        c.precision = r.U8();
        c.scale = r.U8();
        c.kind = kindOf(c.oldType);
        if (c.name.isEmpty()) throw Malformed();
        if (c.kind == ColumnKind::Unsupported && c.oldType != kLeftOut)
            report_.notes << QCoreApplication::translate("Import", "kolona \"%1\" tabele \"%2\" (tip %3): njene vrednosti se ne prebacuju")
                                .arg(c.name, t.name)
                                .arg(c.oldType);
        t.columns.push_back(std::move(c));
    }
    // Names that differ only in case count as the same table.
    for (const auto& other : schema_.tables)
        if (other.name.compare(t.name, Qt::CaseInsensitive) == 0) throw Malformed();
    TableReport tr;
    tr.name = t.name;
    tr.fileRows = t.rows;
    report_.tables.push_back(tr);
    // Sums the row counts the file declares, as the total for progress; done_ counts the rows that
    // really come.
    total_ += t.rows;
    schema_.tables.push_back(std::move(t));
}

void StreamParser::index(Reader& r) {
    const std::uint32_t ti = r.U32();
    if (ti >= schema_.tables.size()) throw Malformed();
    Table& t = schema_.tables[ti];
    Index ix;
    ix.name = text(r.Bytes());
    const auto kind = r.U8();
    if (kind > kUniqueIndex) throw Malformed();
    ix.kind = static_cast<IndexKind>(kind);
    const std::uint32_t n = r.U32();
    if (n == 0 || n > 10) throw Malformed();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = r.U32();
        const bool desc = r.U8() != 0;
        if (c >= t.columns.size()) throw Malformed();
        ix.keys.emplace_back(static_cast<int>(c), desc);
    }
    bool unsupported = false;
    for (const auto& k : ix.keys)
        if (t.columns[static_cast<size_t>(k.first)].kind == ColumnKind::Unsupported) unsupported = true;
    // One unsupported column drops the whole index instead of shortening it: a unique index on A
    // and B cut down to A would refuse rows that differ in B alone.
    if (unsupported) {
        report_.notes << QCoreApplication::translate("Import", "indeks \"%1\" tabele \"%2\": na koloni koja se ne prebacuje")
                            .arg(ix.name, t.name);
        return;
    }
    if (ix.kind == kPrimaryKey)
        for (const auto& other : t.indexes)
            if (other.kind == kPrimaryKey) throw Malformed();
    t.indexes.push_back(std::move(ix));
}

// Stored unchecked, because the tables it names may be described later; schemaEnd does the
// matching.
void StreamParser::relation(Reader& r) {
    RawRelation rel;
    rel.name = text(r.Bytes());
    rel.child = text(r.Bytes());
    rel.parent = text(r.Bytes());
    rel.flags = r.U32();
    const std::uint32_t n = r.U32();
    if (n > 32) throw Malformed();
    for (std::uint32_t i = 0; i < n; ++i) {
        QString a = text(r.Bytes());
        QString b = text(r.Bytes());
        rel.columns.emplace_back(std::move(a), std::move(b));
    }
    raw_.push_back(std::move(rel));
}

void StreamParser::schemaEnd() {
    schemaDone_ = true;
    // The pointers returned go into schema_.tables, which holds because this function adds no
    // tables.
    auto find = [&](const QString& name) -> const Table* {
        for (const auto& t : schema_.tables)
            if (t.name == name) return &t;
        return nullptr;
    };
    auto hasColumn = [](const Table* t, const QString& name) {
        for (const auto& c : t->columns)
            if (c.name == name && c.kind != ColumnKind::Unsupported) return true;
        return false;
    };
    for (auto& rr : raw_) {
        const Table* child = find(rr.child);
        const Table* parent = find(rr.parent);
        // The file's own bookkeeping between its system tables.
        if (!child && !parent) continue;
        // Once ok is false, the && chain below stops before hasColumn could use a null table.
        bool ok = child && parent && !rr.columns.empty();
        for (const auto& [cc, pc] : rr.columns)
            ok = ok && hasColumn(child, cc) && hasColumn(parent, pc);
        if (!ok) {
            report_.notes << QCoreApplication::translate("Import", "veza \"%1\" između \"%2\" i \"%3\": njene tabele ili kolone se ne prebacuju")
                                .arg(rr.name, rr.child, rr.parent);
            continue;
        }
        Relation rel;
        rel.name = rr.name;
        rel.child = rr.child;
        rel.parent = rr.parent;
        rel.columns = rr.columns;
        // This bit is inverted: when set, the old file did not enforce the relationship. Flags of
        // 0x1100 mean enforced, with updates and deletes both cascading.
        rel.enforced = (rr.flags & 0x2) == 0;
        rel.cascadeUpdate = (rr.flags & 0x100) != 0;
        rel.cascadeDelete = (rr.flags & 0x1000) != 0;
        rel.cascadeNull = (rr.flags & 0x2000) != 0;
        schema_.relations.push_back(std::move(rel));
    }
    // The counters look up positions in the finished table list, and must exist before the first
    // row passes.
    for (const Relation& rel : schema_.relations)
        if (!rel.enforced) orphans_.emplace_back(schema_, rel);
    describeKeys(schema_, report_);
    sink_.Begin(schema_);
    if (options_.progress) options_.progress(0, total_, QString());
}

void StreamParser::rows(Reader& r) {
    // The previous table must have been closed by rowsEnd, which resets current_, and a table can
    // be streamed only once.
    if (current_ != SIZE_MAX) throw Malformed();
    const std::uint32_t ti = r.U32();
    if (ti >= schema_.tables.size() || streamed_.count(ti)) throw Malformed();
    current_ = ti;
    streamed_.insert(ti);
    currentRows_ = 0;
    const Table& t = schema_.tables[ti];
    // Sized once per table and reused by its rows. Resizing scratch_ while a row is being built
    // would break the views that values_ holds into its strings.
    values_.assign(t.columns.size(), Value());
    scratch_.assign(t.columns.size(), std::string());
    autoKey_ = t.AutonumberKey();
    sink_.BeginTable(ti);
    if (options_.progress) options_.progress(done_, total_, t.name);
}

void StreamParser::row(Reader& r) {
    if (current_ == SIZE_MAX) throw Malformed();
    const Table& t = schema_.tables[current_];
    TableReport& tr = report_.tables[current_];
    ++tr.read;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnKind ck = t.columns[i].kind;
        Value& v = values_[i];
        // Clears what the previous row left. A branch that breaks without setting a type therefore
        // leaves the value NULL.
        v = Value();
        const auto vk = r.U8();
        switch (vk) {
        case kNull:
            // A yes/no column in Jet has no NULL, so this tag means a broken stream.
            if (ck == ColumnKind::Boolean) throw Malformed();
            break;
        case kInt:
            if (ck != ColumnKind::Integer && ck != ColumnKind::Boolean) throw Malformed();
            v.type = Value::Int;
            v.i = r.I64();
            break;
        case kReal:
            if (ck != ColumnKind::Real) throw Malformed();
            v.d = r.F64();
            // NaN has no place in the engine; it would become NULL anyway.
            if (v.d == v.d) v.type = Value::Real;
            break;
        case kDate: {
            if (ck != ColumnKind::Date) throw Malformed();
            auto d = JetDateText(r.F64());
            // A date with no text form is counted and left NULL; the rest of the row still goes
            // through.
            if (!d) {
                ++tr.badDate;
                break;
            }
            // The view must be taken from scratch_, because d is gone when this case ends.
            scratch_[i] = std::move(*d);
            v.type = Value::Text;
            v.bytes = scratch_[i];
            break;
        }
        case kMoney:
        case kDecimal: {
            if (ck != ColumnKind::Decimal) throw Malformed();
            if (vk == kMoney) scratch_[i] = MoneyText(r.I64());
            else scratch_[i] = std::string(r.Bytes());
            if (!validDecimal(scratch_[i])) {
                ++tr.unsupported;
                break;
            }
            // Counted, not changed: the sink still gets all the digits. A double is sure to keep
            // 15 of them.
            if (SignificantDigits(scratch_[i]) > 15) ++tr.rounded;
            v.type = Value::Text;
            v.bytes = scratch_[i];
            break;
        }
        case kText:
        case kCutText:
        case kBadText: {
            if (ck != ColumnKind::Text) throw Malformed();
            // The count stands before the text and is present for kBadText alone, so it has to be
            // read first.
            const std::uint32_t bad = vk == kBadText ? r.U32() : 0;
            const std::string_view s = r.Bytes();
            if (vk == kCutText) ++tr.cutText;
            tr.unrepresentable += bad;
            // Valid text is passed on without a copy. Otherwise the trip through QString replaces
            // malformed bytes, and the view points at the repaired text.
            if (bad > 0 || !validUtf8(s)) {
                ++tr.badText;
                scratch_[i] = text(s).toStdString();
                v.bytes = scratch_[i];
            } else {
                v.bytes = s;
            }
            v.type = Value::Text;
            break;
        }
        case kBlob:
            if (ck != ColumnKind::Blob) throw Malformed();
            v.type = Value::Blob;
            v.bytes = r.Bytes();
            break;
        case kLost: {
            if (ck != ColumnKind::Text && ck != ColumnKind::Blob) throw Malformed();
            // The value counts as lost, but whatever part the frame carries is still written.
            // Repairing its text does not add to badText.
            ++tr.lostValues;
            const std::string_view s = r.Bytes();
            v.type = ck == ColumnKind::Text ? Value::Text : Value::Blob;
            if (ck == ColumnKind::Text && !validUtf8(s)) {
                scratch_[i] = text(s).toStdString();
                v.bytes = scratch_[i];
            } else {
                v.bytes = s;
            }
            break;
        }
        case kUnsupported:
            if (ck != ColumnKind::Unsupported) throw Malformed();
            ++tr.unsupported;
            break;
        default: throw Malformed();
        }
    }
    // Checked before the row is handed on, so a frame with bytes to spare reaches neither the
    // orphan counters nor the sink.
    if (!r.AtEnd()) throw Malformed();
    // With nextNumber at 42, a row numbered 50 moves it to 51 and a row numbered 7 changes
    // nothing.
    if (autoKey_ >= 0 && values_[static_cast<size_t>(autoKey_)].type == Value::Int)
        tr.nextNumber = std::max(tr.nextNumber, values_[static_cast<size_t>(autoKey_)].i + 1);
    for (auto& o : orphans_) o.Row(current_, values_);
    // The views are good for this call only, since the next row overwrites scratch_; a sink that
    // keeps values must copy them.
    sink_.Row(values_);
    ++tr.written;
    ++currentRows_;
    if (++done_ % 4096 == 0 && options_.progress) options_.progress(done_, total_, t.name);
}

void StreamParser::rowsEnd(Reader& r) {
    // The reader's count must match the rows received, so a missing row frame is noticed.
    if (current_ == SIZE_MAX || r.U32() != static_cast<std::uint32_t>(currentRows_) || !r.AtEnd()) throw Malformed();
    sink_.EndTable(current_);
    current_ = SIZE_MAX;
}

void StreamParser::end() {
    // An empty table still needs its rows and rowsEnd frames, because the tables streamed must
    // equal the schema's in number.
    if (current_ != SIZE_MAX || streamed_.size() != schema_.tables.size()) throw Malformed();
    ended_ = true;
}

Report StreamParser::Finish() {
    if (options_.progress) options_.progress(done_, total_, QString());
    if (report_.Losses() > 0) {
        // Thrown before sink_.Finish, so the sink is never completed. With three loss lines, the
        // message shows the first and gives 2 as the rest.
        if (!options_.acceptLosses) {
            const QStringList lines = report_.LossLines();
            QString why = lines.first();
            if (lines.size() > 1) why += QCoreApplication::translate("Import", " (i još gubitaka: %1)").arg(lines.size() - 1);
            throw LossError(QCoreApplication::translate("Import", "Datoteka '%1' ne može da se pročita cela: %2; ništa nije prebačeno.").arg(source_, why),
                            report_);
        }
        report_.lossesAccepted = true;
    }
    // Done last because a parent may be streamed after its child. Coming after the loss test,
    // orphans cannot cause a LossError; several relationships of one child add up.
    for (const auto& o : orphans_) report_.tables[o.Child()].orphans += o.Orphans();
    sink_.Finish(report_);
    return report_;
}

}  // namespace imp
