#pragma once
// A copy of the desk's database file that a disk failure cannot take, made while the
// desks keep working on the file.
//
// The copy is taken page by page through SQLite's online backup, so a desk's store waits
// at most for one step; a store in between makes the engine start over from a consistent
// state, and after a few such restarts the rest is copied in one step. The copy goes into
// a scratch file beside the destination, is checked (integrity_check) and made durable,
// and only then appears under the destination's name, which is never overwritten: a
// failure at any point leaves no destination and no scratch file behind.
//
// On a database server the copy is the server's own business (pg_dump); ServerMessage
// says so.

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

namespace desk {

class Backup {
public:
    // Pages copied so far and the file's pages; returning false cancels the copy.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

    Backup(QString source, QString destination);
    void SetProgress(Progress progress) { progress_ = std::move(progress); }
    // How long one step may wait for a store elsewhere to end before the copy gives up.
    void SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }
    // Pages per step (tests make it small to see a store land between steps).
    void SetStepPages(int pages) { stepPages_ = pages; }

    // Makes the copy; throws db::Error with the reason, nothing left behind.
    void Run();
    // How often the engine started over because the file changed during the copy.
    int Restarts() const { return restarts_; }

    // The text for a desk on a server, naming where it is.
    static QString ServerMessage(const QString& where);

    // When the last copy of the file at path was made (kept in Projekat.ini beside it),
    // invalid when none is known; Remember records today's (the program's clock).
    static QDate LastMade(const QString& databasePath);
    static void Remember(const QString& databasePath, const QString& destination);
    // Whether a desk should be told that its last copy is old (a week) or missing.
    static bool Overdue(const QDate& last, const QDate& today) { return !last.isValid() || last.daysTo(today) > 7; }

private:
    QString source_, destination_;
    Progress progress_;
    int busyTimeoutMs_ = 5000;
    int stepPages_ = 256;
    int restarts_ = 0;
};

}  // namespace desk
