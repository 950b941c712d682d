#pragma once
// What other desks commit to the database, shown while this one is idle. The watch
// belongs to the connection and serves the datasets open on it (each a Follower).
//
// On the server the tables' triggers notify with the table and the keys of the rows
// changed; the watch listens on the connection and takes the news when its socket turns
// readable while no statement runs, or, for news that came in with a statement's answer
// (the socket then says nothing more), on the event loop's next turn. An idle desk asks
// the server nothing. On the file a timer looks at the file's data version, which
// another connection's commit moves; it says only that something changed.
//
// Each follower of a table changed then brings what it shows up to date by reading
// those rows by key (on the file, the rows it shows), on the GUI thread, between the
// user's actions. Nothing runs while a statement is under way (a wait's window runs the
// event loop), nor inside a check: the news then waits for the next turn. A failure of
// a check (the connection lost) leaves the rows as they were; a new connection, which
// may have missed news, has every follower look again at all it shows.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace db {

class Connection;

namespace engine {
class Session;
}

class ChangeWatch : public QObject {
public:
    class Follower {
    public:
        // The table it shows, as the engine names it.
        virtual const QString& WatchedTable() const = 0;
        // Rows of these keys changed elsewhere (the texts of their key's columns, joined
        // by a tab); nullptr: any row it shows may have.
        virtual void OthersChanged(const std::vector<std::string>* keys) = 0;
        // Whether it holds back another desk's change for an edit (see Settle).
        virtual bool Holding() const = 0;
        // Shows what it held back once the edit is over; nothing otherwise.
        virtual void Settle() = 0;

    protected:
        ~Follower() = default;
    };

    // How often the file's data version is looked at while a dataset is open.
    static constexpr int kFileIntervalMs = 500;
    // How soon a check put off by a statement under way is tried again.
    static constexpr int kBusyRetryMs = 100;
    // How often a change held back for an edit is looked at again (nothing is asked of
    // the database for it).
    static constexpr int kHeldIntervalMs = 250;

    explicit ChangeWatch(Connection& connection);
    ~ChangeWatch() override;

    void Add(Follower* follower);
    void Remove(Follower* follower);

    // Takes what was heard and has the followers follow it, now (changes held back for
    // an edit that has ended shown first): what the socket and the timers call, and a
    // test's way to run a check without waiting for either.
    void CheckNow();

private:
    // Watches the connection's session, again when it is a new one.
    bool arm();
    // A check on the event loop's turn after so long.
    void later(int afterMs);

    Connection& connection_;
    engine::Session* session_ = nullptr;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
    QTimer held_;
    void settle();
    std::vector<Follower*> followers_;
    bool checking_ = false;
    bool posted_ = false;
    bool everything_ = false;  // a new session: everything shown is looked at again
};

}  // namespace db
