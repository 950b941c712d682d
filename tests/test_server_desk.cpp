// Desks on a database server through the data layer: what one desk stores, what two
// desks do to each other's rows, the server's refusals in the file's words, a server
// that goes away under a pending record, and the choice of the server itself.
#include "tests/DeskFixture.h"
#include "tests/ServerSupport.h"

#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/Engine.h"
#include "database/DeskSchema.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace testing;

namespace {

// A database of its own on a server, named to the program as a desk's settings name it,
// with an empty folder of its own as the current one (where no file may appear).
struct ServerDesk {
    // The order of the fields matters. The server comes first, since the constructor body asks it
    // for its connection string, and it goes last. A Station declared after the ServerDesk in a
    // test is destroyed before it, so the desk's connection ends while its database still stands.
    ServerDatabase server;
    QTemporaryDir folder;
    // Read while the fields are initialized, which is before the constructor body moves into the
    // new folder. Read any later, it would hold the temporary folder itself.
    QString oldCwd = QDir::currentPath();
    explicit ServerDesk(const QString& rows = kDeskRows, const QString& at = TestServer()) : server(rows, true, at) {
        qputenv("PROJEKAT_SERVER", server.ConnInfo().toUtf8());
        QDir::setCurrent(folder.path());
    }
    // This body runs before the fields are destroyed, so the process has left the temporary folder
    // when QTemporaryDir removes it. The variable is unset so that a later test which names its
    // server in Projekat.ini, or names none, does not find this one.
    ~ServerDesk() {
        QDir::setCurrent(oldCwd);
        qunsetenv("PROJEKAT_SERVER");
    }
};

// One desk: its tables over a connection of its own.
struct Station : LinkedTables {
    db::TableDataset members;  // unlinked: every member
    // The dataset is given the address of this station's connection, so one declared in a test has
    // to come after the station and be destroyed before it. The connection need not be open yet:
    // opening the table opens it.
    void OpenTable(db::TableDataset& t, const QString& table) {
        t.SetConnection(&conn);
        t.SetTableName(table);
        t.Open();
    }
};

// Runs the action and turns a db::Error into its message. An empty string means the action went
// through, so comparing the result with an expected message also fails when nothing was refused.
// Exceptions of other types pass on to the caller.
QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::Error& e) {
        return e.message();
    }
    return QString();
}

const QString kChanged = QStringLiteral(
    "Zapis je promenio drugi korisnik otkako je pročitan. Zatvorite i otvorite tabele da vidite sadašnje vrednosti.");
const QString kDeleted = QStringLiteral("Zapis je obrisao drugi korisnik.");

// A listener on the loopback that answers no protocol: it reads what a client sends
// first on each connection (TLS asked for or not), refuses TLS and hangs up.
class FirstWords {
public:
    FirstWords() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which lets the system choose a free one.
        // getsockname then writes the chosen port back into the same variable, so several runs on
        // one machine do not get in each other's way.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            qFatal("no loopback listener: %s", strerror(errno));
        port_ = ntohs(a.sin_port);
        // Started last: the thread uses the listening descriptor, the mutex and the list, and by
        // now the fields are initialized and the socket is listening.
        thread_ = std::thread([this] { serve(); });
    }
    // Shutdown, join, close, in this order. The descriptor is closed only when the thread has
    // ended, or its number could be given to another file while accept still uses it. The join
    // also waits for a client still connected, so the client must hang up before this object goes.
    ~FirstWords() {
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }
    // Returns a copy made under the lock, since the serving thread may be appending at the same
    // moment.
    QStringList Heard() {
        const std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    // One read on a socket may return fewer bytes than asked for, so this goes on until all n are
    // there. Returns false when the client hangs up or the read fails, and then the buffer may be
    // partly filled.
    static bool readAll(int fd, char* p, size_t n) {
        while (n > 0) {
            const ssize_t got = ::read(fd, p, n);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    // Serves one connection at a time until the listener is shut down. The inner loop runs again
    // on the same connection only after a refused TLS request, because the client may then go on
    // in plain form. With sslmode=prefer that gives "TLS?", the answer "N", then "startup", and
    // the connection is closed.
    void serve() {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            for (;;) {
                unsigned char head[8];
                if (!readAll(c, reinterpret_cast<char*>(head), sizeof head)) break;
                // Both numbers come with the highest byte first, so the bytes 0, 0, 0, 8 make a
                // length of 8. The length counts its own four bytes and the four of the code.
                const std::uint32_t length = (head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
                const std::uint32_t code = (head[4] << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
                const bool tls = code == 80877103;
                {
                    // Noted before any answer is written or the connection closed. When the
                    // client's attempt has failed, what it said is therefore already in the list,
                    // and the test needs no waiting. A code that is neither of the two known ones
                    // is kept as its number, so that it shows in the failed comparison.
                    const std::lock_guard lock(mutex_);
                    heard_.append(tls ? QStringLiteral("TLS?") : code == 196608 ? QStringLiteral("startup") : QString::number(code));
                }
                if (!tls) break;
                // A request of 8 bytes has been read whole. With a longer one the rest would still
                // be in the socket and be taken for the next head, so the connection is dropped
                // instead.
                if (length != 8 || ::write(c, "N", 1) != 1) break;
            }
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    QStringList heard_;
};

}  // namespace

class TestServerDesk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void newLoanTakesTheServersKey();
    void usedUpKeyRangeIsSaidAndTheLoanKept();
    void datesTravelAsIsoDates_data();
    void datesTravelAsIsoDates();
    void textsTravelWhole_data();
    void textsTravelWhole();
    void nulIsRefusedAndTheRecordKept();
    void fieldKindsFromTheServersTypes_data();
    void fieldKindsFromTheServersTypes();
    void rowsComeInTheKeysOrder_data();
    void rowsComeInTheKeysOrder();
    void binaryRowsReadAsTextRows();
    void tableMadeAfterTheOthersOpenedIsFound();
    void newLoansItemsAreNotReadWhereTheServerChecksTheirLink_data();
    void newLoansItemsAreNotReadWhereTheServerChecksTheirLink();
    void tableWithoutKeyIsShownNotStored();
    void keysTheServerAssigns_data();
    void keysTheServerAssigns();
    void refusalsReadAsOnTheFile_data();
    void refusalsReadAsOnTheFile();
    void twoDesksStoreLoansAtOnce();
    void lostUpdateIsFoundBothWays();
    void lostAnswerIsAskedForNeverStoredTwice_data();
    void lostAnswerIsAskedForNeverStoredTwice();
    void storesAreNotedInARowPerDeskAndOldOnesSwept();
    void notesGoneMeanwhileTheStoreStillStores();
    void storeNotToldIsAskedForWhenStoredAgain_data();
    void storeNotToldIsAskedForWhenStoredAgain();
    void postTakesAtMostTwoRoundTrips_data();
    void postTakesAtMostTwoRoundTrips();
    void stalledLinkIsGivenUpWithTheRecordKept_data();
    void stalledLinkIsGivenUpWithTheRecordKept();
    void readAfterALostConnectionRunsAgain();
    void deleteOfARowTheOtherDeskChangedIsRefused();
    void serverStoppedWhileARecordIsPending();
    void deskUserNeedsOnlyRowRights();
    void namedServerIsUsedOrSaidToBeMissing_data();
    void namedServerIsUsedOrSaidToBeMissing();
    void tlsSettingsAreLibpqs_data();
    void tlsSettingsAreLibpqs();
};

void TestServerDesk::initTestCase() {
    if (TestServer().isEmpty() && !testing::OfflinePart()) QSKIP("no test server (PROJEKAT_TEST_SERVER)");
}

// Runs before each test, and a skip here skips that test. Tests whose name begins with "tls" bring
// their own listener and run without a server. Renamed, they would be skipped wherever no server
// is set up.
void TestServerDesk::init() {
    if (TestServer().isEmpty() && !QByteArray(QTest::currentTestFunction()).startsWith("tls"))
        QSKIP("no test server (PROJEKAT_TEST_SERVER)");
}

// A counter at its last value refuses the next loan: said as a used-up range, not in the
// server's words, with the loan still pending as typed and nothing stored.
void TestServerDesk::usedUpKeyRangeIsSaidAndTheLoanKept() {
    ServerDesk s;
    s.server.Exec("SELECT setval(pg_get_serial_sequence('\"Revers\"', 'ID'), seqmax) FROM pg_sequence "
                  "WHERE seqrelid = pg_get_serial_sequence('\"Revers\"', 'ID')::regclass");
    Station d;
    d.OpenAll();
    const QString before = s.server.Exec("SELECT count(*) FROM Revers");
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.FieldByName("Datum")->SetText("7.3.2024.");
    const QString typed = d.reversi.FieldByName("Datum")->Text();
    try {
        d.reversi.Post();
        QFAIL("the loan was stored past the counter's last value");
    } catch (const db::Error& e) {
        QCOMPARE(e.kind(), db::ErrorKind::KeyRangeExhausted);
        QVERIFY2(e.message().contains(QLatin1String("opseg brojeva")), qPrintable(e.message()));
    }
    QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
    QCOMPARE(d.reversi.FieldByName("ID_Clana")->Value(), QVariant(qlonglong(3)));
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), typed);
    QCOMPARE(s.server.Exec("SELECT count(*) FROM Revers"), before);
}

void TestServerDesk::newLoanTakesTheServersKey() {
    ServerDesk s;
    Station d;
    d.OpenAll();
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.FieldByName("Datum")->SetText("7.3.2024.");
    d.reversi.Post();
    // The fixture has three loans, so the counter gives 4. The desk must know this key right after
    // Post: the next Append in the items takes its ID_Reversa from the current loan.
    QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
    QCOMPARE(s.server.Exec("SELECT ID_Clana || ' ' || Datum FROM Revers WHERE ID = 4"), QStringLiteral("3 2024-03-07"));
    d.stavke.Append();
    QCOMPARE(d.stavke.FieldByName("ID_Reversa")->Value(), QVariant(qlonglong(4)));
    d.stavke.FieldByName("ID_Naslova")->SetValue(12);
    d.stavke.Post();
    QCOMPARE(s.server.Exec("SELECT count(*) FROM Stavke_Reversa WHERE ID_Reversa = 4"), QStringLiteral("1"));
    // A loan stored with an ID of its own moves the counter past it.
    d.reversi.Append();
    d.reversi.FieldByName("ID")->SetValue(40);
    d.reversi.Post();
    // The counter itself had only handed out 4, so if storing 40 had not moved it, this loan would
    // get 5.
    d.reversi.Append();
    d.reversi.Post();
    QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(41)));
}

// "typed" is what the user writes, "stored" what the server holds, "shown" what the field reads
// after the table is opened again. The two forms on the desk differ only for the leap day, where
// the month 02 comes back as 2.
void TestServerDesk::datesTravelAsIsoDates_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first day") << "1.1.0001" << "0001-01-01" << "1.1.0001";
    QTest::newRow("last day") << "31.12.9999" << "9999-12-31" << "31.12.9999";
    QTest::newRow("leap day") << "29.02.2000" << "2000-02-29" << "29.2.2000";
    // PostgreSQL's binary dates count days from 2000-01-01, so this one travels as -1 and shows
    // whether the sign is kept.
    QTest::newRow("day before the server's epoch") << "31.12.1999" << "1999-12-31" << "31.12.1999";
}

void TestServerDesk::datesTravelAsIsoDates() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ServerDesk s;
    // The server's own date style would write these otherwise.
    s.server.Exec(QStringLiteral("ALTER DATABASE %1 SET datestyle = 'SQL, DMY'").arg(s.server.Name()));
    // A setting on the database holds for sessions begun after it, so the desk may connect only
    // once it has been changed.
    Station d;
    d.reversi.Open();
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText(typed);
    d.reversi.Post();
    // to_char with its own pattern does not depend on the date style set above, so this reads the
    // stored day itself.
    QCOMPARE(s.server.Exec("SELECT to_char(Datum, 'YYYY-MM-DD') FROM Revers WHERE ID = 1"), stored);
    d.reversi.Close();
    d.reversi.Open();
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), shown);
    // The guard of the next change compares the date as read.
    d.reversi.Edit();
    // Post is the check here: if the date read back did not match the stored one, it would throw
    // and end the test.
    d.reversi.FieldByName("ID_Clana")->SetValue(2);
    d.reversi.Post();
}

void TestServerDesk::textsTravelWhole_data() {
    QTest::addColumn<QString>("value");
    // The marks that mean something in SQL: both quotes, the backslash, and the two common ways to
    // write a parameter.
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\" \\ $1 ?");
    // If this text were pasted into a statement, it would close the string and empty the loans.
    // That is why the test also counts the three loans afterwards.
    QTest::newRow("statement") << QStringLiteral("x'); DELETE FROM \"Revers\"; --");
    // The last character lies beyond the 16-bit range: two units in a QString, four bytes in
    // UTF-8. It would be damaged by code that converts unit by unit.
    QTest::newRow("scripts") << QStringLiteral("\u0110or\u0111e \u0416\u0443\u0440\u0430 \u03b1\u03b2 \u4e2d\u6587 \u0627\u0644 \U0001F4DA");
    QTest::newRow("spaces kept") << QStringLiteral("  Ana  ");
}

void TestServerDesk::textsTravelWhole() {
    QFETCH(QString, value);
    ServerDesk s;
    Station d;
    d.OpenTable(d.members, QStringLiteral("Clan"));
    d.members.Edit();
    d.members.FieldByName("Ime")->SetText(value);
    d.members.Post();
    // The guard of a second change compares the stored text with what was read.
    d.members.Edit();
    d.members.FieldByName("Adresa")->SetText(value);
    d.members.Post();
    QCOMPARE(s.server.Column("SELECT Ime || '|' || Adresa FROM Clan WHERE ID = 1"), QStringList{value + "|" + value});
    QCOMPARE(s.server.Count("Revers"), 3);
    d.members.Close();
    d.members.Open();
    QCOMPARE(d.members.FieldByName("Ime")->Text(), value);
}

void TestServerDesk::nulIsRefusedAndTheRecordKept() {
    ServerDesk s;
    Station d;
    d.OpenTable(d.members, QStringLiteral("Clan"));
    d.members.Edit();
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    d.members.FieldByName("Ime")->SetText(withNul);
    const QString message = failureOf([&] { d.members.Post(); });
    QVERIFY2(message.contains(QLatin1String("znak NUL")), qPrintable(message));
    QCOMPARE(d.members.State(), db::DataSetState::Edit);
    QCOMPARE(d.members.FieldByName("Ime")->Text(), withNul);
    QCOMPARE(s.server.Exec("SELECT Ime FROM Clan WHERE ID = 1"), QStringLiteral("Petar"));
    d.members.FieldByName("Ime")->SetText(QStringLiteral("abcd"));
    d.members.Post();
    QCOMPARE(s.server.Exec("SELECT Ime FROM Clan WHERE ID = 1"), QStringLiteral("abcd"));
}

void TestServerDesk::fieldKindsFromTheServersTypes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::newRow("integer") << "integer" << int(db::FieldKind::Integer);
    QTest::newRow("bigint") << "bigint" << int(db::FieldKind::Integer);
    QTest::newRow("smallint") << "smallint" << int(db::FieldKind::Integer);
    QTest::newRow("boolean, read as 0 or 1") << "boolean" << int(db::FieldKind::Integer);
    QTest::newRow("numeric") << "numeric(8,2)" << int(db::FieldKind::Real);
    QTest::newRow("double precision") << "double precision" << int(db::FieldKind::Real);
    QTest::newRow("date") << "date" << int(db::FieldKind::Date);
    QTest::newRow("timestamp") << "timestamp" << int(db::FieldKind::Date);
    QTest::newRow("varchar") << "varchar(40)" << int(db::FieldKind::Text);
    // Under SQLite's rules a declared type with INT anywhere in its name counts as an integer.
    // This type and the next one show that such a rule is not applied to a server's types.
    QTest::newRow("interval, INT in its name") << "interval" << int(db::FieldKind::Text);
    QTest::newRow("point, INT in its name") << "point" << int(db::FieldKind::Text);
}

void TestServerDesk::fieldKindsFromTheServersTypes() {
    QFETCH(QString, type);
    QFETCH(int, kind);
    // The only row holds NULL in v, so the field's kind has to come from the column's type and not
    // from a value.
    ServerDesk s(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, v %1); INSERT INTO t VALUES (1, NULL);").arg(type));
    Station d;
    db::TableDataset t;
    d.OpenTable(t, QStringLiteral("t"));
    QCOMPARE(int(t.FieldByName("v")->Kind()), kind);
    QCOMPARE(int(t.FieldByName("id")->Kind()), int(db::FieldKind::Integer));
}

void TestServerDesk::rowsComeInTheKeysOrder_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("shown");
    const QStringList abc{"a", "b", "c"};
    QTest::newRow("stored out of order") << "CREATE TABLE t (id integer PRIMARY KEY, v text);"
                                            "INSERT INTO t VALUES (3, 'c'), (1, 'a'), (2, 'b');"
                                         << abc;
    // An UPDATE in PostgreSQL writes a new version of the row, usually after the others. Read as
    // the pages have them, the rows would come as b, c, a.
    QTest::newRow("changed since, last on the server's pages")
        << "CREATE TABLE t (id integer PRIMARY KEY, v text);"
           "INSERT INTO t VALUES (1, 'x'), (2, 'b'), (3, 'c'); UPDATE t SET v = 'a' WHERE id = 1;"
        << abc;
    // The first column decides and the second only breaks ties: (1, -8), (1, 7), (2, -1) gives a,
    // b, c. Sorted by n alone it would be a, c, b.
    QTest::newRow("a key of two integers") << "CREATE TABLE t (k integer, n bigint, v text, PRIMARY KEY (k, n));"
                                              "INSERT INTO t VALUES (2, -1, 'c'), (1, 7, 'b'), (1, -8, 'a');"
                                           << abc;
    QTest::newRow("a text key, in the server's order") << "CREATE TABLE t (id text PRIMARY KEY, v text);"
                                                          "INSERT INTO t VALUES ('k3', 'c'), ('k1', 'a'), ('k2', 'b');"
                                                       << abc;
}

void TestServerDesk::rowsComeInTheKeysOrder() {
    QFETCH(QString, sql);
    QFETCH(QStringList, shown);
    ServerDesk s(sql);
    Station d;
    db::TableDataset t;
    d.OpenTable(t, QStringLiteral("t"));
    QCOMPARE(Texts(t, "v"), shown);
    // Rows stored here later still find their places among them.
    t.Last();
    t.Edit();
    t.FieldByName("v")->SetText(QStringLiteral("z"));
    t.Post();
    QCOMPARE(Texts(t, "v").last(), QStringLiteral("z"));
}

// Rows come in the server's binary form, but a type whose binary form is not read here
// is asked for as text: either way each value reads as it does from the text form.
void TestServerDesk::binaryRowsReadAsTextRows() {
    // The values sit at the edges of their types: the least smallint, both ends of bigint, empty
    // and missing values, and the first and last day of the four-digit years. The dates before
    // Christ, at infinity and in the year 10000 lie outside those years and must still read the
    // same in both forms.
    ServerDesk s(QStringLiteral(
        "CREATE TABLE t (id integer PRIMARY KEY, s smallint, b bigint, f boolean, r real, d double precision, "
        "  t text, c varchar(8), dt date, bin bytea);"
        "INSERT INTO t VALUES (1, -32768, 9223372036854775807, true, 1.5, -2.25, '', 'abc', '0001-01-01', '\\x00ff'),"
        "  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        "  (3, 7, -9223372036854775808, false, -0.125, 1e300, 'šđč', '', '9999-12-31', ''),"
        "  (4, 0, 0, true, 0, 0, 'x', 'y', '1999-12-31', '\\x41'),"
        "  (5, 1, 1, false, 1, 1, 'z', 'w', '2000-02-29', NULL),"
        "  (6, 2, 2, true, 2, 2, 'q', 'r', '0044-03-15 BC', NULL),"
        "  (7, 3, 3, true, 3, 3, 'q', 'r', 'infinity', NULL), (8, 4, 4, true, 4, 4, 'q', 'r', '10000-01-01', NULL);"
        "CREATE TABLE u (id integer PRIMARY KEY, n numeric(8,2), ts timestamp, dt date);"
        "INSERT INTO u VALUES (1, 12.34, '2024-03-05 10:11:12', '2024-03-05'), (2, NULL, NULL, NULL);"));
    // Each call takes a new station, so the two forms are read in separate sessions. The
    // connection is opened first because the switch is on the engine's own object, and it must be
    // set before the first table is read. The cast throws if the desk is not on a PostgreSQL
    // server.
    const auto read = [](bool binary, const char* table) {
        Station d;
        d.conn.Open();
        dynamic_cast<pg::Database&>(d.conn.Handle()).SetBinaryRows(binary);
        QStringList values;
        // Twice: the second time the statement is the session's known one.
        for (int run = 0; run < 2; ++run) {
            db::TableDataset t;
            d.OpenTable(t, QString::fromLatin1(table));
            for (int r = 0; r < t.RecordCount(); ++r)
                for (int f = 0; f < t.FieldCount(); ++f)
                    values << QStringLiteral("%1=%2 (%3)").arg(t.FieldAt(f)->Name(), t.TextAt(r, f), t.ValueAt(r, f).toString());
        }
        return values;
    };
    for (const char* table : {"t", "u"}) {
        const QStringList text = read(false, table);
        // Guards against two lists that are equal only because both are short. Table t has 8 rows
        // of 10 columns read twice, which makes 160 values; u has 2 rows of 4 columns read twice,
        // 16.
        QCOMPARE(text.size(), table == std::string_view("t") ? 160 : 16);
        QCOMPARE(read(true, table), text);
    }
}

void TestServerDesk::tableMadeAfterTheOthersOpenedIsFound() {
    ServerDesk s;
    Station d;
    // The desk's tables are opened before the server gets the new table and column, so anything
    // the desk learned about the database by then knows neither of them.
    d.OpenAll();
    s.server.Exec(QStringLiteral("CREATE TABLE nova (id integer PRIMARY KEY, v text); INSERT INTO nova VALUES (1, 'n');"
                                 "ALTER TABLE Revers ADD COLUMN napomena text DEFAULT 'nema'"));
    db::TableDataset t;
    d.OpenTable(t, QStringLiteral("nova"));
    QCOMPARE(Texts(t, "v"), QStringList{"n"});
    // A table opened again is read as it is now.
    d.reversi.Close();
    d.reversi.Open();
    QCOMPARE(d.reversi.FieldByName("napomena")->Text(), QStringLiteral("nema"));
}

// Counts the runs of statements that read a table's rows.
struct RowReads : db::engine::Trace {
    std::string from;
    int runs = 0;
    explicit RowReads(const char* table) : from(std::string("FROM \"") + table + "\"") {}
    // Matches the table's name in quotes straight after FROM, so an INSERT INTO the same table is
    // not counted. The comparison gives 0 or 1, which is added to the count.
    void Executed(std::string_view sql) override { runs += sql.find(from) != std::string_view::npos; }
};

// "reads" is how often the items may be fetched while a new loan is stored. It is 0 only where the
// server's key rules out items for a loan that is not there yet.
void TestServerDesk::newLoansItemsAreNotReadWhereTheServerChecksTheirLink_data() {
    QTest::addColumn<QString>("items");
    QTest::addColumn<int>("reads");
    QTest::newRow("a foreign key") << QString() << 0;
    QTest::newRow("no foreign key") << "ALTER TABLE Stavke_Reversa DROP CONSTRAINT \"Stavke_Reversa_ID_Reversa_fkey\"" << 1;
    // NOT VALID checks rows stored from now on but not those already there. One of these could
    // already name the new loan's ID, so the items have to be read.
    QTest::newRow("a foreign key not checked yet on the rows there") << "ALTER TABLE Stavke_Reversa DROP CONSTRAINT \"Stavke_Reversa_ID_Reversa_fkey\";"
                                                                        "ALTER TABLE Stavke_Reversa ADD FOREIGN KEY (\"ID_Reversa\") "
                                                                        "REFERENCES \"Revers\" (\"ID\") NOT VALID"
                                                                     << 1;
    // Checked only at commit, an item may be written before its loan, so the key does not prove
    // that a new loan has none.
    QTest::newRow("a foreign key checked at commit") << "ALTER TABLE Stavke_Reversa ALTER CONSTRAINT \"Stavke_Reversa_ID_Reversa_fkey\" "
                                                        "DEFERRABLE INITIALLY DEFERRED"
                                                     << 1;
}

// A new loan cannot have items yet where the server lets an item name only a loan that
// is there: the browser shows none without asking. Items stored for it show.
void TestServerDesk::newLoansItemsAreNotReadWhereTheServerChecksTheirLink() {
    QFETCH(QString, items);
    QFETCH(int, reads);
    ServerDesk s;
    if (!items.isEmpty()) s.server.Exec(items);
    Station d;
    d.OpenAll();
    // Hooked in after OpenAll, so the reads of opening the tables are not counted. It is declared
    // after the station and destroyed before it, so it has to be unhooked at the end, or the
    // connection would keep a pointer to an object that is gone.
    RowReads trace("Stavke_Reversa");
    d.conn.Handle().SetTrace(&trace);
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(1);
    d.reversi.Post();
    QCOMPARE(trace.runs, reads);
    QCOMPARE(d.stavke.RecordCount(), 0);
    QCOMPARE(d.clanovi.FieldByName("ID")->Value(), QVariant(qlonglong(1)));
    d.stavke.Append();
    d.stavke.FieldByName("ID_Naslova")->SetValue(10);
    d.stavke.Post();
    // Leaving the loan and coming back makes the items table look up this loan's rows again, so
    // the stored item has to be found and not merely still be on show.
    d.reversi.Prior();
    d.reversi.Next();
    QCOMPARE(Texts(d.stavke, "ID_Naslova"), QStringList{"10"});
    d.conn.Handle().SetTrace(nullptr);
}

void TestServerDesk::tableWithoutKeyIsShownNotStored() {
    ServerDesk s(QStringLiteral("CREATE TABLE biljeska (tekst text); INSERT INTO biljeska VALUES ('a'), ('a');"));
    Station d;
    db::TableDataset t;
    d.OpenTable(t, QStringLiteral("biljeska"));
    QCOMPARE(Texts(t, "tekst"), (QStringList{"a", "a"}));
    const QString refused = QStringLiteral("Tabela \"biljeska\" nema primarni ključ, pa se u njoj zapisi ne mogu ni sačuvati ni menjati.");
    t.Edit();
    t.FieldByName("tekst")->SetText(QStringLiteral("b"));
    QCOMPARE(failureOf([&] { t.Post(); }), refused);
    QCOMPARE(t.State(), db::DataSetState::Edit);
    t.Cancel();
    t.Append();
    t.FieldByName("tekst")->SetText(QStringLiteral("c"));
    QCOMPARE(failureOf([&] { t.Post(); }), refused);
    t.Cancel();
    QCOMPARE(failureOf([&] { t.Delete(); }), refused);
    QCOMPARE(s.server.Column("SELECT tekst FROM biljeska"), (QStringList{"a", "a"}));
}

void TestServerDesk::keysTheServerAssigns_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("identity") << "id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    QTest::newRow("serial") << "id serial PRIMARY KEY";
}

// A key the server assigns is left to it when the record gives it no value.
void TestServerDesk::keysTheServerAssigns() {
    QFETCH(QString, key);
    ServerDesk s(QStringLiteral("CREATE TABLE t (%1, v text); INSERT INTO t (v) VALUES ('a');").arg(key));
    Station d;
    db::TableDataset t;
    d.OpenTable(t, QStringLiteral("t"));
    // The column is a primary key and so may not be NULL, but the desk must not demand a value
    // that the server fills in.
    QVERIFY(!t.FieldByName("id")->Required());
    t.Append();
    // The default of a column applies only when the INSERT leaves the column out; a NULL sent
    // along would be refused by the key. The first row took 1, so this one gets 2.
    t.FieldByName("id")->SetValue(QVariant());
    t.FieldByName("v")->SetText(QStringLiteral("b"));
    t.Post();
    QCOMPARE(t.FieldByName("id")->Value(), QVariant(qlonglong(2)));
    QCOMPARE(s.server.Column("SELECT id || v FROM t ORDER BY id"), (QStringList{"1a", "2b"}));
}

void TestServerDesk::refusalsReadAsOnTheFile_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("values");  // field=value of a new record; none: delete the first
    QTest::addColumn<QString>("message");
    QTest::newRow("unique") << "Naslov" << QStringList{"Naziv=x", "Sifra_Naslova=A-1"}
                            << "UNIQUE constraint failed: Naslov.Sifra_Naslova";
    QTest::newRow("two-column key") << "Stavke_Reversa" << QStringList{"ID_Reversa=1", "ID_Naslova=10"}
                                    << "UNIQUE constraint failed: Stavke_Reversa.ID_Reversa, Stavke_Reversa.ID_Naslova";
    QTest::newRow("foreign key") << "Stavke_Reversa" << QStringList{"ID_Reversa=1", "ID_Naslova=99"}
                                 << "Zapis se poziva na zapis koji ne postoji (FOREIGN KEY constraint failed).";
    QTest::newRow("still referred to") << "Clan" << QStringList{}
                                       << "Zapis ne može da se obriše: na njega se pozivaju drugi zapisi (FOREIGN KEY "
                                          "constraint failed).";
}

void TestServerDesk::refusalsReadAsOnTheFile() {
    QFETCH(QString, table);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    // Takes either kind of desk, as long as it has OpenTable, so file and server go through the
    // same steps. QCOMPARE cannot be used in a function that returns a value; whatever else goes
    // wrong is therefore added in brackets to the message, and the one comparison with the
    // expected words catches it.
    auto attempt = [&](auto& d) {
        db::TableDataset t;
        d.OpenTable(t, table);
        const int rows = t.RecordCount();
        QString failed;
        if (values.isEmpty()) {
            failed = failureOf([&] { t.Delete(); });
        } else {
            t.Append();
            for (const QString& v : values) t.FieldByName(v.section('=', 0, 0))->SetText(v.section('=', 1));
            failed = failureOf([&] { t.Post(); });
            // Still pending, as typed.
            if (t.State() != db::DataSetState::Insert) failed += QStringLiteral(" [not pending]");
            for (const QString& v : values)
                if (t.FieldByName(v.section('=', 0, 0))->Text() != v.section('=', 1)) failed += QStringLiteral(" [value lost]");
            t.Cancel();
        }
        if (t.RecordCount() != rows) failed += QStringLiteral(" [rows changed]");
        return failed;
    };
    QString onFile;
    {
        // The desk on the file is done and closed before ServerDesk sets PROJEKAT_SERVER.
        Desk file;
        onFile = attempt(file);
    }
    QString onServer;
    {
        ServerDesk s;
        Station d;
        onServer = attempt(d);
    }
    QCOMPARE(onFile, message);
    QCOMPARE(onServer, message);
}

void TestServerDesk::twoDesksStoreLoansAtOnce() {
    ServerDesk s;
    Station a, b;
    a.OpenAll();
    b.OpenAll();
    // Each desk begins its loan before the other stores its own.
    for (int i = 0; i < 5; ++i) {
        a.reversi.Append();
        a.reversi.FieldByName("ID_Clana")->SetValue(1);
        b.reversi.Append();
        b.reversi.FieldByName("ID_Clana")->SetValue(2);
        a.reversi.Post();
        b.reversi.Post();
        a.stavke.Append();
        a.stavke.FieldByName("ID_Naslova")->SetValue(10);
        b.stavke.Append();
        b.stavke.FieldByName("ID_Naslova")->SetValue(11);
        b.stavke.Post();
        a.stavke.Post();
    }
    QCOMPARE(s.server.Exec("SELECT count(DISTINCT ID) FROM Revers WHERE ID > 3"), QStringLiteral("10"));
    // Desk a lends title 10 to member 1 and desk b title 11 to member 2, so the title is 9 plus
    // the member in each pair. An item that ended up under the other desk's loan would not match,
    // and the count would fall below 10.
    QCOMPARE(s.server.Exec("SELECT count(*) FROM Revers r JOIN Stavke_Reversa i ON i.ID_Reversa = r.ID "
                           "WHERE r.ID > 3 AND i.ID_Naslova = 9 + r.ID_Clana"),
             QStringLiteral("10"));
}

void TestServerDesk::lostAnswerIsAskedForNeverStoredTwice_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("cut");    // -1: the request is lost; n: the answer is cut after its n-th command
    QTest::addColumn<bool>("done");  // the server holds the change
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("notes");  // the database has the desks' notes of their stores
    // The answer's commands: the store's note (its transaction's id), then the statement,
    // then the end.
    for (const char* action : {"new loan", "changed loan", "deleted loan"}) {
        QTest::addRow("%s, request lost", action) << action << -1 << false << "pending" << true;
        QTest::addRow("%s, no answer", action) << action << 0 << true << "stored" << true;
        QTest::addRow("%s, answer lost after the id", action) << action << 1 << true << "stored" << true;
        QTest::addRow("%s, answer lost after the statement", action) << action << 2 << true << "stored" << true;
    }
    // A server never upgraded has no notes: without the id a new row cannot be told from
    // any other, and the desk says so.
    QTest::addRow("new loan, request lost, no notes") << "new loan" << -1 << false << "unknown" << false;
    QTest::addRow("new loan, no answer, no notes") << "new loan" << 0 << true << "unknown" << false;
    QTest::addRow("new loan, answer lost after the id, no notes") << "new loan" << 1 << true << "stored" << false;
    QTest::addRow("changed loan, no answer, no notes") << "changed loan" << 0 << true << "stored" << false;
}

// A store whose answer is lost is asked for on a new connection before the desk says
// anything: committed is shown as stored, with what the server holds; not committed
// stays pending and is stored once when stored again; a new loan that cannot be told
// apart is said to be unknown, never stored a second time unasked.
void TestServerDesk::lostAnswerIsAskedForNeverStoredTwice() {
    QFETCH(QString, action);
    QFETCH(int, cut);
    QFETCH(bool, done);
    QFETCH(QString, shown);
    QFETCH(bool, notes);
    ServerDesk s;
    if (!notes) s.server.Exec(QStringLiteral("DROP TABLE \"Projekat_Cuvanja\""));
    Relay link(s.server.ConnInfo());
    qputenv("PROJEKAT_SERVER", link.ConnInfo().toUtf8());
    Station d;
    d.reversi.Open();
    if (action == "deleted loan") d.reversi.Last();
    const auto act = [&] {
        if (action == "new loan") {
            d.reversi.Append();
            d.reversi.FieldByName("ID_Clana")->SetValue(3);
            d.reversi.FieldByName("Datum")->SetText("7.3.2024.");
            d.reversi.Post();
        } else if (action == "changed loan") {
            d.reversi.Edit();
            d.reversi.FieldByName("Datum")->SetText("8.8.2024");
            d.reversi.Post();
        } else {
            d.reversi.Delete();
        }
    };
    const auto held = [&] {
        if (action == "new loan") return s.server.Exec("SELECT count(*) FROM Revers") == "4";
        if (action == "changed loan") return s.server.Exec("SELECT Datum FROM Revers WHERE ID = 1") == "2024-08-08";
        return s.server.Exec("SELECT count(*) FROM Revers WHERE ID = 3") == "0";
    };
    if (cut < 0) link.LoseRequest();
    else link.CutAnswerAfter(cut);
    std::optional<db::ErrorKind> failure;
    QString message;
    try {
        act();
    } catch (const db::Error& e) {
        failure = e.kind();
        message = e.message();
    }
    QCOMPARE(held(), done);
    QCOMPARE(s.server.Count("Revers"), 3 + (action == "new loan" && done) - (action == "deleted loan" && done));
    if (shown == "stored") {
        QVERIFY2(!failure, qPrintable(message));
        QCOMPARE(d.reversi.State(), db::DataSetState::Browse);
        if (action == "new loan") {
            QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
            QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("7.3.2024"));
        }
        if (action == "changed loan") QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("8.8.2024"));
        QCOMPARE(d.reversi.RecordCount(), action == "deleted loan" ? 2 : action == "new loan" ? 4 : 3);
        return;
    }
    QVERIFY(failure);
    QCOMPARE(d.reversi.RecordCount(), action == "new loan" ? 4 : 3);
    if (shown == "unknown") {
        QCOMPARE(*failure, db::ErrorKind::OutcomeUnknown);
        QVERIFY2(message.contains(QStringLiteral("da li je zapis sačuvan")), qPrintable(message));
        QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
        QCOMPARE(d.reversi.FieldByName("ID_Clana")->Value(), QVariant(qlonglong(3)));
        return;
    }
    // Not stored: pending as it was, and stored once when stored again, with no word of
    // another user.
    QCOMPARE(*failure, db::ErrorKind::ConnectionLost);
    if (action == "new loan") {
        QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
        d.reversi.Post();
        QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
    } else if (action == "changed loan") {
        QCOMPARE(d.reversi.State(), db::DataSetState::Edit);
        d.reversi.Post();
    } else {
        d.reversi.Delete();
    }
    QVERIFY(held());
}

// The notes of stores stay as many as the desks: each desk rewrites its own row, and
// rows not written for a week go with a desk's first store on its connection.
void TestServerDesk::storesAreNotedInARowPerDeskAndOldOnesSwept() {
    ServerDesk s;
    s.server.Exec("INSERT INTO \"Projekat_Cuvanja\" VALUES ('week old', 1, now() - interval '8 days'), "
                  "('day old', 1, now() - interval '1 day')");
    Station a, b;
    a.reversi.Open();
    b.reversi.Open();
    for (int i = 0; i < 3; ++i) {
        a.reversi.Edit();
        a.reversi.FieldByName("Datum")->SetText(QStringLiteral("%1.8.2024").arg(i + 1));
        a.reversi.Post();
    }
    b.reversi.Last();
    b.reversi.Delete();
    QCOMPARE(s.server.Exec("SELECT string_agg(who || ' ' || \"Broj\", ',' ORDER BY \"Broj\", who) FROM "
                           "(SELECT CASE WHEN \"Kljuc\" LIKE '%old' THEN \"Kljuc\" ELSE 'desk' END who, \"Broj\" "
                           "FROM \"Projekat_Cuvanja\") t"),
             QStringLiteral("day old 1,desk 1,desk 3"));
}

// The owner drops the notes while a desk is connected: its next store, refused for its
// note, is stored without one.
void TestServerDesk::notesGoneMeanwhileTheStoreStillStores() {
    ServerDesk s;
    Station d;
    d.reversi.Open();
    for (int day = 1; day <= 2; ++day) {
        d.reversi.Edit();
        d.reversi.FieldByName("Datum")->SetText(QStringLiteral("%1.8.2024").arg(day));
        d.reversi.Post();
        if (day == 1) {
            QCOMPARE(s.server.Count("Projekat_Cuvanja"), 1);
            s.server.Exec("DROP TABLE \"Projekat_Cuvanja\"");
        }
    }
    QCOMPARE(s.server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-08-02"));
}

void TestServerDesk::storeNotToldIsAskedForWhenStoredAgain_data() {
    QTest::addColumn<bool>("committed");  // the server took the first store
    QTest::newRow("committed, its answer lost") << true;
    QTest::newRow("its request lost") << false;
}

// The server out of reach just after a new loan's answer was lost: its fate cannot be
// told yet. Stored again as it was once the server is back, it is asked for first and
// the loan is there once, whatever became of the first store.
void TestServerDesk::storeNotToldIsAskedForWhenStoredAgain() {
    QFETCH(bool, committed);
    ServerDesk s;
    Relay link(s.server.ConnInfo());
    qputenv("PROJEKAT_SERVER", link.ConnInfo().toUtf8());
    Station d;
    d.reversi.Open();
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.FieldByName("Datum")->SetText("7.3.2024.");
    link.RefuseAfterTheFault();
    if (committed) link.CutAnswerAfter(0);
    else link.LoseRequest();
    try {
        d.reversi.Post();
        QFAIL("stored with the server out of reach");
    } catch (const db::Error& e) {
        QCOMPARE(e.kind(), db::ErrorKind::OutcomeUnknown);
    }
    QCOMPARE(s.server.Count("Revers"), committed ? 4 : 3);
    QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
    link.Resume();
    d.reversi.Post();
    QCOMPARE(d.reversi.State(), db::DataSetState::Browse);
    QCOMPARE(d.reversi.FieldByName("ID")->Value(), QVariant(qlonglong(4)));
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("7.3.2024"));
    QCOMPARE(s.server.Count("Revers"), 4);
}

void TestServerDesk::postTakesAtMostTwoRoundTrips_data() {
    QTest::addColumn<bool>("again");  // a second loan, its statements prepared by now
    QTest::newRow("the first loan") << false;
    QTest::newRow("the next loan") << true;
}

// A new loan's Post over the network: its store (with the read of its transaction's id,
// pipelined) and the read of its member, each one request; nothing else waits.
void TestServerDesk::postTakesAtMostTwoRoundTrips() {
    QFETCH(bool, again);
    ServerDesk s;
    Relay link(s.server.ConnInfo());
    qputenv("PROJEKAT_SERVER", link.ConnInfo().toUtf8());
    Station d;
    d.OpenAll();
    const auto post = [&] {
        d.reversi.Append();
        d.reversi.FieldByName("ID_Clana")->SetValue(2);
        d.reversi.Post();
    };
    if (again) post();
    const int before = link.Requests();
    post();
    QVERIFY2(link.Requests() - before <= 2, qPrintable(QString::number(link.Requests() - before)));
    QCOMPARE(d.clanovi.FieldByName("Ime")->Text(), QStringLiteral("Ana"));
}

void TestServerDesk::stalledLinkIsGivenUpWithTheRecordKept_data() {
    QTest::addColumn<bool>("byTheUser");  // else by the wait's limit
    QTest::newRow("the wait's limit") << false;
    QTest::newRow("given up by the user") << true;
}

// A link that stops forwarding without closing: the wait ends (at its limit, or when
// the user gives it up), the change is found not made and stays pending as typed, and
// is stored once the link is back.
void TestServerDesk::stalledLinkIsGivenUpWithTheRecordKept() {
    QFETCH(bool, byTheUser);
    ServerDesk s;
    Relay link(s.server.ConnInfo());
    qputenv("PROJEKAT_SERVER", link.ConnInfo().toUtf8());
    Station d;
    d.reversi.Open();
    int told = 0;
    if (byTheUser)
        db::engine::SetWaitObserver([&](int) { return ++told != 3; });  // the user gives up the store's wait
    else
        dynamic_cast<pg::Database&>(d.conn.Handle()).Server().SetWaitLimit(300);
    struct Unset {
        ~Unset() { db::engine::SetWaitObserver(nullptr); }
    } unset;
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("8.8.2024");
    link.Stall();
    const QString message = failureOf([&] { d.reversi.Post(); });
    QVERIFY2(message.contains(QStringLiteral("ništa nije promenjeno")), qPrintable(message));
    QCOMPARE(told >= 3, byTheUser);
    QCOMPARE(d.reversi.State(), db::DataSetState::Edit);
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("8.8.2024"));
    QCOMPARE(s.server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-03-05"));
    link.Resume();
    d.reversi.Post();
    QCOMPARE(s.server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-08-08"));
}

// After a server restart or a reset link the first read connects again and runs; a
// store says so, and is stored when stored again.
void TestServerDesk::readAfterALostConnectionRunsAgain() {
    ServerDesk s;
    Station d;
    d.reversi.Open();
    const QString others = QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                          "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    QCOMPARE(s.server.Exec(others), QStringLiteral("1"));
    d.reversi.Close();
    d.reversi.Open();
    QCOMPARE(d.reversi.RecordCount(), 3);
    QCOMPARE(s.server.Exec(others), QStringLiteral("1"));
    d.reversi.Edit();
    d.reversi.FieldByName("Datum")->SetText("8.8.2024");
    const QString message = failureOf([&] { d.reversi.Post(); });
    QVERIFY2(message.contains(QStringLiteral("ništa nije promenjeno")), qPrintable(message));
    d.reversi.Post();
    QCOMPARE(s.server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-08-08"));
}

void TestServerDesk::lostUpdateIsFoundBothWays() {
    ServerDesk s;
    Station a, b;
    a.OpenTable(a.members, QStringLiteral("Clan"));
    b.OpenTable(b.members, QStringLiteral("Clan"));
    a.members.Edit();
    a.members.FieldByName("Ime")->SetText(QStringLiteral("A"));
    a.members.Post();
    b.members.Edit();
    b.members.FieldByName("Ime")->SetText(QStringLiteral("B"));
    QCOMPARE(failureOf([&] { b.members.Post(); }), kChanged);
    QCOMPARE(b.members.State(), db::DataSetState::Edit);
    QCOMPARE(b.members.FieldByName("Ime")->Text(), QStringLiteral("B"));
    // The refused record is dropped and the table read again. Only then does b know the name "A",
    // and its next change is accepted. Desk a still holds "A" as read, so now its change is the
    // one refused.
    b.members.Cancel();
    b.members.Close();
    b.members.Open();
    // And the other way: b's change now goes first.
    b.members.Edit();
    b.members.FieldByName("Ime")->SetText(QStringLiteral("B"));
    b.members.Post();
    a.members.Edit();
    a.members.FieldByName("Ime")->SetText(QStringLiteral("A2"));
    QCOMPARE(failureOf([&] { a.members.Post(); }), kChanged);
    QCOMPARE(s.server.Exec("SELECT Ime FROM Clan WHERE ID = 1"), QStringLiteral("B"));
    // A record the other desk deleted.
    a.members.Cancel();
    // Both desks read their rows before the delete, so a still shows the record that b removes. It
    // has to be a member no loan refers to, or the foreign key would refuse the delete.
    a.members.Last();
    b.members.Last();
    b.members.Delete();
    a.members.Edit();
    a.members.FieldByName("Ime")->SetText(QStringLiteral("gone"));
    QCOMPARE(failureOf([&] { a.members.Post(); }), kDeleted);
    QCOMPARE(s.server.Count("Clan"), 2);
}

void TestServerDesk::deleteOfARowTheOtherDeskChangedIsRefused() {
    ServerDesk s;
    Station a, b;
    a.OpenTable(a.members, QStringLiteral("Clan"));
    b.OpenTable(b.members, QStringLiteral("Clan"));
    a.members.Last();
    b.members.Last();
    a.members.Edit();
    a.members.FieldByName("Adresa")->SetText(QStringLiteral("Nis"));
    a.members.Post();
    // Desk b changed nothing itself; the address stored by a since b read the row is enough to
    // refuse the delete. The record stays on the desk's list and on the server.
    QCOMPARE(failureOf([&] { b.members.Delete(); }), kChanged);
    QCOMPARE(b.members.RecordCount(), 3);
    QCOMPARE(s.server.Exec("SELECT Adresa FROM Clan WHERE ID = 3"), QStringLiteral("Nis"));
}

void TestServerDesk::serverStoppedWhileARecordIsPending() {
    OwnServer own;
    ServerDesk s(kDeskRows, own.ConnInfo());
    Station d;
    d.OpenAll();
    d.reversi.Append();
    d.reversi.FieldByName("ID_Clana")->SetValue(3);
    d.reversi.FieldByName("Datum")->SetText(QStringLiteral("9.3.2024"));
    own.Kill();
    const QString message = failureOf([&] { d.reversi.Post(); });
    QVERIFY2(message.startsWith(QLatin1String("Veza sa serverom baze podataka je prekinuta")), qPrintable(message));
    QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
    QCOMPARE(d.reversi.FieldByName("ID_Clana")->Text(), QStringLiteral("3"));
    QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("9.3.2024"));
    // Still away: said again, still pending.
    QVERIFY(failureOf([&] { d.reversi.Post(); }).startsWith(QLatin1String("Veza sa serverom baze podataka je prekinuta")));
    own.Restart();
    QCOMPARE(s.server.Count("Revers"), 3);
    d.reversi.Post();
    QCOMPARE(d.reversi.State(), db::DataSetState::Browse);
    QCOMPARE(s.server.Exec("SELECT ID || ' ' || ID_Clana || ' ' || Datum FROM Revers WHERE ID > 3"),
             QStringLiteral("4 3 2024-03-09"));
    // The loan's item is stored on the connection made again.
    d.stavke.Append();
    d.stavke.FieldByName("ID_Naslova")->SetValue(10);
    d.stavke.Post();
    QCOMPARE(s.server.Exec("SELECT count(*) FROM Stavke_Reversa WHERE ID_Reversa = 4"), QStringLiteral("1"));
}

// The rights the README gives a desk's user, and no more: loans stored, one with an ID
// typed by hand (which moves the counter), changed and their items deleted.
// A desk's login with the rights the README gives: a desk's work, its loans recorded as
// issued by it; never a loan's key, which could move the counter to its end, nor who
// issued a loan. A typed key that leaves a counter no room is refused for the owner too.
void TestServerDesk::deskUserNeedsOnlyRowRights() {
    ServerDesk s;
    {
        pg::Database owner(s.server.ConnInfo(), 1000);
        db::desk::Upgrade(owner);
    }
    const QString role = s.server.Name() + QStringLiteral("_desk");
    s.server.Exec(QStringLiteral("CREATE ROLE %1 LOGIN; REVOKE ALL ON DATABASE %2 FROM PUBLIC; GRANT CONNECT ON DATABASE %2 TO %1;"
                                 "GRANT USAGE ON SCHEMA public TO %1;"
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON Clan, Naslov, Stavke_Reversa TO %1;"
                                 "GRANT SELECT, DELETE, INSERT (ID_Clana, Datum), UPDATE (ID_Clana, Datum) ON Revers TO %1;"
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON \"Projekat_Cuvanja\" TO %1")
                      .arg(role, s.server.Name()));
    const QString desk = s.server.ConnInfo() + QStringLiteral(" user=") + role;
    qputenv("PROJEKAT_SERVER", desk.toUtf8());
    {
        Station d;
        d.OpenAll();
        for (int i = 0; i < 2; ++i) {
            d.reversi.Append();
            d.reversi.FieldByName("ID_Clana")->SetValue(1);
            d.reversi.Post();
        }
        d.reversi.Edit();
        d.reversi.FieldByName("Datum")->SetText(QStringLiteral("2.2.2025"));
        d.reversi.Post();
        d.stavke.Append();
        d.stavke.FieldByName("ID_Naslova")->SetValue(10);
        d.stavke.Post();
        d.stavke.Delete();
        d.members.SetConnection(&d.conn);
        d.members.SetTableName(QStringLiteral("Clan"));
        d.members.Open();
        d.members.Last();
        d.members.Delete();
        // A loan's key typed by hand is refused, with the loan pending as typed.
        d.reversi.Append();
        d.reversi.FieldByName("ID")->SetValue(2147483647);
        QCOMPARE(failureOf([&] { d.reversi.Post(); }).startsWith(QLatin1String("Pristup bazi podataka je odbijen")), true);
        QCOMPARE(d.reversi.State(), db::DataSetState::Insert);
        d.reversi.Cancel();
    }
    QCOMPARE(s.server.Exec("SELECT string_agg(ID || ' ' || coalesce(Datum || '', '-') || ' ' || Izdao, ',' ORDER BY ID) "
                           "FROM Revers WHERE ID > 3"),
             QStringLiteral("4 - %1,5 2025-02-02 %1").arg(role));
    // Its stores were noted, in one row of its own.
    QCOMPARE(s.server.Exec("SELECT count(*) || ' ' || max(\"Broj\") FROM \"Projekat_Cuvanja\""), QStringLiteral("1 6"));
    QCOMPARE(s.server.Count("Stavke_Reversa"), 3);
    QCOMPARE(s.server.Count("Clan"), 2);
    pg::Client raw(desk.toStdString(), 1000);
    for (const char* sql : {"UPDATE \"Revers\" SET \"ID\" = 2147483647 WHERE \"ID\" = 4",
                            "UPDATE \"Revers\" SET \"Izdao\" = 'someone else' WHERE \"ID\" = 4",
                            "INSERT INTO \"Revers\" (\"ID_Clana\", \"Izdao\") VALUES (1, 'someone else')"}) {
        try {
            raw.Exec(sql);
            QFAIL(sql);
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::AccessDenied);
        }
    }
    pg::Client owner(s.server.ConnInfo().toStdString(), 1000);
    try {
        owner.Exec("INSERT INTO \"Revers\" (\"ID\") VALUES (2147483647)");
        QFAIL("a key that leaves no room was taken");
    } catch (const db::Error& e) {
        QCOMPARE(e.kind(), db::ErrorKind::KeyRangeExhausted);
        QVERIFY2(e.message().startsWith(QLatin1String("Broj 2147483647 ne ostavlja mesta")), qPrintable(e.message()));
    }
    QCOMPARE(owner.Exec("INSERT INTO \"Revers\" (\"ID_Clana\") VALUES (1) RETURNING \"ID\"").Text(0, 0), QStringLiteral("6"));
    s.server.Exec(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
}

void TestServerDesk::namedServerIsUsedOrSaidToBeMissing_data() {
    QTest::addColumn<QByteArray>("ini");        // Projekat.ini's text; empty: none
    QTest::addColumn<bool>("fileThere");        // a Projekat.mdb in the folder
    QTest::addColumn<QString>("failure");       // the start of Open's message (%1: the file); empty: opens
    const QByteArray down = "[Server]\nConnection=host=" + QDir::tempPath().toUtf8() + "/no-server-here dbname=biblioteka\n";
    QTest::newRow("nothing named: the file") << QByteArray() << true << QString();
    QTest::newRow("nothing named, no file") << QByteArray() << false << QStringLiteral("Datoteka '%1' nije pronađena.");
    QTest::newRow("server down") << down << false
                                 << QStringLiteral("Veza sa serverom baze podataka nije uspostavljena (server %1/no-server-here, baza biblioteka): ")
                                        .arg(QDir::tempPath());
    QTest::newRow("server down, a file there too") << down << true << QStringLiteral("Veza sa serverom baze podataka nije uspostavljena");
    QTest::newRow("password in our file") << QByteArray("[Server]\nConnection=host=db1 password=secret\n") << true
                                          << QStringLiteral("Niska za vezu sa serverom baze podataka (");
}

void TestServerDesk::namedServerIsUsedOrSaidToBeMissing() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, fileThere);
    QFETCH(QString, failure);
    QTemporaryDir folder;
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString file = folder.filePath(QStringLiteral("Projekat.mdb"));
    if (fileThere) CreateDatabase(file, kDeskRows);
    if (failure.contains(QLatin1String("%1"))) failure = failure.arg(QFileInfo(file).absoluteFilePath());
    if (!ini.isEmpty()) {
        QFile f(folder.filePath(QStringLiteral("Projekat.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QString message;
    {
        Station d;
        message = failureOf([&] { d.conn.Open(); });
        if (message.isEmpty()) QCOMPARE(d.conn.FilePath(), QFileInfo(file).absoluteFilePath());
    }
    QDir::setCurrent(old);
    QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.startsWith(failure), qPrintable(message));
    // No file made where there was none, and one that was there left as it was.
    QCOMPARE(QFileInfo::exists(file), fileThere);
}

void TestServerDesk::tlsSettingsAreLibpqs_data() {
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<QStringList>("heard");    // what the server heard first, connection by connection
    QTest::addColumn<QString>("reason");       // in the message
    QTest::newRow("required") << "require" << QStringList{"TLS?"} << "SSL was required";
    // The listener refuses TLS before any certificate is shown, so this ends just as "require"
    // does. What counts is that libpq does not go on in plain form.
    QTest::newRow("certificate checked") << "verify-full" << QStringList{"TLS?"} << "SSL was required";
    // Here the refusal is accepted and the startup follows on the same connection. The failure
    // then comes from the listener hanging up, hence the other reason.
    QTest::newRow("preferred") << "prefer" << QStringList{"TLS?", "startup"} << "closed the connection";
    QTest::newRow("off") << "disable" << QStringList{"startup"} << "closed the connection";
}

// The TLS settings of a desk's Projekat.ini reach libpq as written: it asks the server
// for TLS, or not, and refuses to go on without it, as libpq has them. (A unix socket
// never carries TLS, so this server listens on the loopback.)
void TestServerDesk::tlsSettingsAreLibpqs() {
    QFETCH(QString, sslmode);
    QFETCH(QStringList, heard);
    QFETCH(QString, reason);
    FirstWords server;
    QTemporaryDir folder;
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder.path());
    {
        QFile f(folder.filePath(QStringLiteral("Projekat.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Server]\nConnection=host=127.0.0.1 port=%1 dbname=biblioteka gssencmode=disable sslmode=%2\n")
                    .arg(server.Port())
                    .arg(sslmode)
                    .toUtf8());
    }
    QString message;
    {
        Station d;
        message = failureOf([&] { d.conn.Open(); });
    }
    QDir::setCurrent(old);
    QVERIFY2(message.startsWith(QLatin1String("Veza sa serverom baze podataka nije uspostavljena (server 127.0.0.1, baza biblioteka): ")),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(server.Heard(), heard);
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Projekat.mdb"))));
}

QTEST_GUILESS_MAIN(TestServerDesk)
#include "test_server_desk.moc"
