#pragma once
// Reminder letters to members with overdue items: one letter per member, built from the
// data at the moment it is made (an item returned since is never in it), numbered from
// the reminders sent before for its items (first, second, third, ...). A letter counts as
// sent, and is recorded in "Opomena" (a row per item), only once its print or PDF succeeded.

#include "desk/Overdue.h"

#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPagedPaintDevice;

namespace desk {

// The library as its letters and slips name it (from "Pravila"; empty where not set).
struct Library {
    QString name, address;
    static Library Read(db::engine::Session& session);
    // Stores them in the rules' row.
    void Write(db::engine::Session& session) const;
};

struct LetterItem {
    QString title, code;
    QDate due;
    int daysLate = 0;
    std::int64_t loan = 0, titleId = 0;
};

struct Letter {
    std::int64_t member = 0;
    QString memberName, card, address;
    QDate date;
    int number = 1;  // 1: the first reminder about these items
    std::vector<LetterItem> items;
};

// The letters for the members given (empty: every member with an item late at least
// filter.minDays days), from the data as it is now. Each letter holds every such item of
// its member. Members without a late item get none. Throws db::Error.
std::vector<Letter> MakeLetters(db::engine::Session& session, QDate today, const OverdueFilter& filter,
                                const std::vector<std::int64_t>& members = {});

// "prva", "druga", ... as the reminder's number is written.
QString ReminderOrdinal(int number);
// One letter as a document for PrintDocuments and WritePdf.
QString LetterHtml(const Library& library, const Letter& letter);
QStringList LetterDocuments(const Library& library, const std::vector<Letter>& letters);
// A4 with the margins a letter wants.
QPageLayout LetterPage();

// Records the letters as sent today, in one transaction.
void RecordLetters(db::engine::Session& session, const std::vector<Letter>& letters);

// The letters into one PDF (or, with perMember, one file per member in the folder path,
// named by card and name), then recorded; on any failure nothing is recorded and no file is
// left. Returns the files written.
QStringList SendLettersToPdf(db::engine::Session& session, const Library& library, const std::vector<Letter>& letters,
                             const QString& path, bool perMember, bool overwrite, int* pages = nullptr);
// The letters to a printer (or a preview's), then recorded when the print succeeded.
void SendLettersToPrinter(db::engine::Session& session, const Library& library, const std::vector<Letter>& letters,
                          QPagedPaintDevice& printer);

}  // namespace desk
