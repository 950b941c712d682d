// Crash safety: a child stores loans (each with an item) and changes them through the
// data layer, and is killed with SIGKILL as soon as it has reported a seeded random
// number of stores, so somewhere inside one of the next ones. After every kill
// the file must be sound, hold every loan and change the child reported stored, and
// open normally.

#include "tests/DeskFixture.h"
#include "tests/reliability/RelSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>

class CrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedWhileStoring() {
        testing::TempDatabase file(testing::kDeskRows);
        QRandomGenerator rng(20261222);  // fixed: the same rounds on every run
        constexpr int kRounds = 12;
        QSet<qint64> reported, changed;
        auto note = [&](const QByteArray& line) {
            if (line.startsWith("U "))
                changed.insert(line.mid(2).trimmed().toLongLong());
            else
                reported.insert(line.trimmed().toLongLong());
        };
        int hotJournals = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int storesBeforeKill = static_cast<int>(rng.bounded(1, 30));
            {
                rel::Peer child(file.Folder());
                child.Process().write("loans-forever\n");
                for (int i = 0; i < storesBeforeKill; ++i) {
                    const QString line = child.NextLine();
                    QVERIFY2(!line.isEmpty(), "the child stopped storing");
                    note(line.toUtf8());
                }
                ::kill(static_cast<pid_t>(child.Process().processId()), SIGKILL);
                QVERIFY(child.Process().waitForFinished(-1));
                // Lines it printed before it died count as reported; a cut-off one does not.
                const QList<QByteArray> lines = child.Process().readAllStandardOutput().split('\n');
                for (qsizetype i = 0; i + 1 < lines.size(); ++i) note(lines[i]);
            }
            if (QFile::exists(file.FilePath() + QStringLiteral("-journal"))) ++hotJournals;

            // The program opens the file as usual (rolling back what the kill cut short).
            {
                rel::LoansOnly reader;
                db::TableDataset& loans = reader.loans;
                loans.Open();
                QVERIFY(loans.RecordCount() >= reported.size() + 3);
                const int idField = loans.FieldByName(QStringLiteral("ID"))->Index();
                for (qint64 id : reported) QVERIFY2(loans.FindRow(idField, id) >= 0, qPrintable(QString::number(id)));
            }

            QCOMPARE(file.Exec(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            QCOMPARE(file.Exec(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check")), QStringLiteral("0"));
            // Every reported loan has its item: it was printed only after both stores.
            QStringList missing;
            for (qint64 id : reported)
                if (file.Exec(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE ID_Reversa = %1").arg(id)) !=
                    QLatin1String("1"))
                    missing << QString::number(id);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
            for (qint64 id : changed)
                QCOMPARE(file.Exec(QStringLiteral("SELECT Datum FROM Revers WHERE ID = %1").arg(id)), QStringLiteral("2025-12-31"));
        }
        qInfo("%d kills, %lld loans and %lld changes reported stored, all present; %d kills left a journal to roll back",
              kRounds, static_cast<long long>(reported.size()), static_cast<long long>(changed.size()), hotJournals);
    }
};

QTEST_GUILESS_MAIN(CrashSafety)
#include "test_rel_crash.moc"
