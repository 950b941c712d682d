#pragma once
// The desk's statements: written once with "?" for each parameter, run in the engine's
// own dialect, every value bound. Internal to desk/.

#include "database/engine/Engine.h"

#include <QDate>
#include <QString>

#include <optional>
#include <string>

namespace desk::sql {

// The text with each "?" made the dialect's placeholder (kept per text and dialect).
const std::string& Text(db::engine::Session& s, const char* text);

// A kept statement of the text, its parameters bound in order from 1.
class Query {
public:
    Query(db::engine::Session& s, const char* text) : kept_(s, Text(s, text)) {}
    Query& Int(qint64 v);
    Query& Str(const QString& v);  // an empty text binds NULL
    Query& Date(const QDate& v);   // an invalid date binds NULL
    Query& Null();
    bool Next() { return kept_->Step(); }
    std::int64_t Run() { return kept_->Run(); }
    qint64 IntAt(int c) const;
    QString StrAt(int c) const;
    // A text column's bytes as they are (UTF-8), for keeping many rows cheaply.
    std::string BytesAt(int c) const;
    QDate DateAt(int c) const;  // the first ten characters of an ISO text
    bool NullAt(int c) const { return kept_->Column(c).type == db::ValueType::Null; }

private:
    db::engine::Kept kept_;
    int next_ = 0;
    std::string texts_[16];
};

}  // namespace desk::sql
