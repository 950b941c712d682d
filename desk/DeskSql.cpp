#include "desk/DeskSql.h"

#include <QByteArray>

#include <map>
#include <mutex>
#include <stdexcept>

namespace desk::sql {

const std::string& Text(db::engine::Session& s, const char* text) {
    const db::engine::Dialect& dialect = s.SqlDialect();
    const QByteArray first = dialect.Placeholder(1);
    static std::mutex lock;
    static std::map<std::pair<QByteArray, std::string>, std::string> made;
    const std::lock_guard<std::mutex> guard(lock);
    auto key = std::make_pair(first, std::string(text));
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    std::string out;
    int n = 0;
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\'') quoted = !quoted;
        if (*p == '?' && !quoted) {
            out += dialect.Placeholder(++n).toStdString();
            continue;
        }
        out += *p;
    }
    return made.emplace(std::move(key), std::move(out)).first->second;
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

QDate Query::DateAt(int c) const { return QDate::fromString(StrAt(c).left(10), Qt::ISODate); }

}  // namespace desk::sql
