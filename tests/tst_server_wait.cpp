// The window that shows a wait for the database server: shown once the wait is past
// half a second, and its "Odustani" gives the wait up with the record kept as typed.
#include "controls/ServerWait.h"
#include "database/engine/Engine.h"
#include "tests/DeskFixture.h"
#include "tests/ServerSupport.h"

#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace testing;

namespace {

// Clicks "Odustani" of the wait's window when it shows, from the events the wait itself
// lets through.
struct GiveUp : QObject {
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QProgressDialog*>(watched);
        if (event->type() != QEvent::Show || !window || window->objectName() != QLatin1String("ServerWait")) return false;
        ++shown;
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (auto* button = window->findChild<QPushButton*>()) QTest::mouseClick(button, Qt::LeftButton);
            },
            Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

class TestServerWait : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (TestServer().isEmpty()) QSKIP("no test server (PROJEKAT_TEST_SERVER)");
    }
    void cleanup() {
        db::engine::SetWaitObserver(nullptr);
        qunsetenv("PROJEKAT_SERVER");
    }
    void givenUpFromTheWindowWithTheRecordKept();
    void connectGivenUpFromTheWindow();
};

void TestServerWait::givenUpFromTheWindowWithTheRecordKept() {
    ServerDatabase server(kDeskRows);
    Relay link(server.ConnInfo());
    qputenv("PROJEKAT_SERVER", link.ConnInfo().toUtf8());
    QTemporaryDir folder;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(folder.path());
    {
        LinkedTables d;
        d.reversi.Open();
        ui::ShowServerWaits();
        GiveUp giveUp;
        qApp->installEventFilter(&giveUp);
        d.reversi.Edit();
        d.reversi.FieldByName("Datum")->SetText("8.8.2024");
        link.Stall();
        const QString message = ErrorOf([&] { d.reversi.Post(); });
        qApp->removeEventFilter(&giveUp);
        QVERIFY2(message.contains(QStringLiteral("ništa nije promenjeno")), qPrintable(message));
        QCOMPARE(giveUp.shown, 1);
        QCOMPARE(d.reversi.State(), db::DataSetState::Edit);
        QCOMPARE(d.reversi.FieldByName("Datum")->Text(), QStringLiteral("8.8.2024"));
        QCOMPARE(server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-03-05"));
        link.Resume();
        d.reversi.Post();
    }
    QDir::setCurrent(oldCwd);
    QCOMPARE(server.Exec("SELECT Datum FROM Revers WHERE ID = 1"), QStringLiteral("2024-08-08"));
}

// Opening the tables over a link that says nothing: the same window shows while the desk
// connects, and its "Odustani" ends the attempt with nothing opened.
void TestServerWait::connectGivenUpFromTheWindow() {
    SilentServer silent;
    qputenv("PROJEKAT_SERVER", silent.ConnInfo().toUtf8());
    QTemporaryDir folder;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(folder.path());
    {
        LinkedTables d;
        ui::ShowServerWaits();
        GiveUp giveUp;
        qApp->installEventFilter(&giveUp);
        const QString message = ErrorOf([&] { d.reversi.Open(); });
        qApp->removeEventFilter(&giveUp);
        QVERIFY2(message.contains(QStringLiteral("je prekinuto jer ste odustali od čekanja. Ništa nije otvoreno")), qPrintable(message));
        QCOMPARE(giveUp.shown, 1);
        QCOMPARE(d.reversi.State(), db::DataSetState::Inactive);
        QVERIFY(!d.conn.Connected());
    }
    QDir::setCurrent(oldCwd);
    QVERIFY(silent.FirstConnectionClosed());
}

QTEST_MAIN(TestServerWait)
#include "tst_server_wait.moc"
