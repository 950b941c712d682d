#pragma once
// A statement's text being written in an engine's dialect, numbering its parameters
// as they are written. Internal to the data layer.

#include "database/engine/Engine.h"

#include <QByteArray>

#include <string>

namespace db {

class SqlText {
public:
    explicit SqlText(const engine::Dialect& dialect) : dialect_(dialect) {}
    SqlText& operator<<(const QByteArray& text) {
        text_ += text;
        return *this;
    }
    SqlText& operator<<(const char* text) {
        text_ += text;
        return *this;
    }
    // The next parameter's placeholder.
    QByteArray Param() { return dialect_.Placeholder(++params_); }
    // The column equal to the next parameter, NULL equal to NULL.
    QByteArray Equals(const QByteArray& quotedColumn) { return dialect_.NullSafeEquals(quotedColumn, ++params_); }
    const engine::Dialect& Dialect() const { return dialect_; }
    std::string Text() const { return text_.toStdString(); }

private:
    const engine::Dialect& dialect_;
    QByteArray text_;
    int params_ = 0;
};

}  // namespace db
