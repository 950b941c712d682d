#pragma once
// What an import did, per table: rows read and written, values that could not come
// over as they were, and rows breaking a relationship the old file did not enforce.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace imp {

struct TableReport {
    QString name;
    std::int64_t fileRows = 0;  // as the table's definition in the file counts them
    std::int64_t read = 0, written = 0;
    std::int64_t cutText = 0;      // a memo longer than could be read, kept cut
    std::int64_t badDate = 0;      // a date outside 100..9999, left empty
    std::int64_t badText = 0;      // text not valid in the file's code page, with replacement marks
    std::int64_t rounded = 0;      // an amount of more than 15 digits, kept as the nearest number
    std::int64_t unsupported = 0;  // a value of a type that cannot come over, left empty
    std::int64_t orphans = 0;      // rows naming a missing row through an unenforced relationship
    std::int64_t unrepresentable = 0;  // characters the text could not hold, each kept as U+FFFD
    // Losses: what the file holds of this table but could not be read.
    std::int64_t lostValues = 0;  // memo or OLE values whose pages do not add up, kept as far as they went
    QStringList lost;             // anything else the reader found unreadable
    QStringList made;        // the keys, indexes and foreign keys of the new file
    QString autonumber;      // the column numbered by the engine, if any
    std::int64_t nextNumber = 0;  // the number the next new row gets there
    std::int64_t MissingRows() const { return fileRows > read ? fileRows - read : 0; }
    std::int64_t Losses() const { return MissingRows() + lostValues + lost.size(); }
    std::int64_t Changed() const { return cutText + badDate + badText + rounded + unsupported; }
};

struct Report {
    QString source, target;
    QString format;   // "Jet 3", "Jet 4", "ACE"
    QString charset;  // the code page the text was read in (Jet 3)
    std::vector<TableReport> tables;
    QStringList notes;  // objects or columns not brought over, relationships not kept
    QStringList views;  // saved queries brought over as views
    QStringList lost;   // what of the file could not be read, outside any table read
    bool lossesAccepted = false;  // the import went on in spite of them
    QString keptAs;  // after a conversion in place: where the original is now
    bool password = false;  // the file had a database password (read without it: it encrypts nothing)

    TableReport* Find(const QString& table);
    const TableReport* Find(const QString& table) const;
    std::int64_t Rows() const;
    std::int64_t Changed() const;
    std::int64_t Orphans() const;
    std::int64_t Losses() const;
    // Each loss as a line, the file's own first, then table by table.
    QStringList LossLines() const;
    // The whole report, as printed by the tool and kept beside the new file.
    QString Text() const;
};

}  // namespace imp
