// The session with a database server: the file engine's messages for the same
// failures, bound values kept whole, a lost connection said once and taken up again.
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/postgres/PostgresClient.h"
#include "tests/ServerSupport.h"

#include <QScopeGuard>
#include <QtTest>

#include <libpq-fe.h>


#include <array>
#include <optional>

using testing::ServerDatabase;

// Runs pg::Client, pg::Database and pg::CopyIn against a live PostgreSQL server and compares the
// answers, error texts and error kinds with fixed expectations. Most tests fill a ServerDatabase,
// open a session on its ConnInfo() and act; others aim at a directory without a socket, a listener
// that stays silent or a relay that can be stalled. A slot ending in _data supplies the rows for
// the slot it is named after, which is why ErrorKind is made a metatype here. The wait observer
// and the environment variables belong to the whole process, so a test that sets one has to take
// it back for the tests after it.
Q_DECLARE_METATYPE(db::ErrorKind)

class TestServerSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failuresReadAsOnTheFile_data();
    void failuresReadAsOnTheFile();
    void valuesTravelWhole();
    void nulIsRefusedBeforeItCutsAValue();
    void storedIdsMoveTheCounterPast();
    void rowHeldByAnotherDeskIsBusy();
    void lostConnectionIsSaidOnceThenTakenUp();
    void failedRunsLeaveNoStatementBehind();
    void unreachableServerNamesHostAndReason();
    void silentServersConnectEndsOrIsGivenUp_data();
    void silentServersConnectEndsOrIsGivenUp();
    void reconnectToASilentLinkIsGivenUp();
    void passwordFileOthersMayReadIsSaid();
    void networkDefaultsWhereNothingSetsThem_data();
    void networkDefaultsWhereNothingSetsThem();
    void conflictingTransactionRunsOnceMore();
    void copyInStoresWholeRowsOrNone();
    void schemaReadAsDeclared_data();
    void schemaReadAsDeclared();
};

// A skip in initTestCase skips every test of the class, so the ones that need no ServerDatabase,
// such as the silent connect, do not run either when no test server is named.
void TestServerSession::initTestCase() {
    if (testing::TestServer().isEmpty())
        QSKIP("no test server (PROJEKAT_TEST_SERVER)");
}

void TestServerSession::failuresReadAsOnTheFile_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::addColumn<db::ErrorKind>("kind");
    // ID 2 is free and only the code A-1 is taken by the seeded row, so the message has to name
    // Sifra_Naslova and not the primary key.
    QTest::newRow("unique") << "INSERT INTO Naslov VALUES (2, 'x', 'y', 'A-1')" << "UNIQUE constraint failed: Naslov.Sifra_Naslova"
                            << db::ErrorKind::Unique;
    QTest::newRow("primary key") << "INSERT INTO Clan VALUES (1, 'x', 'y', 'z')" << "UNIQUE constraint failed: Clan.ID"
                                 << db::ErrorKind::Unique;
    // The pair (1, 1) is already seeded. The message lists both key columns, each with its table's
    // name, in the order of the key.
    QTest::newRow("two-column key") << "INSERT INTO Stavke_Reversa VALUES (1, 1, NULL)"
                                    << "UNIQUE constraint failed: Stavke_Reversa.ID_Reversa, Stavke_Reversa.ID_Naslova"
                                    << db::ErrorKind::Unique;
    // The pair (1, 99) is new, so the key lets it through and what refuses the row is the title 99
    // that does not exist.
    QTest::newRow("foreign key") << "INSERT INTO Stavke_Reversa VALUES (1, 99, NULL)" << "FOREIGN KEY constraint failed"
                                 << db::ErrorKind::ForeignKey;
    QTest::newRow("restricted delete") << "DELETE FROM Clan WHERE ID = 1" << "FOREIGN KEY constraint failed"
                                       << db::ErrorKind::ForeignKey;
    // ID_Naslova is left out of the column list and so arrives as NULL. The expected message names
    // that column although the statement does not mention it.
    QTest::newRow("not null") << "INSERT INTO Stavke_Reversa (ID_Reversa) VALUES (1)"
                              << "NOT NULL constraint failed: Stavke_Reversa.ID_Naslova" << db::ErrorKind::NotNull;
}

void TestServerSession::failuresReadAsOnTheFile() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QFETCH(db::ErrorKind, kind);
    // The rows go in parents first: a member and a title, then the loan, then its item. Each row
    // of the test data breaks exactly one rule against this content.
    ServerDatabase server("INSERT INTO Clan VALUES (1,'a','b','c'); INSERT INTO Naslov VALUES (1,'n','a','A-1');"
                          "INSERT INTO Revers VALUES (1,1,'2024-01-02'); INSERT INTO Stavke_Reversa VALUES (1,1,NULL)");
    pg::Client s(server.ConnInfo().toStdString(), 1000);
    try {
        // PostgreSQL folds unquoted names to lower case, and these tables have mixed-case names,
        // so the plain SQL of the data rows must have its names quoted before it is sent.
        s.Exec(testing::QuoteSchemaNames(sql).toUtf8().constData());
        QFAIL("the server took it");
    } catch (const pg::ServerError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.kind(), kind);
        // A broken constraint would fail the same way on a second run, so it must not be marked as
        // worth repeating.
        QVERIFY(!e.Retryable());
    }
    // The session goes on after a refused statement.
    QCOMPARE(s.Exec("SELECT count(*) FROM \"Clan\"").Text(0, 0), QStringLiteral("1"));
}

void TestServerSession::valuesTravelWhole() {
    ServerDatabase server;
    pg::Client s(server.ConnInfo().toStdString(), 1000);
    // Quotes, SQL, backslashes and every script, bound and read back as they were; a
    // date at either end of the range comes back as the same ISO text.
    const QStringList texts{QStringLiteral("O'Brien \"Bob\""), QStringLiteral("'); DROP TABLE \"Clan\"; --"),
                            QStringLiteral("C:\\\\new\\t$1 %s"), QStringLiteral("Đorđe Čađević, Ђорђе, Γιώργος, 李小龙, 🙂"),
                            QString()};
    // The ID modulo 4 picks the date: ID 1 gets 9999-12-31, ID 2 gets 2000-02-29, ID 3 gets
    // 1899-12-30, ID 4 wraps to 0001-01-01 and ID 5 gets 9999-12-31 again.
    const std::array<const char*, 4> dates{"0001-01-01", "9999-12-31", "2000-02-29", "1899-12-30"};
    int id = 0;
    for (const QString& t : texts) {
        const std::string utf8 = t.toStdString();
        const std::string idText = std::to_string(++id);
        // The null QString turns into an empty std::string in utf8, so the choice of Null() has to
        // be made on the QString itself; otherwise NULL would be stored as an empty text.
        const std::array<pg::Param, 3> params{pg::Param::Text(idText), t.isNull() ? pg::Param::Null() : pg::Param::Text(utf8),
                                              pg::Param::Text(dates[static_cast<size_t>(id) % dates.size()])};
        // A statement must get exactly as many values as it has placeholders: this one takes the
        // ID and the text, the next one the ID and the date out of the same three.
        s.ExecPrepared("INSERT INTO \"Clan\" (\"ID\", \"Ime\") VALUES ($1, $2)", std::span(params).first(2));
        s.ExecPrepared("INSERT INTO \"Revers\" (\"ID\", \"Datum\") VALUES ($1, $2)", std::array{params[0], params[2]});
    }
    const pg::Result names = s.Exec("SELECT \"Ime\" FROM \"Clan\" ORDER BY \"ID\"");
    QCOMPARE(names.Rows(), texts.size());
    for (int r = 0; r < names.Rows(); ++r) {
        // A null QString compares equal to an empty one, so the text comparison below cannot tell
        // NULL from ''. This check does.
        QCOMPARE(names.IsNull(r, 0), texts[r].isNull());
        QCOMPARE(names.Text(r, 0), texts[r]);
    }
    const pg::Result got = s.Exec("SELECT \"ID\", \"Datum\" FROM \"Revers\" ORDER BY \"ID\"");
    // Row r holds ID r + 1, so the date is looked up by r + 1 as it was when stored: row 3 is ID 4
    // and expects dates[0], 0001-01-01.
    for (int r = 0; r < got.Rows(); ++r)
        QCOMPARE(got.Text(r, 1), QString::fromLatin1(dates[static_cast<size_t>(r + 1) % dates.size()]));
    // The binary form of the same rows: integers in network order.
    const pg::Result binary = s.ExecPrepared("SELECT \"ID\" FROM \"Revers\" WHERE \"ID\" = $1", std::array{pg::Param::Text("3")}, true);
    QCOMPARE(binary.Rows(), 1);
    QCOMPARE(binary.Type(0), pg::oid::kInt4);
    // An int4 is four bytes, the most significant first, so 3 arrives as 00 00 00 03. The length
    // is given because a view made from the literal alone would stop at its first byte, a NUL.
    QCOMPARE(binary.Bytes(0, 0), std::string_view("\0\0\0\3", 4));
}

void TestServerSession::nulIsRefusedBeforeItCutsAValue() {
    ServerDatabase server;
    pg::Client s(server.ConnInfo().toStdString(), 1000);
    // The explicit length keeps all five bytes. libpq takes a text parameter as a NUL-terminated
    // string, so without a check before sending the server would store just "ab".
    const std::string withNul("ab\0cd", 5);
    try {
        s.Exec("INSERT INTO \"Clan\" (\"Ime\") VALUES ($1)", std::array{pg::Param::Text(withNul)});
        QFAIL("a text with a NUL was sent");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains(QLatin1String("znak NUL")), qPrintable(e.message()));
    }
    // The refusal comes before anything is stored: neither the whole text nor its cut beginning
    // may be in the table.
    QCOMPARE(server.Count("Clan"), 0);
}

void TestServerSession::storedIdsMoveTheCounterPast() {
    // Rows that bring their own ID (copied, or a member entered under a loan) leave the
    // next row given none a free one, also after a key was changed upwards.
    ServerDatabase server("INSERT INTO Clan VALUES (5,'a','b','c'); INSERT INTO Clan (Ime) VALUES ('d');"
                          "UPDATE Clan SET ID = 20 WHERE ID = 5; INSERT INTO Clan (Ime) VALUES ('e');"
                          "INSERT INTO Revers VALUES (7, NULL, NULL); INSERT INTO Revers (Datum) VALUES ('2024-01-01')");
    // After ID 5 is stored, 'd' gets 6; changing 5 to 20 moves the counter too, so 'e' gets 21. A
    // counter that followed inserts alone would have given 'e' the 7.
    QCOMPARE(server.Column("SELECT ID FROM Clan ORDER BY ID"), (QStringList{"6", "20", "21"}));
    QCOMPARE(server.Column("SELECT ID FROM Revers ORDER BY ID"), (QStringList{"7", "8"}));
}

void TestServerSession::rowHeldByAnotherDeskIsBusy() {
    ServerDatabase server("INSERT INTO Clan VALUES (1,'a','b','c')");
    // Two sessions on the same database: the holder's open transaction keeps the row locked from
    // its UPDATE to its COMMIT, and the waiter, opened with 50 instead of 1000, runs into that
    // lock.
    pg::Client holder(server.ConnInfo().toStdString(), 1000);
    pg::Client waiter(server.ConnInfo().toStdString(), 50);
    holder.Exec("BEGIN");
    holder.Exec("UPDATE \"Clan\" SET \"Ime\" = 'x' WHERE \"ID\" = 1");
    try {
        waiter.Exec("UPDATE \"Clan\" SET \"Ime\" = 'y' WHERE \"ID\" = 1");
        QFAIL("the held row was written");
    } catch (const pg::ServerError& e) {
        QCOMPARE(e.message(), QStringLiteral("Baza podataka je zauzeta: koristi je drugi program. Pokušajte ponovo."));
        QCOMPARE(e.kind(), db::ErrorKind::Busy);
    }
    holder.Exec("COMMIT");
    // The same waiter succeeds once the lock is gone, so the busy error left its session usable.
    // One row affected shows that the write really happened.
    QCOMPARE(waiter.Exec("UPDATE \"Clan\" SET \"Ime\" = 'y' WHERE \"ID\" = 1").Affected(), 1L);
}

void TestServerSession::lostConnectionIsSaidOnceThenTakenUp() {
    ServerDatabase server("INSERT INTO Clan VALUES (1,'a','b','c')");
    pg::Client s(server.ConnInfo().toStdString(), 1000);
    const char* select = "SELECT \"Ime\" FROM \"Clan\" WHERE \"ID\" = $1";
    // This first run leaves a statement prepared on the connection about to be ended, so the last
    // run also covers a statement that the new connection does not know.
    QCOMPARE(s.ExecPrepared(select, std::array{pg::Param::Text("1")}).Text(0, 0), QStringLiteral("a"));
    const QString pid = s.Exec("SELECT pg_backend_pid()").Text(0, 0);
    // The backend is ended from ServerDatabase's side and not through s, so s learns of it only at
    // its next statement.
    server.Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    try {
        // The client reports the loss even though this is a plain read that could be repeated.
        // Repeating is left to the layer above, as with ReadingAgain in
        // reconnectToASilentLinkIsGivenUp.
        s.ExecPrepared(select, std::array{pg::Param::Text("1")});
        QFAIL("the ended connection answered");
    } catch (const pg::ServerError& e) {
        QVERIFY2(e.message().startsWith(QLatin1String("Veza sa serverom baze podataka je prekinuta")), qPrintable(e.message()));
        QVERIFY(e.ConnectionLost());
    }
    // Connected again; the statement prepared on the old connection is prepared anew.
    QCOMPARE(s.ExecPrepared(select, std::array{pg::Param::Text("1")}).Text(0, 0), QStringLiteral("a"));
    // Another backend pid proves that the answer above came over a new connection.
    QVERIFY(s.Exec("SELECT pg_backend_pid()").Text(0, 0) != pid);
}

// A statement prepared stays prepared on the server whatever its run does: a store
// refused again and again (a duplicate key) must use it, not prepare one more each time.
void TestServerSession::failedRunsLeaveNoStatementBehind() {
    ServerDatabase server("INSERT INTO Clan VALUES (1,'a','b','c')");
    pg::Client s(server.ConnInfo().toStdString(), 1000);
    const char* insert = "INSERT INTO \"Clan\" (\"ID\", \"Ime\") VALUES ($1, $2)";
    const std::array params{pg::Param::Text("1"), pg::Param::Text("x")};
    // pg_prepared_statements lists the statements of the asking session alone, so the count has to
    // be taken through s itself.
    const auto prepared = [&] { return s.Exec("SELECT count(*) FROM pg_prepared_statements").Text(0, 0).toInt(); };
    int after = -1;
    for (int i = 0; i < 3; ++i) {
        QVERIFY_THROWS_EXCEPTION(pg::ServerError, s.Store(insert, params, false, true));
        QVERIFY_THROWS_EXCEPTION(pg::ServerError, s.ExecPrepared(insert, params));
        // The first round may prepare what it needs, and its count becomes the measure. Rounds two
        // and three fail on the same duplicate key and must leave that number unchanged.
        if (i == 0) after = prepared();
        QCOMPARE(prepared(), after);
    }
}

void TestServerSession::unreachableServerNamesHostAndReason() {
    // libpq reads a host that begins with a slash as the directory of a Unix socket. This one
    // holds none, so the connect fails without any network being involved.
    const QString nowhere = QDir::tempPath() + QStringLiteral("/no-server-here");
    try {
        pg::Client s(QStringLiteral("host=%1 dbname=biblioteka").arg(nowhere).toStdString(), 1000);
        QFAIL("connected to no server");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Veza sa serverom baze podataka nije uspostavljena (server %1, baza biblioteka): ").arg(nowhere)),
                 qPrintable(e.message()));
        // libpq's reason follows: the socket it looked for.
        QVERIFY2(e.message().contains(QLatin1String(".s.PGSQL.")), qPrintable(e.message()));
    }
}

void TestServerSession::silentServersConnectEndsOrIsGivenUp_data() {
    QTest::addColumn<bool>("byTheUser");  // else by its connect_timeout
    QTest::newRow("given up by the user") << true;
    QTest::newRow("its connect_timeout") << false;
}

// A connect that meets a link which says nothing is told of as a statement's wait is,
// and ends when the user gives it up or at its connect_timeout, its socket closed.
void TestServerSession::silentServersConnectEndsOrIsGivenUp() {
    QFETCH(bool, byTheUser);
    testing::SilentServer silent;
    int told = 0;
    // Returning false tells the waiting code to give up. In the user's row calls 1 and 2 return
    // true and call 3 returns false; in the timeout row each call returns true, so only
    // connect_timeout can end the wait.
    db::engine::SetWaitObserver([&](int) { return ++told != 3 || !byTheUser; });
    // The observer holds told by reference. The guard is declared after told and so runs before it
    // goes out of scope, also when a failed check returns early.
    const auto unset = qScopeGuard([] { db::engine::SetWaitObserver(nullptr); });
    try {
        // The expected message says 2 s for the connect_timeout of 1 given here. The user's row
        // sets no timeout of its own, so that the observer is what ends the wait.
        pg::Client s(silent.ConnInfo(byTheUser ? QString() : QStringLiteral("connect_timeout=1")).toStdString(), 1000);
        QFAIL("connected to a server that never answered");
    } catch (const pg::ServerError& e) {
        QVERIFY2(e.message().startsWith(byTheUser ? QLatin1String("Povezivanje sa serverom baze podataka (server 127.0.0.1, baza silent) "
                                                                  "je prekinuto jer ste odustali")
                                                  : QLatin1String("Veza sa serverom baze podataka nije uspostavljena (server 127.0.0.1, "
                                                                  "baza silent): server se nije javio za 2 s.")),
                 qPrintable(e.message()));
        QCOMPARE(e.kind(), db::ErrorKind::CannotOpen);
    }
    // Exactly 3 means that nobody was asked again after giving up. More than 3 shows that the
    // other row waited on past the point where the user's row stops.
    QVERIFY(byTheUser ? told == 3 : told > 3);
    QVERIFY(silent.FirstConnectionClosed());
}

// A reconnect after a lost link waits the same way: given up, it is said so, the read is
// not run once more (another wait), and the next use connects when the link is back.
void TestServerSession::reconnectToASilentLinkIsGivenUp() {
    ServerDatabase server("INSERT INTO Clan VALUES (1,'a','b','c')");
    // The desk reaches the server through the relay while server keeps its direct way, so the link
    // can fall silent and the test can still end the desk's backend.
    testing::Relay link(server.ConnInfo());
    pg::Database desk(link.ConnInfo(), 1000);
    const QString pid = desk.Server().Exec("SELECT pg_backend_pid()").Text(0, 0);
    server.Exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    const auto read = [&] {
        return desk.ReadingAgain(true, [&] { return desk.Server().Exec("SELECT \"Ime\" FROM \"Clan\"", {}); }).Text(0, 0);
    };
    // The loss found first, so that the link's next request is the connect's.
    QVERIFY_THROWS_EXCEPTION(pg::ServerError, desk.Server().Exec("SELECT 1"));
    link.Stall();
    int told = 0;
    // Only the third call says no. A second wait would therefore not be cut short but would push
    // told past 3, which the comparison after the catch would show.
    db::engine::SetWaitObserver([&](int) { return ++told != 3; });
    const auto unset = qScopeGuard([] { db::engine::SetWaitObserver(nullptr); });
    try {
        read();
        QFAIL("read over a link that says nothing");
    } catch (const pg::ServerError& e) {
        QVERIFY2(e.message().contains(QLatin1String("je prekinuto jer ste odustali")), qPrintable(e.message()));
        // Giving up still counts as a lost connection, yet ReadingAgain must not take it as a
        // reason to run the read again.
        QVERIFY(e.ConnectionLost());
    }
    QCOMPARE(told, 3);
    link.Resume();
    // The same desk and the same lambda are used, so no new object is needed to recover. The
    // observer is still set, but told is past 3 and it lets this connect go on.
    QCOMPARE(read(), QStringLiteral("a"));
}

// libpq passes over such a file saying so only on the terminal: the message says it.
void TestServerSession::passwordFileOthersMayReadIsSaid() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("pgpass")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("*:*:*:desk:pw\n");
    file.close();
    qputenv("PGPASSFILE", file.fileName().toLocal8Bit());
    // The socket directory named here does not exist, so the connect fails whatever the password
    // file holds, and the error text is what the lambda returns.
    const auto message = [&] {
        try {
            pg::Client s(QStringLiteral("host=%1 dbname=b").arg(dir.filePath(QStringLiteral("none"))).toStdString(), 1000);
        } catch (const db::Error& e) {
            return e.message();
        }
        return QString();
    };
    // libpq ignores a password file that group or others may read. The same file is tried first
    // with such rights and then with the owner's alone, so the rights are the only difference
    // between the two messages.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString readable = message();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString own = message();
    // Taken back before the two messages are checked, because a failing check returns from the
    // test and would leave the variable set for the next one.
    qunsetenv("PGPASSFILE");
    QVERIFY2(readable.contains(QStringLiteral("chmod 600 %1").arg(file.fileName())), qPrintable(readable));
    QVERIFY2(!own.contains(QLatin1String("Datoteka lozinki")), qPrintable(own));
}

void TestServerSession::networkDefaultsWhereNothingSetsThem_data() {
    QTest::addColumn<QString>("keys");     // added to the test server's string
    QTest::addColumn<QString>("service");  // the service file's section, when the string names it
    QTest::addColumn<QStringList>("used"); // connect_timeout, keepalives_idle, tcp_user_timeout
    QTest::newRow("none set") << "" << "" << QStringList{"5", "5", "10000"};
    // Defaults are filled in key by key: the string sets two of the three, and tcp_user_timeout
    // still gets its 10000.
    QTest::newRow("the string's own") << "connect_timeout=7 keepalives_idle=9" << "" << QStringList{"7", "9", "10000"};
    // What the service sets counts as set: 2 and 3000 come from its section, and only
    // keepalives_idle falls back to 5.
    QTest::newRow("its service's") << "service=desk" << "tcp_user_timeout=3000\nconnect_timeout=2\n"
                                   << QStringList{"2", "5", "3000"};
}

void TestServerSession::networkDefaultsWhereNothingSetsThem() {
    QFETCH(QString, keys);
    QFETCH(QString, service);
    QFETCH(QStringList, used);
    ServerDatabase server;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("services.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The section [other] is a decoy. If it were read by mistake, connect_timeout would come out
    // as 1, which no row expects.
    file.write(("[other]\nconnect_timeout=1\n[desk]\n" + service).toUtf8());
    file.close();
    qputenv("PGSERVICEFILE", file.fileName().toLocal8Bit());
    pg::Client s((server.ConnInfo() + QLatin1Char(' ') + keys).toStdString(), 1000);
    qunsetenv("PGSERVICEFILE");
    QStringList got{QString(), QString(), QString()};
    // PQconninfo reports the values the open connection is using, so this checks what reached
    // libpq and not merely the string that was built.
    PQconninfoOption* options = PQconninfo(s.get());
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        // The position in this list is the position in got, so the order in which libpq lists its
        // options does not matter. Other keywords give -1 and are passed over.
        const int at = QStringList{"connect_timeout", "keepalives_idle", "tcp_user_timeout"}.indexOf(QLatin1String(o->keyword));
        if (at >= 0) got[at] = QString::fromUtf8(o->val ? o->val : "");
    }
    // The array belongs to the caller, and it is freed before the comparison because a failing
    // QCOMPARE returns at once.
    PQconninfoFree(options);
    QCOMPARE(got, used);
}

void TestServerSession::conflictingTransactionRunsOnceMore() {
    ServerDatabase server;
    pg::Database session(server.ConnInfo(), 1000);
    int runs = 0;
    const int result = db::engine::Retrying(session, [&] {
        // SQLSTATE 40P01 is PostgreSQL's deadlock error, after which the transaction is rolled
        // back and may be run again from its start. Only the first run throws, so the 7 comes from
        // the second.
        if (++runs == 1) throw pg::ServerError(QStringLiteral("deadlock"), db::ErrorKind::Busy, "40P01");
        return 7;
    });
    QCOMPARE(result, 7);
    QCOMPARE(runs, 2);
    runs = 0;
    try {
        db::engine::Retrying(session, [&] {
            ++runs;
            throw pg::ServerError(QStringLiteral("The database is busy"), db::ErrorKind::Busy, "40001");
        });
        QFAIL("a second conflict was swallowed");
    } catch (const pg::ServerError& e) {
        // The second conflict reaches the caller as it was thrown, with its SQLSTATE 40001, a
        // serialization failure. The count of 2 below shows that one repeat is the limit.
        QCOMPARE(e.SqlState(), std::string("40001"));
    }
    QCOMPARE(runs, 2);
    // Any other failure, a row held too long elsewhere included, is reported at once.
    for (const char* state : {"23505", "55P03"}) {
        runs = 0;
        // Both errors carry the kind Busy, the same as the repeated ones above, so the choice to
        // run again has to rest on the SQLSTATE and not on the kind.
        QVERIFY_THROWS_EXCEPTION(pg::ServerError, db::engine::Retrying(session, [&] {
                                     ++runs;
                                     throw pg::ServerError(QStringLiteral("refused"), db::ErrorKind::Busy, state);
                                 }));
        QCOMPARE(runs, 1);
    }
}

// COPY's rows: every value as it was, and none of them when the copy is aborted, left
// unended, or refused at its end, even after whole pieces went to the server; the session
// serves on each time.
void TestServerSession::copyInStoresWholeRowsOrNone() {
    ServerDatabase server;
    server.Exec("CREATE TABLE \"Od \"\"nas\"\"\" (\"ID\" integer PRIMARY KEY, \"Ime i \"\"prezime\"\"\" text, \"Slika\" bytea)");
    // The same table name as in the SQL above, but plain: CopyIn is given names without quoting
    // and must quote them and double the inner quotes itself.
    const QString table = QStringLiteral("Od \"nas\"");
    const QStringList columns{QStringLiteral("ID"), QStringLiteral("Ime i \"prezime\""), QStringLiteral("Slika")};
    pg::Database session(server.ConnInfo(), 1000);
    const auto text = [](std::string_view s) { return db::ValueRef{db::ValueType::Text, 0, 0, s}; };
    const auto integer = [](std::int64_t i) { return db::ValueRef{db::ValueType::Int, i, 0, {}}; };
    const std::string many(40, 'x');
    for (const char* end : {"abort", "unended", "refused"}) {
        {
            // The inner block destroys copy before the rows are counted. In the "unended" round
            // that destructor is the only thing that ends the copy.
            pg::CopyIn copy(session, table, columns);
            // The texts alone come to 20000 x 40 = 800000 bytes, enough for data to have gone out
            // before the copy ends.
            for (int id = 1; id <= 20000; ++id) copy.Put(std::array{integer(id), text(many), db::ValueRef{}});
            if (qstrcmp(end, "abort") == 0) copy.Abort();
            if (qstrcmp(end, "refused") == 0) {
                // ID 1 was already put as the first row. The primary key refuses it on the server,
                // and the error is expected from End(), which must then leave none of the 20000
                // rows behind.
                copy.Put(std::array{integer(1), text("twice"), db::ValueRef{}});
                QVERIFY_THROWS_EXCEPTION(db::Error, copy.End());
            }
        }
        QCOMPARE(server.Exec("SELECT count(*) FROM \"Od \"\"nas\"\"\""), QStringLiteral("0"));
    }
    {
        // After the refused value this copy is destroyed without End() or Abort(). The session has
        // to be free again for the next CopyIn a few lines below.
        pg::CopyIn copy(session, table, columns);
        try {
            copy.Put(std::array{integer(1), text(std::string_view("a\0b", 3)), db::ValueRef{}});
            QFAIL("a text with a NUL was put");
        } catch (const db::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Od \"nas\".Ime i \"prezime\" sadrži znak NUL")), qPrintable(e.message()));
        }
    }
    // In COPY's text format a tab ends a field, a newline ends a row and \N stands for NULL, so
    // each of these must be escaped to come back as plain text.
    const std::string tricky("tab\there\nnew line\r\\N back\\slash 'q' \"d\" Đorđe");
    const std::string bytes("\0\xff\\\t", 4);
    pg::CopyIn copy(session, table, columns);
    copy.Put(std::array{integer(1), text(tricky), db::ValueRef{db::ValueType::Blob, 0, 0, bytes}});
    // An empty ValueRef means NULL, while a Blob without bytes is a value of length zero. The
    // checks at the end keep the two apart: the name is NULL, the picture is empty but not NULL.
    copy.Put(std::array{integer(2), db::ValueRef{}, db::ValueRef{db::ValueType::Blob, 0, 0, {}}});
    copy.End();
    const pg::Result got = session.Server().Exec(
        "SELECT \"Ime i \"\"prezime\"\"\", encode(\"Slika\", 'hex') FROM \"Od \"\"nas\"\"\" ORDER BY \"ID\"");
    QCOMPARE(got.Rows(), 2);
    QCOMPARE(got.Bytes(0, 0), std::string_view(tricky));
    // The four bytes 00 ff 5c 09 in hex: the NUL, the byte that is not valid UTF-8, the backslash
    // and the tab all arrived unchanged.
    QCOMPARE(got.Text(0, 1), QStringLiteral("00ff5c09"));
    QVERIFY(got.IsNull(1, 0));
    QCOMPARE(got.Text(1, 1), QString());
    QVERIFY(!got.IsNull(1, 1));
}

namespace {

// A table's schema as the data layer takes it, one line per part.
QString described(const db::engine::TableInfo& t) {
    QStringList lines{QStringLiteral("%1 %2%3").arg(t.name, t.identity == db::engine::RowIdentity::None ? QStringLiteral("no key") : QStringLiteral("keyed"),
                                                  t.rowIds ? QStringLiteral(" row ids") : QString())};
    // primaryKey is the column's place in the key counted from 1, and 0 means that it is not part
    // of it, so a column outside the key prints no number.
    for (const db::engine::ColumnInfo& c : t.columns)
        lines << QStringLiteral("column %1: %2%3%4%5%6")
                     .arg(c.name, c.declaredType, c.notNull ? QStringLiteral(" not null") : QString(),
                          c.hasDefault ? QStringLiteral(" default") : QString(),
                          c.primaryKey ? QStringLiteral(" key %1").arg(c.primaryKey) : QString(),
                          c.engineAssigned ? QStringLiteral(" assigned") : QString());
    for (const db::engine::IndexInfo& i : t.indexes)
        lines << QStringLiteral("index %1%2%3: %4")
                     .arg(i.name, i.unique ? QStringLiteral(" unique") : QString(), i.partial ? QStringLiteral(" partial") : QString(),
                          QStringList(i.columns.begin(), i.columns.end()).join(QLatin1Char('|')));
    for (const db::engine::ForeignKey& f : t.foreignKeys)
        lines << QStringLiteral("foreign key %1 -> %2 %3")
                     .arg(QStringList(f.columns.begin(), f.columns.end()).join(QLatin1Char('|')), f.table,
                          QStringList(f.referenced.begin(), f.referenced.end()).join(QLatin1Char('|')));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

void TestServerSession::schemaReadAsDeclared_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    // Names holding what a reader of a list might split or unquote at.
    const QString odd = QStringLiteral("\"Čaša \"\"x\"\", y\" (\"šž,đ|ć\" integer PRIMARY KEY, \"a\"\"b[]{}\\\" text NOT NULL DEFAULT 'x', "
                                       "\"tab\there\nnew line\" character varying(20)); "
                                       "CREATE UNIQUE INDEX \"i \"\"q\"\", ž\" ON \"Čaša \"\"x\"\", y\" (\"a\"\"b[]{}\\\", \"tab\there\nnew line\") ");
    // The key column's own name contains a '|', the sign that described() puts between columns, so
    // the last expected line names one column and not two.
    QTest::newRow("quotes, commas, letters") << QStringLiteral("CREATE TABLE ") + odd << QStringLiteral("Čaša \"x\", y")
        << QStringLiteral("Čaša \"x\", y keyed\n"
                          "column šž,đ|ć: integer not null key 1\n"
                          "column a\"b[]{}\\: text not null default\n"
                          "column tab\there\nnew line: character varying(20)\n"
                          "index i \"q\", ž unique: a\"b[]{}\\|tab\there\nnew line\n"
                          "index Čaša \"x\", y_pkey unique: šž,đ|ć");
    // An expression has no column name and leaves an empty entry, so (lower(b), a) reads as "|a".
    // Such an index is marked partial like the one with a WHERE. The boolean is read as integer
    // and the interval as text, while numeric keeps its size.
    QTest::newRow("no primary key, expression and partial indexes")
        << QStringLiteral("CREATE TABLE t (a int, b text, c boolean, d numeric(8,2), e interval); "
                          "CREATE INDEX t_b ON t (lower(b), a); CREATE UNIQUE INDEX t_a ON t (a) WHERE a > 0")
        << QStringLiteral("t")
        << QStringLiteral("t no key\ncolumn a: integer\ncolumn b: text\ncolumn c: integer\ncolumn d: numeric(8,2)\ncolumn e: text\n"
                          "index t_a unique partial: a\nindex t_b partial: |a");
    // Of the four foreign keys on c only two are expected: the DEFERRABLE one and the NOT VALID
    // one are left out. They come in the order of their names, a_fk before b_fk, and each column
    // stays paired with the one it refers to: py with y, px with x. Both serial and identity
    // columns count as assigned.
    QTest::newRow("composite keys and foreign keys")
        << QStringLiteral("CREATE TABLE p (x int, y text, PRIMARY KEY (y, x)); "
                          "CREATE TABLE c (id serial PRIMARY KEY, n int GENERATED ALWAYS AS IDENTITY, px int, py text, q int, "
                          "  CONSTRAINT b_fk FOREIGN KEY (py, px) REFERENCES p (y, x), "
                          "  CONSTRAINT a_fk FOREIGN KEY (q) REFERENCES c (id), "
                          "  CONSTRAINT d_fk FOREIGN KEY (q) REFERENCES c (id) DEFERRABLE); "
                          "ALTER TABLE c ADD CONSTRAINT e_fk FOREIGN KEY (q) REFERENCES c (id) NOT VALID")
        << QStringLiteral("c")
        << QStringLiteral("c keyed\ncolumn id: integer not null default key 1 assigned\ncolumn n: integer not null default assigned\n"
                          "column px: integer\ncolumn py: text\ncolumn q: integer\n"
                          "index c_pkey unique: id\n"
                          "foreign key q -> c id\nforeign key py|px -> p y|x");
    // Columns keep the table's order while the number tells the place in the key: y is 1 and x is
    // 2, and the index lists y first.
    QTest::newRow("key in another order than the columns")
        << QStringLiteral("CREATE TABLE p (x int, y text, PRIMARY KEY (y, x))") << QStringLiteral("p")
        << QStringLiteral("p keyed\ncolumn x: integer not null key 2\ncolumn y: text not null key 1\nindex p_pkey unique: y|x");
    // A view has no key of its own, even though its column a is the primary key of the table
    // beneath. Its columns come in the view's order, b before a.
    QTest::newRow("view") << QStringLiteral("CREATE TABLE t (a int PRIMARY KEY, b date); CREATE VIEW \"Pregled đ\" AS SELECT b, a FROM t")
                          << QStringLiteral("Pregled đ") << QStringLiteral("Pregled đ no key\ncolumn b: date\ncolumn a: integer");
    // No table is written KnjiGA, and all three match when case is ignored. KNJIGA is taken, which
    // is also the first of them in byte order.
    QTest::newRow("found whatever its case, written so first")
        << QStringLiteral("CREATE TABLE knjiga (a int); CREATE TABLE \"Knjiga\" (b int); CREATE TABLE \"KNJIGA\" (c int)")
        << QStringLiteral("KnjiGA") << QStringLiteral("KNJIGA no key\ncolumn c: integer");
    // An exact spelling wins over one that differs in case, so the answer holds column b and not
    // column a of knjiga.
    QTest::newRow("written so") << QStringLiteral("CREATE TABLE knjiga (a int); CREATE TABLE \"Knjiga\" (b int)")
                                << QStringLiteral("Knjiga") << QStringLiteral("Knjiga no key\ncolumn b: integer");
    QTest::newRow("a catalog, off the search path") << QString() << QStringLiteral("pg_am")
        << QStringLiteral("pg_am keyed\ncolumn oid: oid not null key 1\ncolumn amname: text not null\ncolumn amhandler: regproc not null\n"
                          "column amtype: text not null\nindex pg_am_name_index unique: amname\nindex pg_am_oid_index unique: oid");
}

// What the schema read tells of a table, names with the characters a packed form could
// trip on, keys in any order, the indexes and foreign keys the data layer may use.
void TestServerSession::schemaReadAsDeclared() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    ServerDatabase server(QString(), false);
    pg::Database session(server.ConnInfo(), 1000);
    // A data row may hold several statements in one string, and they must all have run before the
    // table is read. The catalog's row creates nothing and has an empty string, which is not sent.
    if (!sql.isEmpty()) session.Exec(sql.toStdString());
    QCOMPARE(described(session.ReadTable(table)), expected);
    // Read again: as the server has it then, not as taken before.
    QCOMPARE(described(session.ReadTable(table)), expected);
}

QTEST_GUILESS_MAIN(TestServerSession)
#include "test_server_session.moc"
