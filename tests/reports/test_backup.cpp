// The backup of the desk's file: a consistent copy while another program stores, checked
// before it is reported, never over an existing file, nothing left behind on failure.
#include "controls/Clock.h"
#include "database/Connection.h"
#include "database/Dataset.h"
#include "desk/Backup.h"
#include "tests/TestSupport.h"
#include "tests/reliability/RelSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>
#include <csignal>

namespace {

// Members with long addresses, so that the file has many pages to copy.
QString manyMembers(int count) {
    QString sql;
    for (int i = 1; i <= count; ++i)
        sql += QStringLiteral("INSERT INTO Clan VALUES (%1,'Ime%1','Prezime%1','%2');").arg(i).arg(QString(900, QLatin1Char('a' + i % 26)));
    return sql + QStringLiteral("INSERT INTO Naslov VALUES (10,'Seobe','Milos Crnjanski','C-1'),(11,'Na Drini cuprija','Ivo Andric','A-1'),"
                                "(12,'Dervis i smrt','Mesa Selimovic','S-1');");
}

// What the folder holds besides the database and the settings: a scratch file left behind shows here.
QStringList leftovers(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    files.removeAll(QStringLiteral("Projekat.mdb"));
    files.removeAll(QStringLiteral("Projekat.ini"));
    return files;
}

struct Tool {
    int exitCode = -1;
    QString out, err;
};

Tool runTool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
             rlim_t fileSizeLimit = RLIM_INFINITY) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([fileSizeLimit] {
        if (fileSizeLimit == RLIM_INFINITY) return;
        // A disk that fills up: a write past the limit fails as on a full disk.
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    p.start(QStringLiteral(PROJEKAT_DB_TOOL), args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void init() { ui::SetToday(QDate(2026, 3, 9)); }
    void cleanup() { ui::SetToday(QDate()); }

    // Another program stores a loan between every two steps of the copy: the engine
    // starts over each time, the copy turns to one step after a few, and holds every
    // loan stored before it ended, readable through the program's own tables.
    void storesDuringTheCopy() {
        testing::TempDatabase file(manyMembers(300));
        rel::Peer peer(file.Folder());
        QStringList stored;
        desk::Backup backup(file.FilePath(), file.Folder() + QStringLiteral("/kopija.mdb"));
        backup.SetStepPages(4);
        backup.SetProgress([&](std::int64_t done, std::int64_t total) {
            [&] { QVERIFY(done > 0 && done <= total); }();
            if (stored.size() < 12) {
                const QString answer = peer.Ask(QStringLiteral("loan 2 2026-03-0%1").arg(1 + stored.size() % 9));
                [&] { QVERIFY2(answer.startsWith(QLatin1String("ok ")), qPrintable(answer)); }();
                stored << answer.mid(3);
            }
            return true;
        });
        backup.Run();
        QVERIFY(stored.size() >= 2);
        QVERIFY2(backup.Restarts() >= 1 && backup.Restarts() <= 3, qPrintable(QString::number(backup.Restarts())));

        db::Connection conn;
        conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=kopija.mdb"));
        db::TableDataset loans;
        loans.SetConnection(&conn);
        loans.SetTableName(QStringLiteral("Revers"));
        loans.Open();
        QStringList ids;
        for (int r = 0; r < loans.RecordCount(); ++r) ids << loans.TextAt(r, loans.FieldByName(QStringLiteral("ID"))->Index());
        QCOMPARE(ids, stored);
        db::TableDataset members;
        members.SetConnection(&conn);
        members.SetTableName(QStringLiteral("Clan"));
        members.Open();
        QCOMPARE(members.RecordCount(), 300);
        QCOMPARE(leftovers(file.Folder()), QStringList{QStringLiteral("kopija.mdb")});
    }

    // Every way the copy can fail leaves the destination as it was and no scratch file.
    void failures_data() {
        QTest::addColumn<QString>("dest");     // beside the file; a name made beforehand
        QTest::addColumn<QString>("made");     // what is there already: "file", "link", "folder" or ""
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");  // a part of the reason
        QTest::newRow("a file there") << "kopija.mdb" << "file" << false << "već postoji";
        QTest::newRow("a dangling link there") << "kopija.mdb" << "link" << false << "već postoji";
        QTest::newRow("the source itself") << "Projekat.mdb" << "" << false << "već postoji";
        QTest::newRow("no such folder") << "nema/kopija.mdb" << "" << false << "ne postoji";
        QTest::newRow("cancelled") << "kopija.mdb" << "" << true << "otkazana";
    }
    void failures() {
        QFETCH(QString, dest);
        QFETCH(QString, made);
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        testing::TempDatabase file(manyMembers(40));
        const QString path = file.Folder() + QLatin1Char('/') + dest;
        if (made == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        } else if (made == QLatin1String("link")) {
            QVERIFY(QFile::link(QStringLiteral("nowhere"), path));
        }
        desk::Backup backup(file.FilePath(), path);
        backup.SetStepPages(2);
        if (cancel) backup.SetProgress([](std::int64_t, std::int64_t) { return false; });
        const QString error = testing::ErrorOf([&] { backup.Run(); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QStringList expected;
        if (!made.isEmpty()) expected << dest;
        QCOMPARE(leftovers(file.Folder()), expected);
        if (made == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("kept"));
        }
        QCOMPARE(file.Exec(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QVERIFY(!desk::Backup::LastMade(file.FilePath()).isValid());
    }

    // The command line: its exit codes, a full disk, a server, and the date it keeps.
    void command_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("server");   // PROJEKAT_SERVER set for the run
        QTest::addColumn<qint64>("limit");  // the largest file the tool may write; 0: none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("made") << QStringList{QStringLiteral("kopija.mdb")} << false << qint64(0) << 0 << "napravljena i proverena";
        QTest::newRow("file named") << QStringList{QStringLiteral("Projekat.mdb"), QStringLiteral("kopija.mdb")} << false << qint64(0) << 0
                                    << "napravljena i proverena";
        QTest::newRow("disk full") << QStringList{QStringLiteral("kopija.mdb")} << false << qint64(65536) << 1 << "nema mesta";
        QTest::newRow("server named") << QStringList{QStringLiteral("host=db.example dbname=biblioteka"), QStringLiteral("kopija.mdb")}
                                      << false << qint64(0) << 1 << "pg_dump";
        QTest::newRow("desk on a server") << QStringList{QStringLiteral("kopija.mdb")} << true << qint64(0) << 1 << "pg_dump";
        QTest::newRow("no destination") << QStringList{} << false << qint64(0) << 2 << "upotreba";
        QTest::newRow("three names") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << false << qint64(0)
                                     << 2 << "upotreba";
        QTest::newRow("an option") << QStringList{QStringLiteral("--fast"), QStringLiteral("kopija.mdb")} << false << qint64(0) << 2
                                   << "nepoznata opcija";
    }
    void command() {
        QFETCH(QStringList, args);
        QFETCH(bool, server);
        QFETCH(qint64, limit);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        testing::TempDatabase file(manyMembers(300));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PROJEKAT_SERVER"));
        if (server) env.insert(QStringLiteral("PROJEKAT_SERVER"), QStringLiteral("host=db.example dbname=biblioteka"));
        const Tool tool = runTool(QStringList{QStringLiteral("backup")} + args, env, limit > 0 ? rlim_t(limit) : RLIM_INFINITY);
        QVERIFY2(tool.exitCode == exitCode, qPrintable(tool.err));
        QVERIFY2((tool.out + tool.err).contains(message), qPrintable(tool.out + tool.err));
        const bool made = exitCode == 0;
        QCOMPARE(leftovers(file.Folder()), made ? QStringList{QStringLiteral("kopija.mdb")} : QStringList{});
        if (!made) return;
        // The tool's own day: only that one was recorded.
        QVERIFY(desk::Backup::LastMade(file.FilePath()).isValid());
    }

    void lastBackupAge_data() {
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("told");
        QTest::newRow("never") << QDate() << true;
        QTest::newRow("today") << QDate(2026, 3, 9) << false;
        QTest::newRow("a week ago") << QDate(2026, 3, 2) << false;
        QTest::newRow("eight days ago") << QDate(2026, 3, 1) << true;
    }
    void lastBackupAge() {
        QFETCH(QDate, last);
        QFETCH(bool, told);
        testing::TempDatabase file;
        if (last.isValid()) {
            ui::SetToday(last);
            desk::Backup::Remember(file.FilePath(), file.Folder() + QStringLiteral("/kopija.mdb"));
            ui::SetToday(QDate(2026, 3, 9));
        }
        QCOMPARE(desk::Backup::LastMade(file.FilePath()), last);
        QCOMPARE(desk::Backup::Overdue(desk::Backup::LastMade(file.FilePath()), ui::Today()), told);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
