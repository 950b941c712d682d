// "Otvori Bazu" on an old Access file as "Projekat.mdb": brought over when the user
// agrees, the original kept; otherwise, or when anything goes wrong, the old file as
// it was and nothing left beside it. A second desk waits for the first.
#include "browser/OldDatabase.h"
#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "database/Dataset.h"
#include "import/InPlace.h"
#include "shell/Forms.h"
#include "tests/GuiSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>

namespace {

const QString kFixtures = QStringLiteral(PROJEKAT_JET_FIXTURES);
const QString kOld = kFixtures + QStringLiteral("/desk-jet4.mdb");

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray head(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(15) : QByteArray();
}

// The desk's folder, the current directory while it lives, with the old file as
// "Projekat.mdb".
struct Desk {
    QTemporaryDir dir;
    QString cwd = QDir::currentPath();
    QString path = dir.filePath(QStringLiteral("Projekat.mdb"));
    QByteArray original;
    explicit Desk(const QString& old = kOld) : original(digest(old)) {
        QFile::copy(old, path);
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir::setCurrent(dir.path());
    }
    ~Desk() { QDir::setCurrent(cwd); }
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// The first column of a query's first row in the file, "<null>" for NULL.
QString stored(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString out = QStringLiteral("<cannot read>");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QStringLiteral("<null>")
                                                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A folder nothing can be created in, also for root (which permissions do not stop):
// there through the immutable flag. Returns how to undo it; empty when it cannot be done.
std::function<void()> makeReadOnly(const QString& dir) {
    const QByteArray name = QFile::encodeName(dir);
    if (::geteuid() != 0) {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return [dir] { QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); };
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    return [fd, flags] {
        int back = flags & ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &back);
        ::close(fd);
    };
}

}  // namespace

class TestOldDatabase : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    void initTestCase() {
        if (!QFileInfo::exists(kOld)) QSKIP(qPrintable(QStringLiteral("the Jet/ACE test files are not at %1").arg(kFixtures)));
    }
    void cleanup() { ui::SetProgressWatcher({}); }
    void yesBringsItOverAndOpens_data();
    void yesBringsItOverAndOpens();
    void notBroughtOver_data();
    void notBroughtOver();
    void nothingChangesWhenItStops_data();
    void nothingChangesWhenItStops();
    void secondDeskWaitsAndOpensTheResult();
    void anAccess2010FileIsWhatTheOfferSays();
    void aTextLongerThanItsAccessSizeIsRefused_data();
    void aTextLongerThanItsAccessSizeIsRefused();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

void TestOldDatabase::yesBringsItOverAndOpens_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("keptNameTaken");
    QTest::newRow("Jet 4") << "desk-jet4.mdb" << false;
    QTest::newRow("Jet 4, an earlier copy kept") << "desk-jet4.mdb" << true;
    QTest::newRow("ACE") << "desk-ace.accdb" << false;
}

// Yes (the default): the new file under the name, the original beside it never
// overwriting anything, the report kept, and the four tables open on the result.
void TestOldDatabase::yesBringsItOverAndOpens() {
    QFETCH(QString, file);
    QFETCH(bool, keptNameTaken);
    Desk desk(kFixtures + QLatin1Char('/') + file);
    if (keptNameTaken) {
        QFile mine(desk.File("Projekat.jet.mdb"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    const QString kept = keptNameTaken ? QStringLiteral("Projekat.jet.1.mdb") : QStringLiteral("Projekat.jet.mdb");
    // The last the progress says, once the rows are in, is that the new file is checked.
    QString lastLabel;
    ui::SetProgressWatcher([&](QProgressDialog& d) { lastLabel = d.labelText(); });
    CreateForms();
    {
        testing::AnswerBoxes answers;
        answers.Expect(QMessageBox::Yes).Expect(QMessageBox::Ok);
        Form2->Button1Click();  // "Otvori Bazu"
        QVERIFY2(lastLabel.startsWith(QStringLiteral("Provera nove baze")), qPrintable(lastLabel));
        QVERIFY_BOXES(answers);
        const ui::MessageBoxShown question = answers.Shown().at(0);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::Yes);
        QVERIFY2(question.text.contains("\"" + kept + "\""), qPrintable(question.text));
        const QString done = answers.Shown().at(1).text;
        QVERIFY2(done.contains("redova: 11798") && done.contains("nepostojeći red: 1") && done.contains(kept), qPrintable(done));
        QCOMPARE(Form2->tblReversi->ExactRecordCount(), 2869);
        QVERIFY(Form2->tblNaslovi->Active());
    }
    DestroyForms();
    QCOMPARE(head(desk.path), QByteArray("SQLite format 3"));
    QCOMPARE(digest(desk.File(qPrintable(kept))), desk.original);
    QStringList expected{QStringLiteral("Projekat.import.txt"), QStringLiteral("Projekat.jet.mdb"), QStringLiteral("Projekat.mdb")};
    if (keptNameTaken) {
        expected.insert(1, kept);
        QCOMPARE(digest(desk.File("Projekat.jet.mdb")), QCryptographicHash::hash("mine", QCryptographicHash::Sha256));
    }
    QCOMPARE(entries(desk.dir.path()), expected);
    QFile report(desk.File("Projekat.import.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    QVERIFY2(text.contains("Stavke_Reversa") && text.contains("Original je sačuvan kao " + QFile::encodeName(desk.File(qPrintable(kept)))),
             text.constData());
}

void TestOldDatabase::notBroughtOver_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("No") << false << "starijeg Jet formata";
    QTest::newRow("a desk set to a database server") << true << "serverom baze podataka";
}

// No: the message of today. A desk that uses a server is not asked: the file is not its
// database. Nothing opened or written either way.
void TestOldDatabase::notBroughtOver() {
    QFETCH(bool, server);
    QFETCH(QString, message);
    Desk desk;
    if (server) qputenv("PROJEKAT_SERVER", "host=" + QFile::encodeName(desk.dir.filePath("no-server")) + " dbname=none");
    CreateForms();
    {
        testing::AnswerBoxes answers;
        if (!server) answers.Expect(QMessageBox::No);
        answers.Expect(QMessageBox::Ok);
        Form2->Button1Click();
        qunsetenv("PROJEKAT_SERVER");
        QVERIFY_BOXES(answers);
        QVERIFY2(answers.Shown().last().text.contains(message), qPrintable(answers.Shown().last().text));
        QVERIFY(!Form2->tblReversi->Active());
    }
    DestroyForms();
    QCOMPARE(digest(desk.path), desk.original);
    QCOMPARE(entries(desk.dir.path()), QStringList{"Projekat.mdb"});
}

void TestOldDatabase::nothingChangesWhenItStops_data() {
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("damaged");  // a page of titles zeroed in the old file
    QTest::newRow("cancel in the middle") << 0 << true << false << "prekinuto" << false;
    QTest::newRow("disk full") << 40 << false << false << "Disk je pun" << false;
    QTest::newRow("read-only folder") << 0 << false << true << "Nova baza ne može da se napravi" << false;
    QTest::newRow("a damaged file") << 0 << false << false << "tabela \"Naslov\": 32 od 800 redova koje datoteka broji ne može da se pročita"
                                    << true;
}

// Cancelled, out of room, unable to write in the folder or finding less in the file
// than it holds: a message, the old file as it was under its name, and no half file
// beside it.
void TestOldDatabase::nothingChangesWhenItStops() {
    QFETCH(int, maxPages);
    QFETCH(bool, cancel);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    QFETCH(bool, damaged);
    QTemporaryDir copies;
    QString old = kOld;
    if (damaged) {
        QFile in(kOld);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        bytes.replace(50 * 4096, 4096, QByteArray(4096, 0));
        old = copies.filePath("damaged.mdb");
        QFile out(old);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    Desk desk(old);
    std::function<void()> undo;
    if (readOnly) {
        undo = makeReadOnly(desk.dir.path());
        if (!undo) QSKIP("the folder cannot be made read-only here (root, and no immutable flag on this file system)");
    }
    int steps = 0;
    if (cancel)
        ui::SetProgressWatcher([&](QProgressDialog& d) {
            if (d.value() > 0 && steps++ == 0) d.findChild<QPushButton*>()->click();  // as the user does
        });
    imp::Options options;
    options.maxPageCount = maxPages;
    bool opened = true;
    {
        testing::AnswerBoxes answers;
        answers.Expect(QMessageBox::Yes).Expect(QMessageBox::Ok);
        opened = ui::BringOverOldDatabase(desk.path, options);
        QVERIFY_BOXES(answers);
        QVERIFY2(answers.Shown().at(1).text.contains(message), qPrintable(answers.Shown().at(1).text));
        QVERIFY2(answers.Shown().at(1).text.contains("\"Projekat.mdb\" je ostala kakva je bila"), qPrintable(answers.Shown().at(1).text));
    }
    if (undo) undo();
    QVERIFY(!opened);
    QCOMPARE(steps, cancel ? 1 : 0);
    QCOMPARE(digest(desk.path), desk.original);
    QCOMPARE(entries(desk.dir.path()), QStringList{"Projekat.mdb"});
}

// Another desk, a process of its own, holds the file while it converts it: this one
// waits without asking, then opens what the other made instead of converting again.
void TestOldDatabase::secondDeskWaitsAndOpensTheResult() {
    Desk desk;
    QProcess other;
    other.setWorkingDirectory(desk.dir.path());
    other.start(QStringLiteral(CONVERTING_DESK), {});
    auto said = [&other] {
        while (!other.canReadLine() && other.waitForReadyRead(120'000)) {
        }
        return QString::fromUtf8(other.readLine()).trimmed();
    };
    other.write("lock\n");
    QCOMPARE(said(), QStringLiteral("locked"));
    int waits = 0, conversions = 0;
    ui::SetProgressWatcher([&](QProgressDialog& d) {
        if (d.maximum() > 0) {
            ++conversions;
            return;
        }
        // Told to go on only once this desk waits for it.
        if (waits++ == 0) other.write("convert\n");
    });
    {
        testing::AnswerBoxes answers;
        QVERIFY(ui::BringOverOldDatabase(desk.path, {}));
        QVERIFY_BOXES(answers);
    }
    QCOMPARE(said(), QStringLiteral("converted"));
    other.write("quit\n");
    QVERIFY(other.waitForFinished(120'000));
    QCOMPARE(waits, 1);
    QCOMPARE(conversions, 0);
    QCOMPARE(head(desk.path), QByteArray("SQLite format 3"));
    QCOMPARE(digest(desk.File("Projekat.jet.mdb")), desk.original);
    QCOMPARE(entries(desk.dir.path()), (QStringList{"Projekat.import.txt", "Projekat.jet.mdb", "Projekat.mdb"}));
}

// The offer and the conversion agree on what the file is: an Access 2010 file offered
// as ACE is brought over as one.
void TestOldDatabase::anAccess2010FileIsWhatTheOfferSays() {
    Desk desk(kFixtures + QStringLiteral("/jackcess-testV2010.accdb"));
    {
        testing::AnswerBoxes answers;
        answers.Expect(QMessageBox::Yes).Expect(QMessageBox::Ok);
        QVERIFY(ui::BringOverOldDatabase(desk.path, {}));
        QVERIFY_BOXES(answers);
        QVERIFY2(answers.Shown().at(0).text.contains("(ACE)"), qPrintable(answers.Shown().at(0).text));
        QVERIFY2(answers.Shown().at(1).text.contains("je prebačena u novi oblik (tabela: 4, redova: 2)"), qPrintable(answers.Shown().at(1).text));
    }
    QCOMPARE(head(desk.path), QByteArray("SQLite format 3"));
    QCOMPARE(digest(desk.File("Projekat.jet.mdb")), desk.original);
}

void TestOldDatabase::aTextLongerThanItsAccessSizeIsRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 4") << "desk-jet4.mdb";
    QTest::newRow("ACE") << "desk-ace.accdb";
}

// The old file's Text sizes hold in the browser on the file brought over: a member's
// address (Text 100) of 101 characters pasted into its cell is refused, naming the
// field and the size, and stays in the cell; one of exactly 100 (a letter of two
// bytes among them) is stored whole.
void TestOldDatabase::aTextLongerThanItsAccessSizeIsRefused() {
    QFETCH(QString, file);
    Desk desk(kFixtures + QLatin1Char('/') + file);
    CreateForms();
    const auto destroy = qScopeGuard([] { DestroyForms(); });
    QVERIFY(testing::ShowActive(Form2));
    {
        testing::AnswerBoxes answers;
        answers.Expect(QMessageBox::Yes).Expect(QMessageBox::Ok);
        testing::Click(testing::Child<QPushButton>(Form2, "Button1"));  // "Otvori Bazu"
        QVERIFY_BOXES(answers);
    }
    QVERIFY(Form2->tblClanovi->Active());
    QVERIFY(testing::Reactivate(Form2));  // after the conversion's progress window
    const QString member = Form2->tblClanovi->FieldByName(QStringLiteral("ID"))->Text();
    const QString address = QStringLiteral("SELECT Adresa FROM Clan WHERE ID = %1").arg(member);
    const QString before = stored(desk.path, address);
    auto* members = testing::Child<DataGrid>(Form2, "DBGrid2");
    auto paste = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        testing::Key(Qt::Key_A, Qt::ControlModifier);
        testing::Key(Qt::Key_V, Qt::ControlModifier);
    };
    testing::ClickCell(members, 0, 3);  // the address
    testing::Key(Qt::Key_F2);
    const QString longer = QString(100, QLatin1Char('a')) + QStringLiteral("b");
    paste(longer);
    auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(cell && members->isAncestorOf(cell));
    {
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        boxes.Expect();
        testing::Key(Qt::Key_Down);
        QVERIFY_BOXES(boxes);
        QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Polje \"Adresa\" prima najviše 100 znakova, a tekst ih ima 101: tekst nije upisan.")});
    }
    QCOMPARE(stored(desk.path, address), before);
    QVERIFY(testing::Reactivate(Form2));  // as the window system gives it back once the box is gone
    QCOMPARE(QApplication::focusWidget(), cell);
    QVERIFY(cell->text() == longer);
    const QString exact = QString(98, QLatin1Char('a')) + QStringLiteral("\u010Db");
    paste(exact);
    {
        testing::AnswerBoxes boxes(testing::AnswerBoxes::Real);
        testing::Key(Qt::Key_Down);
        QVERIFY_BOXES(boxes);
    }
    QCOMPARE(stored(desk.path, address), exact);
}

QTEST_MAIN(TestOldDatabase)
#include "test_old_database.moc"
