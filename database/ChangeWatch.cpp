#include "database/ChangeWatch.h"

#include "database/Connection.h"
#include "database/engine/Engine.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <algorithm>
#include <exception>

namespace db {

ChangeWatch::ChangeWatch(Connection& connection) : connection_(connection) {
    timer_.setInterval(kFileIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { CheckNow(); });
    held_.setInterval(kHeldIntervalMs);
    connect(&held_, &QTimer::timeout, this, [this] { settle(); });
}

// A change held back while a table linked to the one that holds it had a pending record
// shows once that record is stored or dropped.
void ChangeWatch::settle() {
    if (checking_) return;
    const QScopedValueRollback<bool> checking(checking_, true);
    bool holding = false;
    const std::vector<Follower*> followers = followers_;
    for (Follower* f : followers) {
        if (std::find(followers_.begin(), followers_.end(), f) == followers_.end() || !f->Holding()) continue;
        try {
            f->Settle();
        } catch (const std::exception&) {
            // Shown as it was; the user's next action says what is wrong.
        }
        holding = holding || f->Holding();
    }
    if (!holding) held_.stop();
}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::Add(Follower* follower) {
    if (std::find(followers_.begin(), followers_.end(), follower) == followers_.end()) followers_.push_back(follower);
    try {
        arm();
    } catch (const std::exception&) {
        // Not watched now; the next check tries again.
    }
}

void ChangeWatch::Remove(Follower* follower) {
    followers_.erase(std::remove(followers_.begin(), followers_.end(), follower), followers_.end());
    if (followers_.empty()) {
        timer_.stop();
        held_.stop();
    }
}

bool ChangeWatch::arm() {
    // Without an event loop (a command-line tool) there is nobody to show news to.
    if (!connection_.Connected() || !QAbstractEventDispatcher::instance()) return false;
    engine::Session& s = connection_.Handle();
    if (&s != session_) {
        notifier_.reset();
        socket_ = -1;
        timer_.stop();
        QPointer<ChangeWatch> self(this);
        if (!s.WatchChanges([self] {
                if (self) self->later(0);
            })) {
            session_ = nullptr;
            return false;
        }
        // A session made again (the file replaced) may have missed what was committed.
        everything_ = session_ != nullptr;
        session_ = &s;
    }
    const int socket = s.ChangeSocket();
    if (socket != socket_) {
        notifier_.reset();
        socket_ = socket;
        if (socket >= 0) {
            timer_.stop();
            notifier_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
            connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { CheckNow(); });
        }
    }
    if (socket_ < 0 && !followers_.empty() && !timer_.isActive()) timer_.start();
    return true;
}

void ChangeWatch::later(int afterMs) {
    if (posted_) return;
    posted_ = true;
    QTimer::singleShot(afterMs, this, [this] {
        posted_ = false;
        CheckNow();
    });
}

void ChangeWatch::CheckNow() {
    if (checking_) return later(0);
    settle();
    const QScopedValueRollback<bool> checking(checking_, true);
    std::vector<engine::Session::Change> changes;
    bool everything = false;
    try {
        if (!arm()) return;
        if (session_->Running()) {
            // A wait's window runs the event loop while a statement is under way: its
            // news is taken once it has ended.
            if (notifier_) notifier_->setEnabled(false);
            return later(kBusyRetryMs);
        }
        changes = session_->TakeChanges(everything);
        // The socket closed (the server went away): not watched until a new connection.
        arm();
        if (notifier_) notifier_->setEnabled(true);
    } catch (const std::exception&) {
        return;
    }
    everything = everything || std::exchange(everything_, false);
    if (!everything && changes.empty()) return;
    const std::vector<Follower*> followers = followers_;
    const auto tell = [this](Follower* f, const std::vector<std::string>* keys) {
        if (std::find(followers_.begin(), followers_.end(), f) == followers_.end()) return;
        try {
            f->OthersChanged(keys);
        } catch (const std::exception&) {
            // What it shows stays as it was; the user's next action says what is wrong.
        }
    };
    const auto holdLater = qScopeGuard([this] {
        for (Follower* f : followers_)
            if (f->Holding() && !held_.isActive()) held_.start();
    });
    for (Follower* f : followers) {
        if (everything) {
            tell(f, nullptr);
            continue;
        }
        for (const engine::Session::Change& c : changes) {
            if (!c.table.isEmpty() && c.table.compare(f->WatchedTable(), Qt::CaseInsensitive) != 0) continue;
            tell(f, c.table.isEmpty() || c.keys.empty() ? nullptr : &c.keys);
        }
    }
}

}  // namespace db
