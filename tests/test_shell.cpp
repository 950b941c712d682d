// Start-up, the main window, its menu, the standard error display and the entry.
#include "browser/Unit2.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "database/Dataset.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "editor/Unit3.h"
#include "shell/Application.h"
#include "shell/Forms.h"
#include "shell/Program.h"
#include "shell/Unit1.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTranslator>
#include <QtTest>

#include <optional>

namespace {

QPushButton* button1() { return Form1->findChild<QPushButton*>(QStringLiteral("Button1")); }

// A click as the user makes it: through the window system, so that a modal window
// blocks it (QTest's widget overload would hand it to the button directly).
void clickButton1() {
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                      button1()->mapTo(Form1, button1()->rect().center()));
}

QList<QAction*> menuItems() {
    QList<QAction*> items;
    for (QAction* top : Form1->menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator()) items.append(a);
    return items;
}

// What the user sees: "caption" or "caption<TAB>shortcut", "-" for a separator.
QStringList describe(QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            items.append(QStringLiteral("-"));
        else if (a->shortcut().isEmpty())
            items.append(a->text());
        else
            items.append(a->text() + QLatin1Char('\t') + a->shortcut().toString());
    }
    return items;
}

// Counts the paints of whichever widget Form1 is when they come.
struct MainWindowPaints : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == Form1) ++count;
        return false;
    }
};

class Thrower : public QObject {
public:
    // Deliberately unguarded: stands for a fault that only the last resort catches.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw db::Error(QStringLiteral("Posljednja odbrana"));
        return QObject::event(e);
    }
};

}  // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messagesAreSerbianWithEnglishForTheLocale();

    void startUpShowsOnlyTheMainWindowAndTouchesNoFile();
    void connectionIsConfiguredButNotConnected();
    void connectionFindsTheFileInTheCurrentFolder();
    void menuStructure_data();
    void menuStructure();
    void menuItemsAndShortcutsDoNothing();
    void button1ShowsTheBrowserModallyAgainAndAgain();
    void closingTheMainWindowEndsTheLoopWithTablesOpen();
    void errorDisplay_data();
    void errorDisplay();
    void lastResortShowsAndGoesOn();
    void entryReturnsOneAfterAFailedStartUp();
    void hiddenWindowsAreMadeOnceTheMainWindowIsDrawn_data();
    void hiddenWindowsAreMadeOnceTheMainWindowIsDrawn();
    void captionsFitTheirDesignedSizes();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString oldCwd_;
    // Every state a menu item or shortcut could change.
    void verifyUntouched();
};

void TestShell::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    CreateForms();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestShell::cleanup() {
    DestroyForms();
    QDir::setCurrent(oldCwd_);
    dir_.reset();
}

void TestShell::verifyUntouched() {
    QVERIFY(Form1->isVisible());
    QVERIFY(Form2->isHidden());
    QVERIFY(Form3->isHidden());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!Form1->ADOConnection1->Connected());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestShell::startUpShowsOnlyTheMainWindowAndTouchesNoFile() {
    QVERIFY(Form2 && Form3);
    QCOMPARE(Form2->parentWidget(), Form1);
    QCOMPARE(Form3->parentWidget(), Form1);
    QWidgetList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) visible.append(w);
    QCOMPARE(visible, QWidgetList{Form1});

    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(Form1->font().pointSize(), 8);
    QCOMPARE(button1()->text(), QStringLiteral("Izdavanje knjige"));
    QCOMPARE(button1()->geometry(), QRect(104, 136, 241, 201));
    QCOMPARE(Form1->focusWidget(), button1());
    verifyUntouched();
}

void TestShell::connectionIsConfiguredButNotConnected() {
    db::Connection* c = Form1->ADOConnection1;
    // No window owns it: it outlives the tables of all three.
    QCOMPARE(c->parent(), nullptr);
    QCOMPARE(c->Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    QVERIFY(!c->LoginPrompt());
    QVERIFY(c->KeepConnection());
    QVERIFY(!c->Connected());

    const db::Connection::Params& p = c->ConnectionParams();
    QCOMPARE(p.size(), size_t(19));
    QCOMPARE(p.front().first, QStringLiteral("Provider"));
    QCOMPARE(p.back().first, QStringLiteral("Jet OLEDB:SFP"));
    QCOMPARE(c->Param(QStringLiteral("User ID")), QStringLiteral("Admin"));
    QCOMPARE(c->Param(QStringLiteral("Data Source")), QStringLiteral("Projekat.mdb"));
    QCOMPARE(c->Param(QStringLiteral("Mode")), QStringLiteral("Share Deny None"));
    QCOMPARE(c->Param(QStringLiteral("Jet OLEDB:Engine Type")), QStringLiteral("5"));
    // An empty value stays written as two double quotes.
    QVERIFY(c->ConnectionString().contains(QStringLiteral(";Password=\"\";")));
}

void TestShell::connectionFindsTheFileInTheCurrentFolder() {
    // In the empty start-up folder: a clear failure, and no file is created.
    QVERIFY_THROWS_EXCEPTION(db::Error, Form1->ADOConnection1->Open());
    verifyUntouched();

    testing::TempDatabase db;  // now the current folder
    Form1->ADOConnection1->Open();
    QVERIFY(Form1->ADOConnection1->Connected());
    QCOMPARE(Form1->ADOConnection1->FilePath(), QFileInfo(db.FilePath()).canonicalFilePath());
    Form1->ADOConnection1->Close();
}

void TestShell::menuStructure_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("File") << 0 << "&File"
                          << QStringList{"&New", "&Open...", "&Save", "Save &As...", "-", "&Print...",
                                         "P&rint Setup...", "-", "E&xit"};
    QTest::newRow("Edit") << 1 << "&Edit"
                          << QStringList{"&Undo\tCtrl+Z", "&Repeat <command>", "-", "Cu&t\tCtrl+X",
                                         "&Copy\tCtrl+C", "&Paste\tCtrl+V", "Paste &Special...", "-",
                                         "&Find...", "R&eplace...", "&Go To...", "-", "Lin&ks...", "&Object"};
    QTest::newRow("Help") << 2 << "&Help"
                          << QStringList{"&Contents", "&Search for Help On...", "&How to Use Help", "&About..."};
    QTest::newRow("Window") << 3 << "&Window"
                            << QStringList{"&New Window", "&Tile", "&Cascade", "&Arrange All", "-", "&Hide",
                                           "&Show..."};
}

void TestShell::menuStructure() {
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    const QList<QAction*> top = Form1->menuBar()->actions();
    QCOMPARE(top.size(), 4);
    QVERIFY(top[index]->menu());
    QCOMPARE(top[index]->text(), title);
    QCOMPARE(describe(top[index]->menu()), items);
}

void TestShell::menuItemsAndShortcutsDoNothing() {
    testing::AnswerBoxes boxes;
    const QList<QAction*> items = menuItems();
    QCOMPARE(items.size(), 28);
    for (QAction* a : items) {
        QSignalSpy spy(a, &QAction::triggered);
        a->trigger();
        QCOMPARE(spy.count(), 1);
        QCoreApplication::processEvents();
        verifyUntouched();
    }

    // The shortcuts are live in the main window, and reach their items, which do nothing.
    QApplication::setActiveWindow(Form1);
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    for (const char* name : {"Undo1", "Cut1", "Copy1", "Paste1"}) {
        QAction* a = Form1->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(a, name);
        QSignalSpy spy(a, &QAction::triggered);
        const QKeySequence keys = a->shortcut();
        QTest::keySequence(Form1, keys);
        QCOMPARE(spy.count(), 1);
        QCoreApplication::processEvents();
        verifyUntouched();
    }
    QVERIFY_BOXES(boxes);
}

void TestShell::button1ShowsTheBrowserModallyAgainAndAgain() {
    QSignalSpy clicks(button1(), &QPushButton::clicked);
    for (int round = 1; round <= 2; ++round) {
        QWidget* modal = nullptr;
        bool modalFlag = false, mainVisible = false;
        int clicksWhileOpen = -1;
        const testing::WhenShown browser(Form2, [&] {
            modal = QApplication::activeModalWidget();
            modalFlag = Form2->isModal();
            mainVisible = Form1->isVisible();
            // The main window takes no input meanwhile: a second click never arrives.
            clickButton1();
            clicksWhileOpen = int(clicks.count());
            Form2->close();
        });
        clickButton1();
        // The click returns only when the browser has closed.
        QCOMPARE(modal, Form2);
        QVERIFY(modalFlag);
        QVERIFY(mainVisible);
        // The spy sees a click after the slot that opened the browser has returned.
        QCOMPARE(clicksWhileOpen, round - 1);
        QCOMPARE(clicks.count(), round);
        QVERIFY(Form2->isHidden());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

void TestShell::closingTheMainWindowEndsTheLoopWithTablesOpen() {
    testing::TempDatabase db(QStringLiteral(
        "INSERT INTO \"Clan\" VALUES (1, 'Ana', 'Ilić', 'Njegoševa 1');"
        "INSERT INTO \"Naslov\" VALUES (1, 'Seobe', 'Miloš Crnjanski', 'N-1');"
        "INSERT INTO \"Revers\" VALUES (1, 1, '2024-03-05');"
        "INSERT INTO \"Stavke_Reversa\" VALUES (1, 1, NULL);"));
    Form2->Button1Click();  // "Otvori Bazu"
    QCOMPARE(Form2->tblReversi->State(), db::DataSetState::Browse);
    QVERIFY(Form1->ADOConnection1->Connected());

    testing::AnswerBoxes boxes;
    // A loop that goes on instead hangs until ctest's timeout ends the test.
    QMetaObject::invokeMethod(Form1, [] { Form1->close(); }, Qt::QueuedConnection);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(Form1->isHidden());
    QVERIFY_BOXES(boxes);  // no question asked
}

void TestShell::errorDisplay_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a stop") << "abc" << "abc.";
    QTest::newRow("stop stays single") << "abc." << "abc.";
    QTest::newRow("sorts before stop") << "abc!" << "abc!";
    QTest::newRow("digit gets a stop") << "x1" << "x1.";
}

void TestShell::errorDisplay() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QPushButton thrower(QStringLiteral("Throw"), Form1->centralWidget());
    int calls = 0;
    connect(&thrower, &QPushButton::clicked, [&] {
        ui::Guarded([&] {
            ++calls;
            throw db::Error(message);
        });
    });
    thrower.show();

    // Twice: the program keeps running after the first box, and shows the next one alike.
    for (int round = 1; round <= 2; ++round) {
        testing::AnswerBoxes boxes;
        boxes.Expect(QMessageBox::Ok);
        QTest::mouseClick(&thrower, Qt::LeftButton);
        QCOMPARE(calls, round);
        QVERIFY_BOXES(boxes);  // one box only
        const ui::MessageBoxShown& box = boxes.Shown().first();
        QCOMPARE(box.text, shown);
        // The executable's name up to its first ".", the rest lower case.
        QCOMPARE(box.title, QStringLiteral("test_shell"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(Form1->isVisible());
    }
}

void TestShell::lastResortShowsAndGoesOn() {
    Thrower t;
    testing::AnswerBoxes boxes;
    boxes.Expect(QMessageBox::Ok);
    QEvent e(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&t, &e));
    QCOMPARE(boxes.Shown().size(), 0);  // the box waits until the event is over,
    QVERIFY_BOXES(boxes);               // then shows
    QCOMPARE(boxes.Shown().first().text, QStringLiteral("Posljednja odbrana."));
    QCOMPARE(boxes.Shown().first().icon, QMessageBox::Critical);

    // Later events are dispatched as ever.
    QSignalSpy clicks(button1(), &QPushButton::clicked);
    const testing::WhenShown browser(Form2, [] { Form2->close(); });
    clickButton1();
    QCOMPARE(clicks.count(), 1);
    QVERIFY(browser.Ran());
}

void TestShell::entryReturnsOneAfterAFailedStartUp() {
    testing::AnswerBoxes boxes;
    boxes.Expect(QMessageBox::Ok);
    QCOMPARE(shell::GuardedRun([]() -> int { throw db::Error(QStringLiteral("Nema prozora")); }), 1);
    QVERIFY_BOXES(boxes);
    QCOMPARE(boxes.Shown().first().text, QStringLiteral("Nema prozora."));
    QCOMPARE(boxes.Shown().first().title, QStringLiteral("test_shell"));

    QCOMPARE(shell::GuardedRun([] { return 0; }), 0);
    QCoreApplication::processEvents();
    QVERIFY_BOXES(boxes);
}

// The browser and the editor are made on the event loop once the main window has been
// drawn, or at once when "Izdavanje knjige" is clicked sooner, which then waits for
// them; a failure to make them is shown as a failed start-up's and ends with 1.
void TestShell::hiddenWindowsAreMadeOnceTheMainWindowIsDrawn_data() {
    QTest::addColumn<bool>("clickFirst");
    QTest::addColumn<bool>("fails");
    QTest::newRow("drawn first") << false << false;
    QTest::newRow("clicked before drawn") << true << false;
    QTest::newRow("making fails once drawn") << false << true;
    QTest::newRow("making fails on the early click") << true << true;
}

void TestShell::hiddenWindowsAreMadeOnceTheMainWindowIsDrawn() {
    QFETCH(bool, clickFirst);
    QFETCH(bool, fails);
    DestroyForms();  // init's: this test starts as the program does
    MainWindowPaints paints;
    qApp->installEventFilter(&paints);
    testing::AnswerBoxes boxes;
    if (fails) boxes.Expect(QMessageBox::Ok);
    int made = 0, paintsBefore = -1;
    std::optional<testing::WhenShown> browser;
    shell::ShowMainWindow([&] {
        ++made;
        paintsBefore = paints.count;
        if (fails) throw db::Error(QStringLiteral("Nema prozora"));
        CreateHiddenForms();
        browser.emplace(Form2, [] { Form2->close(); });
    });
    QVERIFY(Form1->isVisible());
    QVERIFY(!Form2 && !Form3);
    if (clickFirst) {
        Form1->Button1Click();  // what the button runs, before anything was drawn
        QCOMPARE(made, 1);
        QCOMPARE(browser.has_value(), !fails);
        if (browser) QVERIFY(browser->Ran());  // shown modally, and closed, within the click
    }
    if (fails) {
        QCOMPARE(QApplication::exec(), 1);
    } else {
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&paints);
    QCOMPARE(made, 1);
    QCOMPARE(paintsBefore > 0, !clickFirst);
    QCOMPARE(Form2 != nullptr, !fails);
    QCOMPARE(Form3 != nullptr, !fails);
    if (!fails) {
        QCOMPARE(Form2->parentWidget(), Form1);
        QVERIFY(Form2->isHidden() && Form3->isHidden());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
    QVERIFY_BOXES(boxes);
    if (fails) QCOMPARE(boxes.Shown().first().text, QStringLiteral("Nema prozora."));
}

// The windows' family is not installed here: the application maps it to one of the
// same widths, so the main window's and the browser's label and button captions fit
// the sizes they were designed at.
void TestShell::captionsFitTheirDesignedSizes() {
    // The family as drawn may carry its foundry: "Nimbus Sans [urw]".
    const QString family = QFontInfo(QFont(QStringLiteral("MS Sans Serif"), 20)).family().section(QStringLiteral(" ["), 0, 0);
    QVERIFY2(QFont::substitutes(QStringLiteral("MS Sans Serif")).contains(family, Qt::CaseInsensitive), qPrintable(family));
    int checked = 0;
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window) continue;
            QString text;
            int room = w->width();
            if (auto* label = qobject_cast<QLabel*>(w); label && label->metaObject() == &QLabel::staticMetaObject) {
                text = label->text();
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = button->text().remove(QLatin1Char('&'));
                room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            }
            if (text.isEmpty()) continue;
            const QFontMetrics metrics(w->font());
            const QString where = window->objectName() + QLatin1Char('.') + w->objectName() + QStringLiteral(": ") + text;
            QVERIFY2(metrics.horizontalAdvance(text) <= room, qPrintable(where));
            QVERIFY2(metrics.tightBoundingRect(text).height() <= w->height(), qPrintable(where));
            ++checked;
        }
    }
    QCOMPARE(checked, 2 + 7 + 5);  // Button1 and Button2; four labels and three buttons; two labels and three buttons
}

// The program speaks Serbian; English is a translation the locale chooses, the
// engine's words kept as they are.
void TestShell::messagesAreSerbianWithEnglishForTheLocale() {
    const auto busy = [] { return db::engine::MessageFor(db::ErrorKind::Busy, QString()); };
    const auto damaged = [] { return db::engine::MessageFor(db::ErrorKind::Damaged, QStringLiteral("database disk image is malformed")); };
    QCOMPARE(busy(), QStringLiteral("Baza podataka je zauzeta: koristi je drugi program. Pokušajte ponovo."));
    QCOMPARE(damaged(), QStringLiteral("Datoteka baze podataka je oštećena (database disk image is malformed)."));
    QTranslator english;
    QVERIFY(english.load(QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("projekat"), QStringLiteral("_"),
                         QStringLiteral(":/i18n")));
    QVERIFY(!QTranslator().load(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), QStringLiteral("projekat"),
                                QStringLiteral("_"), QStringLiteral(":/i18n")));
    QCoreApplication::installTranslator(&english);
    const QString translated = busy();
    const QString damagedInEnglish = damaged();
    const QString lost = QCoreApplication::translate("Server", "Veza sa serverom baze podataka je prekinuta (%1). Ovde se ništa ne "
                                                               "gubi: sledeći korak se ponovo povezuje; tada ponovo sačuvajte zapis.");
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(translated, QStringLiteral("The database is busy: another program is using it. Try again."));
    QCOMPARE(damagedInEnglish, QStringLiteral("The database file is damaged (database disk image is malformed)."));
    QVERIFY2(lost.startsWith(QLatin1String("The connection to the database server was lost (%1).")), qPrintable(lost));
}

int main(int argc, char** argv) {
    // Whatever the machine's language: the tests read the program's own texts.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    // The program's own application object, so that its last resort is in place.
    Application app(argc, argv);
    TestShell test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_shell.moc"
