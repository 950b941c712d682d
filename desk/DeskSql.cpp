/*
 * Adapts SQL written with ? to the dialect's placeholders and moves values between Qt types and
 * the engine's. Text rewrites a statement once and caches it; Query binds parameters from left to
 * right, next_ counting those bound, and converts columns as they are read. Empty strings and
 * invalid dates are bound as NULL.
 */
#include "desk/DeskSql.h"

#include <QByteArray>

#include <unordered_map>
#include <mutex>
#include <stdexcept>

namespace desk::sql {

const std::string& Text(db::engine::Session& s, const char* text) {
    const db::engine::Dialect& dialect = s.SqlDialect();
    const bool numbered = dialect.Placeholder(1) != "?";
    // Looked up by where the text is, checked by what it says: most texts are literals
    // or kept strings, found again without copying them.
    struct Made {
        std::string original, made;
    };
    static std::mutex lock;
    // One cache per placeholder style, as the same text gives different SQL in each.
    static std::unordered_map<const void*, Made> made[2];
    const std::lock_guard<std::mutex> guard(lock);
    Made& m = made[numbered][text];
    if (m.original == text && !m.made.empty()) return m.made;
    m.original = text;
    m.made.clear();
    int n = 0;
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        // A doubled quote inside a literal toggles twice and so changes nothing. Where the first
        // placeholder is $1, a = ? and b = '?' becomes a = $1 and b = '?'.
        if (*p == '\'') quoted = !quoted;
        if (*p == '?' && !quoted) {
            m.made += dialect.Placeholder(++n).toStdString();
            continue;
        }
        m.made += *p;
    }
    return m.made;
}

Query& Query::Int(qint64 v) {
    db::ValueRef r;
    r.type = db::ValueType::Int;
    r.i = v;
    kept_->Bind(++next_, r);
    return *this;
}

Query& Query::Str(const QString& v) {
    if (v.isEmpty()) return Null();
    // Slots go by parameter position, not by count of texts: after two Int calls the text is kept
    // in texts_[2] and bound as parameter 3.
    if (next_ >= 16) throw std::logic_error("too many text parameters");
    texts_[next_] = v.toStdString();
    db::ValueRef r;
    r.type = db::ValueType::Text;
    r.s = texts_[next_];
    kept_->Bind(++next_, r);
    return *this;
}

Query& Query::Date(const QDate& v) {
    if (!v.isValid()) return Null();
    return Str(v.toString(Qt::ISODate));
}

Query& Query::Null() {
    kept_->Bind(++next_, db::ValueRef());
    return *this;
}

// NULL and text that is no number read as 0; a real loses its fraction, 2.9 giving 2.
qint64 Query::IntAt(int c) const {
    const db::ValueRef v = kept_->Column(c);
    if (v.type == db::ValueType::Int) return v.i;
    if (v.type == db::ValueType::Real) return static_cast<qint64>(v.d);
    if (v.type == db::ValueType::Text) return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size())).toLongLong();
    return 0;
}

QString Query::StrAt(int c) const {
    const db::ValueRef v = kept_->Column(c);
    if (v.type == db::ValueType::Text || v.type == db::ValueType::Blob)
        return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
    if (v.type == db::ValueType::Int) return QString::number(v.i);
    if (v.type == db::ValueType::Real) return QString::number(v.d);
    return QString();
}

std::string Query::BytesAt(int c) const {
    const db::ValueRef v = kept_->Column(c);
    if (v.type == db::ValueType::Text || v.type == db::ValueType::Blob) return std::string(v.s);
    return StrAt(c).toStdString();
}

// The first ten characters hold the date, so 2024-03-05 10:15:00 reads as 2024-03-05; NULL gives
// an invalid date.
QDate Query::DateAt(int c) const { return QDate::fromString(StrAt(c).left(10), Qt::ISODate); }

}  // namespace desk::sql
