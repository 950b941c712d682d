// Faults of the file and the disk while the program has the database open or is
// about to open it. Each fault ends in the standard error display with a clear
// message, the program goes on, and once the fault is gone the pending record stores.

#include "controls/Messages.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "tests/DeskFixture.h"
#include "tests/reliability/RelSupport.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Action = std::function<void()>;

// Runs an action as a slot of the program would, and returns what the standard
// error display showed (empty when nothing failed).
QString shown(const Action& action) {
    testing::AnswerBoxes boxes;
    ui::Guarded(action);
    return boxes.Texts().join(QLatin1Char('\n'));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into the same file (the same inode), as a disk or another program would.
void writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(0));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray garbage(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator rng(6);
    for (char& c : bytes) c = static_cast<char>(rng.bounded(256));
    return bytes;
}

// One fault: how it is made, how it is removed, and a word the message must hold.
struct Fault {
    Action make, remove;
};

enum class Kind { Removed, GarbageInPlace, GarbageReplaced, TruncatedEmpty, TruncatedHalf };

Fault fileFault(Kind kind, const QString& path) {
    const QString aside = path + QStringLiteral(".aside");
    // The original stays reachable under a second name, so removing the fault puts
    // back the very file (the inode) the program opened.
    auto keepOriginal = [path, aside] { QVERIFY(::link(QFile::encodeName(path), QFile::encodeName(aside)) == 0); };
    auto putBack = [path, aside] { QVERIFY(::rename(QFile::encodeName(aside), QFile::encodeName(path)) == 0); };
    auto saved = std::make_shared<QByteArray>();
    auto save = [path, saved] { *saved = readAll(path); };
    auto restore = [path, saved] { writeInPlace(path, *saved); };
    switch (kind) {
    case Kind::Removed:
        return {[=] { QVERIFY(::rename(QFile::encodeName(path), QFile::encodeName(aside)) == 0); }, putBack};
    case Kind::GarbageInPlace:
        return {[=] { save(); writeInPlace(path, garbage(saved->size())); }, restore};
    case Kind::GarbageReplaced:
        return {[=] {
                    keepOriginal();
                    QFile other(path + QStringLiteral(".new"));
                    QVERIFY(other.open(QIODevice::WriteOnly));
                    other.write(garbage(8192));
                    other.close();
                    QVERIFY(::rename(QFile::encodeName(other.fileName()), QFile::encodeName(path)) == 0);
                },
                putBack};
    case Kind::TruncatedEmpty:
        return {[=] { save(); QVERIFY(QFile::resize(path, 0)); }, restore};
    case Kind::TruncatedHalf:
        return {[=] { save(); QVERIFY(QFile::resize(path, saved->size() / 2)); }, restore};
    }
    return {};
}

void addFileFaultRows() {
    QTest::addColumn<Kind>("kind");
    // A part of the message, when the fault meets a store / an open.
    QTest::addColumn<QString>("onStore");
    QTest::addColumn<QString>("onOpen");
    QTest::newRow("removed") << Kind::Removed << "je uklonjena ili preimenovana dok je bila otvorena" << "nije pronađena";
    QTest::newRow("garbage written over it") << Kind::GarbageInPlace << "nije baza podataka" << "nije baza podataka";
    QTest::newRow("replaced by garbage") << Kind::GarbageReplaced << "nije baza podataka" << "nije baza podataka";
    QTest::newRow("truncated to nothing") << Kind::TruncatedEmpty << "je ispražnjena dok je bila otvorena" << "je prazna";
    QTest::newRow("truncated to half") << Kind::TruncatedHalf << "je oštećena" << "je oštećena";
}

// A new loan pending in the loans table, as "Novi revers" and the editor leave it.
void startLoan(db::TableDataset& loans) {
    loans.Append();
    loans.FieldByName(QStringLiteral("ID_Clana"))->SetValue(2);
    loans.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("1.2.2025"));
}

void verifyLoanPending(db::TableDataset& loans) {
    QCOMPARE(loans.State(), db::DataSetState::Insert);
    QVERIFY(loans.Modified());
    QCOMPARE(loans.FieldByName(QStringLiteral("ID_Clana"))->Text(), QStringLiteral("2"));
    QCOMPARE(loans.FieldByName(QStringLiteral("Datum"))->Text(), QStringLiteral("1.2.2025"));
}

// The loan is stored: a second connection finds it in a sound file.
void verifyLoanStored(db::TableDataset& loans) {
    QCOMPARE(loans.State(), db::DataSetState::Browse);
    const QVariant id = loans.FieldByName(QStringLiteral("ID"))->Value();
    QVERIFY(!id.isNull());
    rel::LoansOnly other;
    db::TableDataset& check = other.loans;
    check.Open();
    const int row = check.FindRow(check.FieldByName(QStringLiteral("ID"))->Index(), id);
    QVERIFY(row >= 0);
    QCOMPARE(check.TextAt(row, check.FieldByName(QStringLiteral("ID_Clana"))->Index()), QStringLiteral("2"));
    QCOMPARE(check.TextAt(row, check.FieldByName(QStringLiteral("Datum"))->Index()), QStringLiteral("1.2.2025"));
    const std::unique_ptr<db::engine::Statement> integrity = other.conn.Handle().Prepare("PRAGMA integrity_check");
    QVERIFY(integrity->Step());
    QCOMPARE(QByteArray(integrity->Column(0).s.data(), static_cast<qsizetype>(integrity->Column(0).s.size())), QByteArray("ok"));
    integrity->Reset();
}

constexpr int kNobody = 65534;

// Read-only files and folders do not stop root, and the tests run as root in CI: there
// this test runs again as user "nobody", from a copy of the test program and on a
// fixture database that user owns, both in a folder it can reach (REL_FIXTURE names
// the file). Returns true when the caller is to stop (the child did the work).
bool ranUnprivileged(const char* function) {
    if (::geteuid() != 0) return false;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        QTest::qSkip("runs as root and setpriv is missing: read-only files would not stop root", __FILE__, __LINE__);
        return true;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/rel_files_unprivileged-XXXXXX"));
    const QString copy = dir.filePath(QStringLiteral("rel_files"));
    const QString fixture = dir.filePath(QStringLiteral("db"));
    const bool ready = QFile::copy(QCoreApplication::applicationFilePath(), copy) && QDir().mkdir(fixture);
    [&] { QVERIFY(ready); }();
    if (!ready) return true;
    testing::CreateDatabase(fixture + QStringLiteral("/Projekat.mdb"), testing::kDeskRows);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    for (const QString& own : {fixture, fixture + QStringLiteral("/Projekat.mdb")})
        ::chown(QFile::encodeName(own).constData(), kNobody, kNobody);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("REL_FIXTURE"), fixture + QStringLiteral("/Projekat.mdb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(QStringLiteral("/tmp"));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString test = QString::fromLatin1(function) + QLatin1Char(':') + tag;
    child.start(setpriv, {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                          QStringLiteral("--clear-groups"), copy, test});
    // A hang is ended here, within ctest's limit for the suite, so that what the child
    // said up to then is shown.
    const bool finished = child.waitForFinished(240'000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    [&] {
        QVERIFY2(finished, qPrintable(output));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : FileFaults::%1(%2)").arg(QString::fromLatin1(function), tag)), qPrintable(output));
    }();
    return true;
}

// A read-only file or folder: made, and made writable again.
Fault readOnlyFault(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    ::stat(name.constData(), &st);
    const mode_t mode = st.st_mode & 07777;
    return {[=] { QVERIFY(::chmod(name.constData(), mode & ~mode_t(0222)) == 0); },
            [=] { QVERIFY(::chmod(name.constData(), mode) == 0); }};
}


// Leaves the file as a program that died in the middle of a store does: part of the
// change written into it, and the journal that undoes it next to it.
void leaveHotJournal(const QString& path) {
    const QString journalPath = path + QStringLiteral("-journal");
    QByteArray file, journal;
    {
        sqlite::Database engine(path, 5000);
        // More pages than the cache holds: the journal is synced and pages reach the file.
        engine.Exec("PRAGMA cache_size = 2");
        engine.Exec("BEGIN IMMEDIATE");
        engine.Exec("UPDATE \"Clan\" SET \"Adresa\" = hex(zeroblob(50000))");
        file = readAll(path);
        journal = readAll(journalPath);
        engine.Exec("ROLLBACK");
    }
    QVERIFY(!journal.isEmpty() && journal.at(0) != 0);
    writeInPlace(path, file);
    QFile j(journalPath);
    QVERIFY(j.open(QIODevice::WriteOnly));
    QCOMPARE(j.write(journal), journal.size());
}

// The database of the read-only cases: the one REL_FIXTURE names (prepared for the
// unprivileged run), else a fresh one; the current folder while it lives.
struct LoanFile {
    LoanFile() : path(qEnvironmentVariable("REL_FIXTURE")), oldCwd(QDir::currentPath()) {
        if (path.isEmpty()) {
            path = own.filePath(QStringLiteral("Projekat.mdb"));
            testing::CreateDatabase(path, testing::kDeskRows);
        }
        folder = QFileInfo(path).absolutePath();
        QDir::setCurrent(folder);
    }
    ~LoanFile() { QDir::setCurrent(oldCwd); }
    QTemporaryDir own;
    QString path, folder, oldCwd;
};
}  // namespace

Q_DECLARE_METATYPE(Kind)

class FileFaults : public QObject {
    Q_OBJECT

private slots:
    void faultWhileOpen_data() { addFileFaultRows(); }
    void faultWhileOpen() {
        QFETCH(Kind, kind);
        QFETCH(QString, onStore);
        const QString& expected = onStore;
        testing::Desk desk;
        desk.OpenAll();
        startLoan(desk.reversi);
        const Fault fault = fileFault(kind, desk.file.FilePath());
        fault.make();
        const QString message = shown([&] { desk.reversi.Post(); });
        QVERIFY2(!message.isEmpty(), "the store reported success on a broken file");
        QVERIFY2(message.contains(expected), qPrintable(message));
        verifyLoanPending(desk.reversi);
        fault.remove();
        QCOMPARE(shown([&] { desk.reversi.Post(); }), QString());
        verifyLoanStored(desk.reversi);
    }

    void faultBeforeOpen_data() { addFileFaultRows(); }
    void faultBeforeOpen() {
        QFETCH(Kind, kind);
        QFETCH(QString, onOpen);
        const QString& expected = onOpen;
        testing::Desk desk;
        const Fault fault = fileFault(kind, desk.file.FilePath());
        fault.make();
        const QString message = shown([&] { desk.OpenAll(); });
        QVERIFY2(!message.isEmpty(), "the tables opened on a broken file");
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY(!desk.reversi.Active());
        fault.remove();
        QCOMPARE(shown([&] { desk.OpenAll(); }), QString());
        QCOMPARE(desk.reversi.RecordCount(), 3);
        startLoan(desk.reversi);
        QCOMPARE(shown([&] { desk.reversi.Post(); }), QString());
        verifyLoanStored(desk.reversi);
    }

    // The disk fills up (the engine held to the pages the file has): the new member
    // waits, and stores once there is room again.
    void diskFull() {
        testing::Desk desk;
        desk.OpenAll();
        db::TableDataset members;
        members.SetConnection(&desk.conn);
        members.SetTableName(QStringLiteral("Clan"));
        members.Open();
        db::engine::Session& engine = desk.conn.Handle();
        const QString pages = desk.file.Exec(QStringLiteral("PRAGMA page_count"));
        engine.Exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages).toUtf8().constData());
        const QString address(100000, QLatin1Char('x'));
        members.Append();
        members.FieldByName(QStringLiteral("Ime"))->SetText(QStringLiteral("Nova"));
        members.FieldByName(QStringLiteral("Adresa"))->SetText(address);
        const QString message = shown([&] { members.Post(); });
        QVERIFY2(message.contains(QStringLiteral("Disk je pun")), qPrintable(message));
        QCOMPARE(members.State(), db::DataSetState::Insert);
        QCOMPARE(members.FieldByName(QStringLiteral("Adresa"))->Text(), address);
        QCOMPARE(desk.file.Count(QStringLiteral("Clan")), 3);
        engine.Exec("PRAGMA max_page_count = 1073741823");
        QCOMPARE(shown([&] { members.Post(); }), QString());
        QCOMPARE(desk.file.Exec(QStringLiteral("SELECT length(Adresa) FROM Clan WHERE Ime = 'Nova'")), QStringLiteral("100000"));
        QCOMPARE(desk.file.Exec(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    void readOnly_data() {
        QTest::addColumn<bool>("folder");      // the folder, else the file
        QTest::addColumn<bool>("beforeOpen");  // made read-only before the tables open
        // A part of the message; empty: it stores, since a handle opened for writing
        // keeps its right to write when the file's mode changes.
        QTest::addColumn<QString>("expected");
        QTest::newRow("file, while open") << false << false << "";
        QTest::newRow("file, before open") << false << true << "samo za čitanje";
        QTest::newRow("folder, while open") << true << false << "Fascikla datoteke baze podataka je samo za čitanje";
        QTest::newRow("folder, before open") << true << true << "Fascikla datoteke baze podataka je samo za čitanje";
    }
    void readOnly() {
        if (ranUnprivileged("readOnly")) return;
        QFETCH(bool, folder);
        QFETCH(bool, beforeOpen);
        QFETCH(QString, expected);
        LoanFile file;
        rel::LoansOnly program;
        db::TableDataset& loans = program.loans;
        const Fault fault = readOnlyFault(folder ? file.folder : file.path);
        if (beforeOpen) fault.make();
        loans.Open();
        startLoan(loans);
        if (!beforeOpen) fault.make();
        const QString message = shown([&] { loans.Post(); });
        fault.remove();
        QVERIFY2(message.contains(expected), qPrintable(message));
        if (!expected.isEmpty() && !message.isEmpty()) {
            verifyLoanPending(loans);
            QCOMPARE(shown([&] { loans.Post(); }), QString());
        }
        verifyLoanStored(loans);
    }

    // A change left unfinished must be rolled back before anything can be read, which
    // needs the folder (to remove the journal) and the file writable: the message names
    // which one stands in the way, and once it is writable the open rolls back.
    void hotJournalInReadOnlyPlace_data() {
        QTest::addColumn<bool>("folder");  // the folder is read-only, else the file
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << true << "Fascikla datoteke baze podataka je samo za čitanje, pa dnevnik";
        QTest::newRow("file") << false << "Datoteka baze podataka je samo za čitanje, pa dnevnik";
    }
    void hotJournalInReadOnlyPlace() {
        if (ranUnprivileged("hotJournalInReadOnlyPlace")) return;
        QFETCH(bool, folder);
        QFETCH(QString, expected);
        LoanFile file;
        leaveHotJournal(file.path);
        rel::LoansOnly program;
        db::TableDataset& loans = program.loans;
        const Fault fault = readOnlyFault(folder ? file.folder : file.path);
        fault.make();
        const QString message = shown([&] { loans.Open(); });
        fault.remove();
        QVERIFY2(message.startsWith(expected), qPrintable(message));
        QVERIFY(!loans.Active());
        QCOMPARE(shown([&] { loans.Open(); }), QString());
        QVERIFY(!QFile::exists(file.path + QStringLiteral("-journal")));
        startLoan(loans);
        QCOMPARE(shown([&] { loans.Post(); }), QString());
        verifyLoanStored(loans);
    }

    // A file in WAL mode needs its folder writable even to be read (its -wal and -shm
    // files go beside it): in a read-only folder it cannot be opened at all, and the
    // message says that and why, not only that changes cannot be stored. Once the
    // folder is writable it opens.
    void walFileInReadOnlyFolder() {
        if (ranUnprivileged("walFileInReadOnlyFolder")) return;
        LoanFile file;
        {
            sqlite::Database engine(file.path, 5000);
            engine.Exec("PRAGMA journal_mode = WAL");
        }
        rel::LoansOnly program;
        db::TableDataset& loans = program.loans;
        const Fault fault = readOnlyFault(file.folder);
        fault.make();
        const QString message = shown([&] { loans.Open(); });
        fault.remove();
        QVERIFY2(message.startsWith(QStringLiteral("Datoteka baze podataka je u režimu WAL, kome treba fascikla u koju može da se upisuje, "
                                                   "a fascikla je samo za čitanje: datoteka ne može da se otvori dok fascikla ne dozvoli upis")),
                 qPrintable(message));
        QVERIFY(!loans.Active());
        QCOMPARE(shown([&] { loans.Open(); }), QString());
        startLoan(loans);
        QCOMPARE(shown([&] { loans.Post(); }), QString());
        verifyLoanStored(loans);
    }

    // The loans' ever-increasing number has reached the largest integer: said so, not
    // blamed on the disk; the loan waits, and stores once the counter is set back.
    void keyRangeExhausted() {
        testing::Desk desk;
        desk.OpenAll();
        desk.file.Exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'Revers'"));
        startLoan(desk.reversi);
        const QString message = shown([&] { desk.reversi.Post(); });
        QVERIFY2(message.contains(QStringLiteral("potrošen je njen opseg brojeva")) && !message.contains(QLatin1String("disk")),
                 qPrintable(message));
        verifyLoanPending(desk.reversi);
        QCOMPARE(desk.file.Count(QStringLiteral("Revers")), 3);
        desk.file.Exec(QStringLiteral("UPDATE sqlite_sequence SET seq = (SELECT max(ID) FROM Revers) WHERE name = 'Revers'"));
        QCOMPARE(shown([&] { desk.reversi.Post(); }), QString());
        verifyLoanStored(desk.reversi);
    }
};

QTEST_MAIN(FileFaults)
#include "test_rel_files.moc"
