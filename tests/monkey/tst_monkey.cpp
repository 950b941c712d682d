// A seeded random user on the real windows over the sample database. After each run
// the program is still there, every row the open tables showed as stored was in the
// file when it showed it, and the file passes SQLite's own checks.
//
// MONKEY_SEEDS="1-40" or "3,8,13" runs those seeds instead of the usual few;
// MONKEY_ACTIONS sets the actions per seed; MONKEY_SEED=n runs seed n alone and
// prints each action as it happens.
#include "tests/monkey/Monkey.h"
#include "controls/Clock.h"
#include "shell/Application.h"
#include "shell/Forms.h"
#include "tests/TestSupport.h"

#include <QLocale>
#include <QFile>
#include <QSet>
#include <QStyleHints>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace {

// The seeds the test command runs: a few, a few thousand actions each; 27, 30 and 45
// ended in crashes (a box opened from inside a widget's own event handling) before
// those boxes were put off until the handler had returned; 141 hung, typing on into
// a window that a typed space had opened.
const std::uint64_t kSeeds[] = {1, 2, 27, 30, 45, 141};
const int kActions = 5000;

QString SampleRows() {
    QFile f(QStringLiteral(MONKEY_SAMPLE_FILE));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

QList<std::uint64_t> SeedsAsked() {
    if (qEnvironmentVariableIsSet("MONKEY_SEED")) return {qEnvironmentVariable("MONKEY_SEED").toULongLong()};
    const QString list = qEnvironmentVariable("MONKEY_SEEDS");
    if (list.isEmpty()) return QList<std::uint64_t>(std::begin(kSeeds), std::end(kSeeds));
    QList<std::uint64_t> seeds;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        const std::uint64_t first = range.first().trimmed().toULongLong();
        const std::uint64_t last = range.size() > 1 ? range.last().trimmed().toULongLong() : first;
        for (std::uint64_t s = first; s <= last; ++s) seeds << s;
    }
    return seeds;
}

int ActionsAsked() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("MONKEY_ACTIONS", &ok);
    return ok && n > 0 ? n : kActions;
}

struct Outcome {
    QString failure;
    QStringList damage;
    std::string log;
    QString before, after;
    int boxes = 0;
};

Outcome RunOnce(std::uint64_t seed, int actions, bool echo) {
    testing::TempDatabase database(SampleRows());
    monkey::StoredFile file(database.FilePath());
    Outcome out;
    out.before = file.Dump();
    CreateForms();
    {
        monkey::Monkey user(seed, actions, &file, echo);
        monkey::WatchForDeath(seed, &user.Log());
        user.Run();
        // As at the program's end: the windows go, a pending change is dropped.
        DestroyForms();
        out.damage = file.Damage();
        monkey::StopWatching();
        out.failure = user.Failure();
        out.log = user.Log();
        out.boxes = user.Boxes();
    }
    out.after = file.Dump();
    return out;
}

QtMessageHandler g_testLog = nullptr;

// The headless platform says at every popup and box what it cannot do (raise, grab,
// size hints); thousands of those would bury the warnings that matter.
void DropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    monkey::Monkey::Heard(message);
    g_testLog(type, context, message);
}

int ChangedRows(const Outcome& o) {
    const QStringList a = o.before.split(QLatin1Char('\n')), b = o.after.split(QLatin1Char('\n'));
    const QSet<QString> before(a.begin(), a.end()), after(b.begin(), b.end());
    return int((before - after).size() + (after - before).size());
}

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Qt's own delays that run on the clock would make a seed's run depend on the
        // machine's speed: a second click on a selected cell opens its editor only
        // after the double-click interval, and type-ahead in a list forgets after the
        // keyboard interval. Made longer than any run, they never expire.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(24 * 3600 * 1000);
        QGuiApplication::styleHints()->setKeyboardInputInterval(24 * 3600 * 1000);
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // The calendar, and so the editor's date, start on today: a fixed day keeps a
        // seed's run the same on every day.
        ui::SetToday(QDate(2026, 3, 15));
        g_testLog = qInstallMessageHandler(DropPlatformNoise);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_testLog); }

    void randomUser_data() {
        QTest::addColumn<quint64>("seed");
        for (std::uint64_t seed : SeedsAsked()) QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << quint64(seed);
    }
    void randomUser() {
        QFETCH(quint64, seed);
        // The views refuse to commit or close an editor they have let go already.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        const int actions = ActionsAsked();
        const Outcome o = RunOnce(seed, actions, qEnvironmentVariableIsSet("MONKEY_SEED"));
        if (!o.failure.isEmpty() || !o.damage.isEmpty()) {
            std::fprintf(stderr, "monkey: seed %llu failed (MONKEY_SEED=%llu MONKEY_ACTIONS=%d replays it); its actions:\n%s",
                         static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed), actions, o.log.c_str());
        }
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
        QVERIFY2(o.damage.isEmpty(), qPrintable(o.damage.join(QLatin1Char('\n'))));
        qInfo("seed %llu: %d actions, %d message boxes, %d rows of the file changed", static_cast<unsigned long long>(seed),
              actions, o.boxes, ChangedRows(o));
    }

    // A failing seed is worth something only if it fails the same way again.
    void sameSeedSameRun() {
        const Outcome a = RunOnce(7, 400, false);
        const Outcome b = RunOnce(7, 400, false);
        QCOMPARE(QString::fromStdString(b.log), QString::fromStdString(a.log));
        QCOMPARE(b.after, a.after);
    }
};

int main(int argc, char** argv) {
    // Qt's watchdog gives each data row, a seed, five minutes; a longer run gets more in
    // proportion. It stays under ctest's limit, so that a seed that hangs is stopped by
    // the watchdog, which says how to replay it.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        const qint64 lengths = (qint64(ActionsAsked()) + kActions - 1) / kActions;
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(lengths * 5 * 60 * 1000));
    }
    // Whatever the machine's language: the checks read the program's own texts.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    Application app(argc, argv);
    MonkeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monkey.moc"
