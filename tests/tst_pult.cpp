// The desk window driven as a scanner does (a code and Enter) and by keyboard only, on
// both engines; and its opening on a database without the desk's data.
#include "browser/Unit2.h"
#include "controls/Clock.h"
#include "controls/LookupComboBox.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "desk/ClanForm.h"
#include "desk/MemberSearch.h"
#include "desk/PravilaDialog.h"
#include "desk/RokDialog.h"
#include "desk/Pult.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "tests/CirculationRows.h"
#include "tests/GuiSupport.h"
#include "tests/LinkedTables.h"
#include "tests/ProgramFixture.h"
#include "tests/TestSupport.h"
#include "tests/TextWatch.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using testing::AnswerBoxes;
using testing::Child;
using testing::Key;
using testing::Type;
using testing::WhenShown;

namespace {

// Looks the child up anew at each call, under FormPult and by object name, so a check reads the
// widget as it is at that moment. T has to be the widget's real class or a base of it; it defaults
// to QWidget.
template <class T = QWidget>
T* Desk(const char* name) {
    return Child<T>(FormPult, name);
}

// What the window did with what was typed, once its queued work is done.
void settle() {
    // More than one pass, because a handler run in one pass may queue further work that only the
    // next one delivers. The count is fixed: nothing here waits for a timer or for a condition to
    // come true.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A scanner: the code, then Enter, into whatever has the focus.
void scan(const QString& code) {
    Type(code);
    Key(Qt::Key_Return);
    settle();
}

// The same as scan() for a single key, with its modifiers. The queued work is done on return, so
// the next line can check the result. If the key opens a dialog, the steps for that dialog have to
// be armed with WhenShown before this call.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Key(key, mods);
    settle();
}

// An empty log gives an empty string instead of reading the text of a null item, so a check
// against an expected line then fails without a crash.
QString lastLine(const char* log) {
    auto* list = Desk<QListWidget>(log);
    return list->count() ? list->item(list->count() - 1)->text() : QString();
}

// Compares with the exact colour (180, 0, 0), so another shade of red gives false. An empty log
// also gives false; a check that a line is not red therefore says something only after the line's
// text was checked.
bool lastLineRed(const char* log) {
    auto* list = Desk<QListWidget>(log);
    return list->count() && list->item(list->count() - 1)->foreground().color() == QColor(180, 0, 0);
}

// Null when nothing has the focus or when the focus is in a widget other than a line edit, such as
// the loans table. Comparing it with a named entry covers both the kind of widget and which one it
// is.
QLineEdit* focused() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

// The activation back with the desk window once a dialog over it closed, as the
// platform gives it back to a user.
void backToDesk() {
    // The window is asked for the activation first, and set active directly only if that did not
    // bring it. The queued focus changes are then let through, since the next keys go to whatever
    // has the focus.
    testing::Reactivate(FormPult);
    if (QApplication::activeWindow() != FormPult) QApplication::setActiveWindow(FormPult);
    settle();
}

// Steps in a dialog of the desk once it is shown and active; closed after them if they
// left it open (a failed check), so that the test goes on.
void inDialog(QDialog* dialog, const std::function<void()>& steps) {
    testing::ShowActive(dialog);
    // A dialog over the modal desk window: the platform may leave the activation with
    // the desk's, where a user's click would move it.
    if (QApplication::activeWindow() != dialog) QApplication::setActiveWindow(dialog);
    // Keys go to the focused widget, so the steps are skipped unless the dialog is active;
    // otherwise they would type into another window. A check that fails inside the steps returns
    // only from their lambda, so the next line still closes the dialog and the call that opened it
    // can return.
    if (QApplication::activeWindow() == dialog) steps();
    if (dialog->isVisible()) dialog->done(QDialog::Rejected);
}

// The program's windows over the small library, upgraded for the desk.
struct Library : testing::Program {
    // The upgrade runs on a connection of its own, which ends with this constructor, so the desk
    // finds its data already there and does not ask. The SQL in more is handed to the upgrade for
    // the rows a single test needs.
    explicit Library(const QString& more = QString()) : Program(testing::kLibraryRows) {
        db::Connection c;
        c.SetConnectionString(testing::kConnectionString);
        c.SetLoginPrompt(false);
        c.Open();
        testing::UpgradeForDesk(database, c, more);
    }
    // The desk opened by its button; steps run in it, and it is closed after them.
    static bool Work(const std::function<void()>& steps) {
        // Armed before the click, because the click comes back only after the modal desk window is
        // closed. A failed check in steps leaves just that lambda, so done() is still reached and
        // the click can return.
        WhenShown shown(FormPult, [&] {
            if (testing::ShowActive(FormPult)) steps();
            FormPult->done(QDialog::Rejected);
        });
        Form1->Button2Click();
        return shown.Ran();
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each of its rows. The tests build their own database, so they share no loans or
// members; what they do share is texts_, which gathers the looked-up texts until the last slot
// checks them. A new test therefore belongs above that slot.
class TstPult : public QObject {
    Q_OBJECT
    testing::TextWatch texts_;
private slots:
    // A fixed day keeps the expected dates constant: loans made here are stored under 2027-01-04,
    // and the 14 days of the loan rule give the 18.01.2027. seen throughout. The null date in the
    // cleanup takes the fixed day away again.
    void initTestCase() { ui::SetToday(testing::kToday); }
    void cleanupTestCase() { ui::SetToday(QDate()); }
    void mainWindowButton();
    void upgradeAskedFirst();
    void visitByScanner();
    void scanWhileAsked_data();
    void scanWhileAsked();
    void buttonsInSerbian();
    void membersFoundByKeyboard();
    void memberStoredElsewhereFoundByBoth();
    void returnsInARowWithUndo();
    void renewalsAndMemberForm();
    void rulesDialog();
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

// Both buttons share the left edge and the width, and the second starts below the first. QRect
// counts its bottom as top + height - 1, here 136 + 201 - 1 = 336, so Button2 has to begin at 337
// or lower. The focus chain is checked too: Tab goes from Button1 straight to Button2.
void TstPult::mainWindowButton() {
    testing::Program p(testing::kLibraryRows);
    auto* one = Child<QPushButton>(Form1, "Button1");
    auto* two = Child<QPushButton>(Form1, "Button2");
    QCOMPARE(one->geometry(), QRect(104, 136, 241, 201));
    QCOMPARE(two->text(), QStringLiteral("Pult"));
    QCOMPARE(two->x(), one->x());
    QCOMPARE(two->width(), one->width());
    QVERIFY(two->y() > one->geometry().bottom());
    QCOMPARE(one->text(), QStringLiteral("Izdavanje knjige"));
    QCOMPARE(one->nextInFocusChain(), two);
}

// Built on Program and not on Library, so the database still lacks the desk's additions. The
// connection c is separate from the windows and is used to ask from outside whether the upgrade
// has taken place.
void TstPult::upgradeAskedFirst() {
    testing::Program p(testing::kLibraryRows);
    db::Connection c;
    c.SetConnectionString(testing::kConnectionString);
    c.SetLoginPrompt(false);
    c.Open();
    // On a server the program does not offer to upgrade: one box names the command to run, the
    // desk stays hidden and the schema is unchanged. That is why the block after the branches
    // finds an upgraded file on one engine and an old schema on the other.
    if (testing::OnServer()) {
        AnswerBoxes boxes;
        boxes.Expect();
        Form1->Button2Click();
        QVERIFY(FormPult->isHidden());
        QVERIFY_BOXES(boxes);
        QVERIFY(boxes.Texts().first().contains(QStringLiteral("projekat-db upgrade")));
        QVERIFY(!db::desk::Upgraded(c.Handle()));
    } else {
        {
            // No: nothing changes, no copy, the desk stays closed.
            AnswerBoxes boxes;
            boxes.Expect(QMessageBox::No);
            Form1->Button2Click();
            QVERIFY_BOXES(boxes);
            const ui::MessageBoxShown& asked = boxes.Shown().first();
            QCOMPARE(asked.defaultButton, QMessageBox::Yes);
            QCOMPARE(asked.buttonTexts.value(QMessageBox::Yes), QStringLiteral("&Da"));
            // Said in the staff's words; the technical list only behind the details.
            QCOMPARE(asked.text, QStringLiteral("Pult koristi podatke koje baza Projekat.mdb još nema. Dodaju se:\n"
                                                "- karte članova i njihovi podaci (članarina, telefon, e-pošta, napomena)\n"
                                                "- rokovi vraćanja i produženja\n"
                                                "- pravila pozajmice i neradni dani\n"
                                                "- opomene\n"
                                                "- ko je izdao revers\n"
                                                "- brža pretraga\n\n"
                                                "Da li da se baza dopuni? Pre toga se pravi kopija baze, Projekat.pre-pult.mdb, "
                                                "pored nje. Revers i ostali prozori rade i dalje kao do sada."));
            // The line breaks around the index name make it match a whole line of the list and not
            // a part of a longer name. The start of the text fixes the heading and the first
            // addition; the entries between are not compared.
            QVERIFY2(asked.detailedText.startsWith(QStringLiteral("Dodaje se:\nkolona Clan.Broj_Karte\n")) &&
                         asked.detailedText.contains(QStringLiteral("\nindeks Clan_Ime_Trazi\n")),
                     qPrintable(asked.detailedText));
            QVERIFY(FormPult->isHidden());
            QVERIFY(!db::desk::Upgraded(c.Handle()));
            // The path is relative, so the copy is looked for in the current directory. It must be
            // absent here for the check after the Yes answer to prove that the copy was made by
            // that answer.
            QVERIFY(!QFile::exists(QStringLiteral("Projekat.pre-pult.mdb")));
        }
        // Yes: the copy first, then the additions; the desk opens.
        AnswerBoxes boxes;
        // The inner block has ended, and with it the AnswerBoxes that said No, before this one is
        // made; the two never answer at the same time.
        boxes.Expect(QMessageBox::Yes);
        QVERIFY(Library::Work([] {}));
        QVERIFY_BOXES(boxes);
        QVERIFY(QFile::exists(QStringLiteral("Projekat.pre-pult.mdb")));
        QVERIFY(db::desk::Upgraded(c.Handle()));
    }
    // The loan windows as before, on the upgraded file and on the server that is not:
    // the same loans, the member grid with its own columns only.
    QVERIFY(testing::Program::ShowOpen());
    // Three loans are open in the small library before any desk work. The column titles are
    // compared as a whole list, so one of the desk's new Clan columns appearing in this grid would
    // fail the check.
    QCOMPARE(testing::Rows(testing::Program::Grid(QStringLiteral("DBGrid1"))).size(), 3);
    auto* members = testing::Program::Grid(QStringLiteral("DBGrid2"));
    QStringList titles;
    for (int c2 = 0; c2 < members->model()->columnCount(); ++c2)
        titles.append(members->model()->headerData(c2, Qt::Horizontal).toString());
    QCOMPARE(titles, QStringList({"ID", "Ime", "Prezime", "Adresa"}));
    QCOMPARE(testing::Rows(members), QStringList({"2|Saša|Đorđević|Niš"}));
    Form2->close();
}

void TstPult::visitByScanner() {
    Library lib;
    // The expected issuer depends on the engine. With a file it is the operating system's user,
    // from USER or, where that is unset, from the account of the process's user id. On a server
    // the session's login replaces it.
    QString login = qEnvironmentVariable("USER");
    if (login.isEmpty()) login = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    if (testing::OnServer()) login = lib.Stored(QStringLiteral("SELECT session_user"));
    QVERIFY(!login.isEmpty());
    AnswerBoxes boxes;
    boxes.Expect(QMessageBox::Yes);  // "Seobe" is Saša's: take it back and issue it here
    QVERIFY(Library::Work([&] {
        QCOMPARE(focused(), Desk<QLineEdit>("Unos"));
        scan(QStringLiteral("K1"));
        QCOMPARE(Desk<QLabel>("ImeClana")->text(), QStringLiteral("Petar Petrović"));
        QCOMPARE(Desk<QLabel>("ClanDo")->text(), QStringLiteral("31.12.2027."));
        // Petar comes with one loan. Issued books are added below it, so S-1 is row 1 when columns
        // 3 (due date) and 6 (issuer) are read.
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->rowCount(), 1);
        scan(QStringLiteral("S-1"));
        QCOMPARE(lastLine("Dnevnik"), QStringLiteral("Izdata: „Derviš i smrt“ (S-1), rok 18.01.2027."));
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->rowCount(), 2);
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->item(1, 3)->text(), QStringLiteral("18.01.2027."));
        // Who issued each loan: the login the engine recorded for the desk's, "—" for the
        // loan stored before the column was there.
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->horizontalHeaderItem(6)->text(), QStringLiteral("Izdao"));
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->item(0, 6)->text(), QStringLiteral("—"));
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->item(1, 6)->text(), login);
        // Two different refusals: the code just issued and scanned again is skipped as a repeat,
        // while A-2, which Petar had before this visit, is reported as already his. Neither adds a
        // row.
        scan(QStringLiteral("S-1"));
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("ponovljeni sken je preskočen")));
        scan(QStringLiteral("X-9"));
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("Nepoznata šifra „X-9“")));
        QVERIFY(lastLineRed("Dnevnik"));
        scan(QStringLiteral("A-2"));
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("već kod ovog člana")));
        scan(QStringLiteral("C-1"));
        QVERIFY(lastLine("Dnevnik").startsWith(QStringLiteral("Izdata: „Seobe“")));
        // The count shows that the refused scans left no trace: 1 loan at the start, then S-1, C-1
        // and A-1, makes 4. The repeat, the unknown X-9 and A-2 add nothing.
        scan(QStringLiteral("A-1"));
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->rowCount(), 4);
        // The entry kept the focus and emptied itself after every scan.
        QCOMPARE(focused(), Desk<QLineEdit>("Unos"));
        QVERIFY(Desk<QLineEdit>("Unos")->text().isEmpty());
        // With a member open, Escape closes the member and empties the loans table but leaves the
        // window up. F12 is checked below to close the member as well.
        press(Qt::Key_Escape);
        QVERIFY(!FormPult->OpenMember());
        QVERIFY(FormPult->isVisible());
        QCOMPARE(Desk<QTableWidget>("Zaduzenja")->rowCount(), 0);
        // A blocked member: opened, and every scan refused with the note.
        scan(QStringLiteral("K3"));
        scan(QStringLiteral("A-1"));
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("Dug od 500 din.")));
        press(Qt::Key_F12);
        QVERIFY(!FormPult->OpenMember());
    }));
    QVERIFY_BOXES(boxes);
    QVERIFY(boxes.Shown().first().text.contains(QStringLiteral("Saša Đorđević")));
    QCOMPARE(boxes.Shown().first().defaultButton, QMessageBox::No);
    // Counts by loan date and due date together, so Petar's older loan stays out and the three
    // issued today remain. The query after it shows that taking "Seobe" back closed Saša's item:
    // title 12 has one open row, not two.
    QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa s JOIN Revers r ON r.ID = s.ID_Reversa "
                                       "WHERE r.ID_Clana = 1 AND r.Datum = '2027-01-04' AND s.Datum_Dospeca = '2027-01-18'")),
             QStringLiteral("3"));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE ID_Naslova = 12 AND Datum_Vracanja IS NULL")),
             QStringLiteral("1"));
}

// A scanner at full speed: every "\n" is its Return, nothing waits between keys.
void scanner(const QString& keys) {
    // Unlike scan(), nothing is settled between the keys, so work that a Return queues is still
    // waiting when the next character arrives. A question can then open before, between or after
    // the keys of the following scan.
    for (const QChar c : keys) {
        if (c == QLatin1Char('\n'))
            Key(Qt::Key_Return);
        else
            Type(QString(c));
    }
}

void TstPult::scanWhileAsked_data() {
    QTest::addColumn<QString>("before");  // scanned into the entry at once
    QTest::addColumn<QString>("inBox");   // arriving once the question is open
    QTest::addColumn<QString>("answer");  // how the user answers: Return, Esc, or a click on "Da"
    QTest::addColumn<QString>("left");    // in the entry after the answer
    // In the third row "S-" lands in the entry and "1" in the box, and the two must join to S-1.
    // In the last row the code has no Return yet, so it has to come back to the entry as text and
    // wait there.
    QTest::newRow("both scans before the box") << "C-1\nS-1\n" << "" << "Return" << "";
    QTest::newRow("next scan into the box") << "C-1\n" << "S-1\n" << "Return" << "";
    QTest::newRow("scan split by the box, yes") << "C-1\nS-" << "1\n" << "Da" << "";
    QTest::newRow("typed in the box, not ended") << "C-1\n" << "S-1" << "Esc" << "S-1";
}

// "Seobe" (C-1) is Saša's, so its scan asks; the next scan (S-1) follows at once and
// must be neither lost nor taken as the answer.
void TstPult::scanWhileAsked() {
    QFETCH(QString, before);
    QFETCH(QString, inBox);
    QFETCH(QString, answer);
    QFETCH(QString, left);
    Library lib;
    QStringList asked;
    QString inBoxProblem;
    // The real message box is run here, not a ready answer, since the keys have to meet its own
    // focus and buttons. The former answerer is kept and put back by the scope guard, also when a
    // check leaves the test early.
    const ui::MessageAnswerer was = ui::SetMessageAnswerer([&](const ui::MessageBoxShown& shown) {
        asked.append(shown.text);
        // Queued before ExecMessageBox is called, so it runs inside the box's own event loop, with
        // the box open. Problems are collected in a string and checked at the end: the box must
        // first be closed, or its loop would never return.
        QMetaObject::invokeMethod(qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return void(inBoxProblem = QStringLiteral("no box"));
            if (QApplication::activeWindow() != box) QApplication::setActiveWindow(box);
            if (!box->isAncestorOf(QApplication::focusWidget())) {
                inBoxProblem = QStringLiteral("the box has no focus");
                return box->done(QMessageBox::No);
            }
            if (box->button(QMessageBox::Yes)->text() != QStringLiteral("&Da") ||
                box->button(QMessageBox::No)->text() != QStringLiteral("&Ne"))
                inBoxProblem += QStringLiteral("buttons: ") + box->button(QMessageBox::Yes)->text() + QLatin1Char('/') +
                                box->button(QMessageBox::No)->text() + QLatin1Char(' ');
            // The Return that ends the scan arrives while a button could take it. If the box is
            // gone afterwards, the scan has answered the question, which is the failure looked for
            // here.
            scanner(inBox);
            QCoreApplication::processEvents();
            if (!box->isVisible()) return void(inBoxProblem += QStringLiteral("the scan answered the question"));
            if (lastLine("Dnevnik").startsWith(QStringLiteral("Izdata")))
                inBoxProblem += QStringLiteral("issued while asking: ") + lastLine("Dnevnik");
            // Only a scan ended by its Return has to be shown as waiting. The unfinished "S-1" of
            // the last row is not expected in the box.
            if (inBox.contains(QLatin1Char('\n')) && !box->informativeText().contains(QStringLiteral("S-1")))
                inBoxProblem += QStringLiteral("not shown as waiting: ") + box->informativeText();
            // Yes takes a deliberate click. Return falls on the default button, which is No, and
            // Escape declines too, so both leave the book with Saša.
            if (answer == QStringLiteral("Da"))
                box->button(QMessageBox::Yes)->click();
            else
                Key(answer == QStringLiteral("Esc") ? Qt::Key_Escape : Qt::Key_Return);
            if (box->isVisible()) {
                inBoxProblem += QStringLiteral(" ") + answer + QStringLiteral(" did not answer");
                box->done(QMessageBox::No);
            }
        }, Qt::QueuedConnection);
        return ui::ExecMessageBox(shown);
    });
    const auto restore = qScopeGuard([&] { ui::SetMessageAnswerer(was); });
    QVERIFY(Library::Work([&] {
        scan(QStringLiteral("K1"));
        scanner(before);
        settle();
        backToDesk();
        QCOMPARE(Desk<QLineEdit>("Unos")->text(), left);
        // When text was left in the entry, its Return is still to come; after it, all four rows
        // end with S-1 issued and the entry focused.
        if (!left.isEmpty()) press(Qt::Key_Return);
        QCOMPARE(lastLine("Dnevnik"), QStringLiteral("Izdata: „Derviš i smrt“ (S-1), rok 18.01.2027."));
        QCOMPARE(focused(), Desk<QLineEdit>("Unos"));
    }));
    QVERIFY2(inBoxProblem.isEmpty(), qPrintable(inBoxProblem));
    QCOMPARE(asked.size(), 1);
    const bool yes = answer == QStringLiteral("Da");
    // Title 12 is open under member 1 after a Yes and still under member 2 otherwise. The count
    // below follows from it: Petar has C-1 and S-1 from today after a Yes, or S-1 alone.
    QCOMPARE(lib.Stored(QStringLiteral("SELECT r.ID_Clana FROM Stavke_Reversa s JOIN Revers r ON r.ID = s.ID_Reversa "
                                       "WHERE s.ID_Naslova = 12 AND s.Datum_Vracanja IS NULL")),
             yes ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa s JOIN Revers r ON r.ID = s.ID_Reversa "
                                       "WHERE r.ID_Clana = 1 AND r.Datum = '2027-01-04'")),
             yes ? QStringLiteral("2") : QStringLiteral("1"));
}

// The desk's boxes name their buttons in Serbian; the loan windows' boxes keep Qt's.
void TstPult::buttonsInSerbian() {
    using Texts = QMap<QMessageBox::StandardButton, QString>;
    AnswerBoxes boxes;
    // The answers are used in the order of the five calls below, so a call added or moved needs
    // its Expect() in the same place.
    boxes.Expect().Expect().Expect(QMessageBox::No).Expect().Expect();
    ui::ConfirmDelete();
    ui::ShowMessage(QStringLiteral("a"));
    ui::AskYesNo(QStringLiteral("b"));
    {
        // The Serbian names hold while this object lives, hence the block. An empty map of texts
        // means that the buttons were left as Qt names them; AskYesNo, called outside the block,
        // has "Da" and "Ne" even so.
        const ui::SerbianButtons desk;
        ui::ShowMessage(QStringLiteral("c"));
        ui::ConfirmDelete();
    }
    QVERIFY_BOXES(boxes);
    const QList<ui::MessageBoxShown>& shown = boxes.Shown();
    QCOMPARE(shown[0].buttonTexts, Texts());
    QCOMPARE(shown[0].text, QStringLiteral("Delete record?"));
    QCOMPARE(shown[1].buttonTexts, Texts());
    QCOMPARE(shown[2].buttonTexts, Texts({{QMessageBox::Yes, "&Da"}, {QMessageBox::No, "&Ne"}}));
    QCOMPARE(shown[3].buttonTexts, Texts({{QMessageBox::Ok, "U redu"}}));
    QCOMPARE(shown[4].buttonTexts, Texts({{QMessageBox::Ok, "U redu"}, {QMessageBox::Cancel, "Otkaži"}}));
}

void TstPult::membersFoundByKeyboard() {
    // The added Anđelić gives "an" a second match ahead of Anić, so the arrow key has something to
    // choose between.
    Library lib(QStringLiteral("INSERT INTO Clan (ID, Ime, Prezime) VALUES (5, 'Katarina', 'Anđelić');"));
    QVERIFY(Library::Work([&] {
        Type(QStringLiteral("sasa"));
        settle();
        auto* found = Desk<QListView>("Nadjeni");
        QVERIFY(found->isVisible());
        QCOMPARE(found->model()->rowCount(), 1);
        press(Qt::Key_Return);
        QCOMPARE(Desk<QLabel>("ImeClana")->text(), QStringLiteral("Saša Đorđević"));
        press(Qt::Key_Escape);
        // "an" finds Anđelić and Anić by surname: Down, then Enter, takes the second.
        Type(QStringLiteral("an"));
        settle();
        QCOMPARE(found->model()->rowCount(), 2);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(Desk<QLabel>("ImeClana")->text(), QStringLiteral("Ana Anić"));
        QVERIFY(!found->isVisible());
        press(Qt::Key_Escape);
        scan(QStringLiteral("nikoga"));
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("Nema člana")));
    }));
}

// A member another desk stores while the desk's search or the editor's member drop-down
// is in use is found by either as soon as it is typed: both ask the members' one list.
void TstPult::memberStoredElsewhereFoundByBoth() {
    Library lib;
    // Writes through the fixture's database and not through the windows, as another desk would.
    // The engine gives the ID, which is then read back by surname, so each surname used here must
    // occur once.
    const auto storeElsewhere = [&](const QString& name, const QString& surname) {
        lib.database.Exec(QStringLiteral("INSERT INTO Clan (Ime, Prezime) VALUES ('%1', '%2')").arg(name, surname));
        return lib.database.Exec(QStringLiteral("SELECT ID FROM Clan WHERE Prezime = '%1'").arg(surname));
    };
    QString first;
    QList<qint64> found;
    QVERIFY(Library::Work([&] {
        auto* list = Desk<QListView>("Nadjeni");
        // Searching before the member is stored matters: the list has been in use and has found
        // nothing, so the later match cannot come from a first reading. In the second search "dj"
        // stands for "đ" and "sce" for "Šće".
        Type(QStringLiteral("scek"));
        settle();
        QVERIFY(!list->isVisible());
        first = storeElsewhere(QStringLiteral("Đurđa"), QStringLiteral("Šćekić"));
        press(Qt::Key_Escape);
        // The name and the surname, the Serbian letters typed plain.
        Type(QStringLiteral("djurdja sce"));
        settle();
        QVERIFY(list->isVisible());
        for (int r = 0; r < list->model()->rowCount(); ++r)
            found.append(list->model()->index(r, 0).data(desk::MemberSearch::IdRole).toLongLong());
    }));
    QCOMPARE(found, QList<qint64>{first.toLongLong()});

    Library::OpenTables();
    QString second, shown;
    // Armed before exec(), which does not return while the editor is open. The member is stored
    // only once the editor is active, and the button is clicked outside the condition so that the
    // editor closes even if it never became active.
    const WhenShown editor(Form3, [&] {
        Form3->activateWindow();
        if (QTest::qWaitForWindowActive(Form3)) {
            second = storeElsewhere(QStringLiteral("Žika"), QStringLiteral("Žikić"));
            auto* lookup = testing::Child<LookupComboBox>(Form3, "DBLookupComboBox1");
            lookup->setFocus();
            QTest::keyClicks(lookup, second);
            shown = lookup->currentText();
        }
        testing::Click(testing::Child<QPushButton>(Form3, "BitBtn1"));
    });
    Form3->exec();
    QVERIFY(editor.Ran());
    // Without this, two empty strings would compare equal when the steps were skipped.
    QVERIFY(!second.isEmpty());
    QCOMPARE(shown, second);
}

void TstPult::returnsInARowWithUndo() {
    Library lib;
    QVERIFY(Library::Work([&] {
        press(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(focused(), Desk<QLineEdit>("UnosVracanja"));
        // S-2 was due 20 days before today, so its line is red; C-1 is back in time and is not. A
        // second scan of C-1 finds no open loan and stores nothing, which keeps the count at 2.
        scan(QStringLiteral("S-2"));
        QVERIFY(lastLine("Vraceno").contains(QStringLiteral("član Ana Anić, izdata 01.11.2026., kasni 20 dana")));
        QVERIFY(lastLineRed("Vraceno"));
        scan(QStringLiteral("C-1"));
        QVERIFY(lastLine("Vraceno").contains(QStringLiteral("Saša Đorđević")));
        QVERIFY(!lastLineRed("Vraceno"));
        scan(QStringLiteral("C-1"));
        QVERIFY(lastLine("Vraceno").contains(QStringLiteral("nije izdata")));
        QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE Datum_Vracanja = '2027-01-04'")),
                 QStringLiteral("2"));
        // Undo goes backwards through the returns: the first Ctrl+Z reopens C-1, the second S-2,
        // and the third has nothing left and says so. No return date then remains in the table.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE ID_Naslova = 12 AND Datum_Vracanja IS NULL")),
                 QStringLiteral("1"));
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(lastLine("Vraceno").contains(QStringLiteral("Nema vraćanja")));
        QCOMPARE(lib.Stored(QStringLiteral("SELECT count(*) FROM Stavke_Reversa WHERE Datum_Vracanja IS NOT NULL")),
                 QStringLiteral("0"));
        // Returned once more and left that way. In the next opening there is nothing to undo,
        // although this return is still stored, as the last query shows for title 14.
        scan(QStringLiteral("S-2"));
        press(Qt::Key_F2);
        QCOMPARE(focused(), Desk<QLineEdit>("Unos"));
    }));
    // Undo lasts until the window closes.
    QVERIFY(Library::Work([&] {
        press(Qt::Key_F3);
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(lastLine("Vraceno").contains(QStringLiteral("Nema vraćanja")));
    }));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT Datum_Vracanja FROM Stavke_Reversa WHERE ID_Naslova = 14")),
             QStringLiteral("2027-01-04"));
}

void TstPult::renewalsAndMemberForm() {
    // A loan already renewed twice, the most the rules allow, so that one F5 meets both outcomes:
    // one book renewed to today + 14 days, 18.01.2027., and one refused with its reason.
    Library lib(QStringLiteral("INSERT INTO Revers (ID, ID_Clana, Datum) VALUES (5, 1, '2026-12-28');"
                               "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova, Datum_Dospeca, Broj_Produzenja) "
                               "VALUES (5, 15, '2027-01-11', 2);"));
    AnswerBoxes boxes;
    boxes.Expect();  // the card another member has
    QVERIFY(Library::Work([&] {
        scan(QStringLiteral("K1"));
        press(Qt::Key_F5);
        auto* log = Desk<QListWidget>("Dnevnik");
        QStringList lines;
        for (int i = log->count() - 2; i < log->count(); ++i) lines.append(log->item(i)->text());
        QCOMPARE(lines, QStringList({"Produžena: „Prokleta avlija“, novi rok 18.01.2027.",
                                     "Nije produžena: „Roman o Londonu“ — već produžena 2 put(a), koliko pravila dozvoljavaju."}));
        // A due date changes only by its command, for the item chosen with the arrows.
        press(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(lastLine("Dnevnik").contains(QStringLiteral("prvo izaberite knjigu")));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        WhenShown due(FormPult->RokDialog(), [&] { inDialog(FormPult->RokDialog(), [&] {
            Child<QDateEdit>(FormPult->RokDialog(), "NoviRok")->setDate(QDate(2027, 2, 1));
            Key(Qt::Key_Return);
        }); });
        // The press comes back after the dialog has closed, so its steps were armed above and
        // Ran() can be checked on the next line.
        press(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(due.Ran());
        backToDesk();
        QCOMPARE(lastLine("Dnevnik"), QStringLiteral("Rok za „Prokleta avlija“ promenjen na 01.02.2027."));
        QCOMPARE(lib.Stored(QStringLiteral("SELECT Datum_Dospeca FROM Stavke_Reversa WHERE ID_Naslova = 13")),
                 QStringLiteral("2027-02-01"));
        press(Qt::Key_Escape);
        // F4: a new member, the card scanned (its Enter goes on to the next field).
        WhenShown form(FormPult->ClanForm(), [&] { inDialog(FormPult->ClanForm(), [&] {
            // A new member's card is proposed for one year from today: 4 January 2027 gives 4
            // January 2028, the date found in the database at the end.
            QCOMPARE(Child<QDateEdit>(FormPult->ClanForm(), "ClanDo")->date(), QDate(2028, 1, 4));
            QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(FormPult->ClanForm(), "Ime"));
            Type(QStringLiteral("Đurđa"));
            Key(Qt::Key_Tab);
            Type(QStringLiteral("Žižić"));
            Child<QLineEdit>(FormPult->ClanForm(), "Karta")->setFocus();
            Type(QStringLiteral("K2"));
            // In the card field Enter only moves on, because a scanner sends one after the code
            // and would otherwise store a half-filled form. The Enter after it comes from another
            // field and does store.
            Key(Qt::Key_Return);
            QVERIFY(FormPult->ClanForm()->isVisible());
            QVERIFY(QApplication::focusWidget() != Child<QLineEdit>(FormPult->ClanForm(), "Karta"));
            Key(Qt::Key_Return);  // stores: refused, the card is Saša's
            QVERIFY(FormPult->ClanForm()->isVisible());
            QCOMPARE(Child<QLineEdit>(FormPult->ClanForm(), "Prezime")->text(), QStringLiteral("Žižić"));
            auto* card = Child<QLineEdit>(FormPult->ClanForm(), "Karta");
            // The refused form keeps what was typed, so the old code is selected first and K9
            // replaces K2 instead of being added to it. Tab leaves the card field, from which
            // Enter would not store.
            card->setFocus();
            card->selectAll();
            Type(QStringLiteral("K9"));
            Key(Qt::Key_Tab);
            Key(Qt::Key_Return);
        }); });
        press(Qt::Key_F4);
        QVERIFY(form.Ran());
        backToDesk();
        // The stored member is opened at the desk at once, with the focus in the entry, so a book
        // can be scanned without looking the member up.
        QCOMPARE(Desk<QLabel>("ImeClana")->text(), QStringLiteral("Đurđa Žižić"));
        QCOMPARE(Desk<QLabel>("KartaClana")->text(), QStringLiteral("K9"));
        QCOMPARE(focused(), Desk<QLineEdit>("Unos"));
        scan(QStringLiteral("S-1"));
        QVERIFY(lastLine("Dnevnik").startsWith(QStringLiteral("Izdata: „Derviš i smrt“")));
    }));
    QVERIFY_BOXES(boxes);
    QVERIFY(boxes.Texts().first().contains(QStringLiteral("Karta K2 je već data članu Saša Đorđević")));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT Prezime || ' ' || Clan_Do FROM Clan WHERE Broj_Karte = 'K9'")),
             QStringLiteral("Žižić 2028-01-04"));
}

void TstPult::rulesDialog() {
    Library lib;
    QVERIFY(Library::Work([&] {
        TPravila* rules = FormPult->PravilaDialog();
        WhenShown shown(rules, [&] { inDialog(rules, [&] {
            Child<QSpinBox>(rules, "Rok")->setValue(21);
            Child<QDateEdit>(rules, "NoviDatum")->setDate(QDate(2027, 1, 25));
            Child<QLineEdit>(rules, "NoviOpis")->setText(QStringLiteral("Sveti Sava"));
            testing::Click(Child<QPushButton>(rules, "Dodaj"));
            // The focus is moved out of the fields for a new closed day before Enter is pressed,
            // and that Enter stores the rules and closes the dialog.
            Child<QSpinBox>(rules, "Rok")->setFocus();
            Key(Qt::Key_Return);
        }); });
        testing::Click(Desk<QPushButton>("Pravila"));
        QVERIFY(shown.Ran());
        backToDesk();
        // The desk was not reopened after the dialog, so the new period and closed day have to
        // apply to the very next loan.
        scan(QStringLiteral("K1"));
        scan(QStringLiteral("S-1"));
        // 21 days: the 25th, closed, moves it on to the 26th.
        QVERIFY2(lastLine("Dnevnik").endsWith(QStringLiteral("rok 26.01.2027.")),
                 qPrintable(lastLine("Dnevnik") + Desk<QLabel>("Poruka")->text()));
    }));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT Rok_Pozajmice FROM Pravila")), QStringLiteral("21"));
    QCOMPARE(lib.Stored(QStringLiteral("SELECT Opis FROM Neradni_Dani WHERE Datum = '2027-01-25'")), QStringLiteral("Sveti Sava"));
}

// Supplies main() with a QApplication, which the windows need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstPult)
#include "tst_pult.moc"
