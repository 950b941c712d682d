#pragma once
// Failures of the data layer. Every failure is an exception carrying the text the
// user is shown; the layer itself never opens a dialog or writes a log.

#include <QString>
#include <stdexcept>
#include <string>

namespace db {

// What went wrong, whichever engine reported it; the engine maps its own codes here
// so that nothing above it needs to know them.
enum class ErrorKind {
    Other,
    Unique,             // a unique or primary key constraint
    ForeignKey,         // a reference to a missing record, or a record still referred to
    NotNull,            // a required value missing
    Check,              // a check constraint
    Busy,               // another program holds a lock; the wait for it ran out
    ReadOnly,           // the database (or its folder) cannot be written
    DiskFull,
    KeyRangeExhausted,  // no more engine-assigned keys
    ConnectionLost,     // the file went away, or the server closed the connection
    NotADatabase,
    Damaged,
    CannotOpen,
    Io,
    AccessDenied,
    NoSuchTable,
    NotConnected,
    StoredReplyLost,    // a store committed on the server and its answer was lost on the way
    OutcomeUnknown,     // a store's answer was lost and whether it committed cannot be told
};

class Error : public std::runtime_error {
public:
    // code: the engine's own result code when the engine reported the failure, else 0.
    explicit Error(const QString& message, int code = 0)
        : std::runtime_error(printable(message)), code_(code) {}
    Error(const QString& message, ErrorKind kind, int code = 0)
        : std::runtime_error(printable(message)), code_(code), kind_(kind) {}
    int code() const noexcept { return code_; }
    ErrorKind kind() const noexcept { return kind_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    // what() ends at the first NUL, so a NUL in a typed text quoted by the message
    // would cut it short there; it shows as a replacement character instead.
    static std::string printable(QString message) {
        message.replace(QChar(0), QChar(0xFFFD));
        return message.toStdString();
    }
    int code_;
    ErrorKind kind_ = ErrorKind::Other;
};

// The record was changed or deleted by another program since this one read it.
class ConflictError : public Error {
public:
    using Error::Error;
};

// The connection went while a store's answer was on its way (kind StoredReplyLost or
// OutcomeUnknown). marker finds the rows a committed store wrote (Dialect::WrittenBy);
// empty when the store cannot be told apart from others.
class StoreLost : public Error {
public:
    StoreLost(const QString& message, ErrorKind kind, std::string marker = std::string())
        : Error(message, kind), marker_(std::move(marker)) {}
    const std::string& Marker() const { return marker_; }

private:
    std::string marker_;
};

// A text that its field cannot take (a date that is no date, a number with letters).
class ConversionError : public Error {
public:
    using Error::Error;
};

// The common failure of an operation on a closed dataset.
inline constexpr const char* kClosedDatasetMessage = "Cannot perform this operation on a closed dataset";
// The failure of a change to a field while its dataset is browsing.
inline constexpr const char* kNotEditingMessage = "Dataset not in edit or insert mode";

}  // namespace db
