// projekat-db upgrade: the desk's additions to a database that lacks them, asking
// nothing; on a server by its owner, who alone may alter the tables.
#include "database/DeskSchema.h"
#include "database/engine/Error.h"
#include "database/engine/FileKind.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/ServerSettings.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "tools/Command.h"
#include "tools/DeskRights.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace tools {

namespace {

// A connection string has a key=value pair or a URI; anything else names a file.
bool isConninfo(const QString& target) {
    // Either test is enough: "host=db1 dbname=biblioteka" passes by its '=', while a URI without
    // parameters has none and needs the prefix test.
    return target.contains(QLatin1Char('=')) || target.startsWith(QLatin1String("postgres://")) ||
           target.startsWith(QLatin1String("postgresql://"));
}

// Returns 2 for wrong arguments and 0 when the work is done; a failure leaves as an exception,
// which main turns into a message and exit code 1.
int runUpgrade(const QStringList& args) {
    QStringList rest = args;
    QString desk;
    // TakeDeskRole works on a copy of the arguments and must run before the count, since only the
    // target may remain once the role is taken out.
    if (!TakeDeskRole(rest, desk) || rest.size() != 1) {
        Complain(QStringLiteral("upotreba: projekat-db upgrade [--desk ROLE] CONNINFO|FILE"));
        return 2;
    }
    const QString& target = rest.at(0);
    if (!desk.isEmpty() && !isConninfo(target)) {
        Complain(QStringLiteral("--desk navodi grupnu ulogu pultova na serveru; datoteka nema uloge."));
        return 2;
    }
    std::unique_ptr<db::engine::Session> session;
    if (isConninfo(target)) {
        db::CheckConnectionString(target, QStringLiteral("komandna linija"));
        session = pg::Connect(target, 5000);
    } else {
        // The kind is settled before the file is opened as SQLite. Access files get their own
        // message because they have a way forward, through import; the other kinds get the general
        // one.
        const db::FileKind kind = db::ClassifyFile(target);
        if (kind == db::FileKind::Jet || kind == db::FileKind::Ace)
            throw db::Error(QStringLiteral("%1 je Access datoteka: prvo je prebacite (projekat-db import), pa dopunite novu datoteku.")
                                .arg(target));
        if (kind != db::FileKind::SQLite) throw db::Error(db::FileMessage(kind, target));
        session = sqlite::Connect(QFileInfo(target).absoluteFilePath(), 5000);
    }
    db::engine::Session& s = *session;
    // The desks' rights go in the upgrade's transaction, so that no desk finds a table it
    // may not read; given again on a database upgraded before, where they may be missing.
    const auto grant = [&] {
        // The cast gives null when the session is not on PostgreSQL, and then nothing is granted.
        if (auto* server = dynamic_cast<pg::Database*>(&s.Own())) GrantDeskRights(server->Server(), desk);
    };
    // Empty without a role, so both closing messages can append it unconditionally.
    const QByteArray granted = desk.isEmpty() ? QByteArray()
                                              : QStringLiteral("; uloga %1 je dobila prava pulta").arg(desk).toLocal8Bit();
    // A database that already has everything returns here, before the backup, so running the
    // command again makes no further copy of the file. Only the rights may still be given, in a
    // transaction of their own.
    if (db::desk::Upgraded(s)) {
        if (!desk.isEmpty()) {
            db::engine::Transaction tx(s);
            grant();
            tx.Commit();
        }
        std::printf("%s već ima tabele i kolone pulta: ništa nije %s%s.\n",
                    s.Location().toLocal8Bit().constData(), desk.isEmpty() ? "promenjeno" : "dodato", granted.constData());
        return 0;
    }
    db::desk::Check(s);
    QElapsedTimer timer;
    timer.start();
    // The copy must come before Upgrade to hold the state before the change. The timer is already
    // running, so the reported time includes the copying.
    if (db::desk::OnFile(s)) {
        const QString copy = db::desk::BackUp(s);
        std::printf("Kopija datoteke pre dopune: %s\n", copy.toLocal8Bit().constData());
    }
    QStringList added;
    if (desk.isEmpty()) {
        added = db::desk::Upgrade(s);
    } else {
        db::engine::Transaction tx(s);
        // The false goes with the transaction opened here, which has to cover both the new tables
        // and the grants. If either step throws, Commit is not reached.
        added = db::desk::Upgrade(s, false);
        grant();
        tx.Commit();
    }
    // Dividing by 1000.0 keeps the fraction: 2500 ms prints as 2.5 s. The byte arrays made in the
    // arguments live until the call ends, so their pointers stay valid for printf.
    std::printf("Dopunjeno %s za %.1f s: %s%s.\n", s.Location().toLocal8Bit().constData(), timer.elapsed() / 1000.0,
                added.isEmpty() ? "više ništa nije nedostajalo" : added.join(QLatin1String(", ")).toLocal8Bit().constData(),
                granted.constData());
    return 0;
}

const Command kCommands[] = {
    {"upgrade", "[--desk ROLE] CONNINFO|FILE",
     "dodaje ono što treba prozoru pulta (karte članova, rokove, produženja, pravila, neradne dane)\n"
     "  bazi na serveru (pokreće je njen vlasnik) ili datoteci pulta, u jednoj transakciji; datoteka se\n"
     "  prvo kopira pored sebe kao NAME.pre-pult.mdb (nikad preko postojeće kopije).\n"
     "  --desk: grupna uloga pultova na serveru dobija prava pulta na ono što postoji, kao što ih daje init",
     runUpgrade},
};

}  // namespace

// The span only points at kCommands, which has static storage and so outlives every caller.
std::span<const Command> UpgradeCommands() { return kCommands; }

}  // namespace tools
