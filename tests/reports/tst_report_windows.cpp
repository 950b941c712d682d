// The reports' windows driven as desk staff drive them: typing a filter, a number of
// days, a header click, Enter on a row; the exports and letters through their file seam;
// the backup and the slip the desk window starts.
#include "database/Connection.h"
#include "desk/BarChart.h"
#include "desk/DeskActions.h"
#include "desk/PravilaDialog.h"
#include "desk/Pult.h"
#include "desk/OverdueWindow.h"
#include "desk/StatisticsWindow.h"
#include "tests/reports/PdfText.h"
#include "tests/reports/ReportsFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "controls/Clock.h"

// A control of a window by its name in the window's form.
template <class T>
T* child(QWidget& window, const char* name) {
    T* c = window.findChild<T*>(QLatin1String(name));
    if (!c) qFatal("no %s", name);
    return c;
}

class TstReportWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ReportsDesk> fx;
    QString first(desk::OverdueWindow& w, desk::OverdueColumn c) {
        return w.Model().rowCount() ? w.Model().data(w.Model().index(0, int(c))).toString() : QString();
    }

private slots:
    void init() {
        ui::SetToday(testing::kReportsToday);
        fx = std::make_unique<testing::ReportsDesk>(testing::OverdueRows());
    }
    void cleanup() {
        fx.reset();
        ui::SetToday(QDate());
    }

    void overdueByKeyboard() {
        desk::OverdueWindow w(fx->conn);
        QSignalSpy opened(&w, &desk::OverdueWindow::OpenMember);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Model().rowCount(), 4);
        QCOMPARE(first(w, desk::OverdueColumn::DaysLate), QStringLiteral("115"));
        QVERIFY(child<QLineEdit>(w, "textEdit")->hasFocus());
        QTest::keyClicks(child<QLineEdit>(w, "textEdit"), QStringLiteral("saric"));
        QCOMPARE(w.Model().rowCount(), 1);
        QCOMPARE(first(w, desk::OverdueColumn::Member), QString::fromUtf8("Ana Šarić"));
        child<QLineEdit>(w, "textEdit")->clear();
        child<QSpinBox>(w, "daysSpin")->setFocus();
        child<QSpinBox>(w, "daysSpin")->selectAll();
        QTest::keyClicks(child<QSpinBox>(w, "daysSpin"), QStringLiteral("5"));
        QCOMPARE(w.Model().rowCount(), 2);
        child<QSpinBox>(w, "daysSpin")->setValue(1);
        // A click on the member's header sorts by member, as the engine orders it.
        QHeaderView* header = child<QTableView>(w, "table")->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(int(desk::OverdueColumn::Member)) + 5, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), int(desk::OverdueColumn::Member));
        const QString top = first(w, desk::OverdueColumn::Member);
        QVERIFY2(top == QString::fromUtf8("Đorđe Čačić") || top == QString::fromUtf8("Ana Šarić"), qPrintable(top));
        // Enter on a row opens its member in the desk.
        child<QTableView>(w, "table")->setFocus();
        child<QTableView>(w, "table")->setCurrentIndex(w.Model().index(2, 0));
        const qint64 member = w.Model().Row(2).member;
        QTest::keyClick(child<QTableView>(w, "table"), Qt::Key_Return);
        QCoreApplication::processEvents();  // the member opens once the key's event is over
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toLongLong(), member);
        QVERIFY(!w.isVisible());
    }

    // The export and the letters through their file seam; the letters go to the members
    // of the selected rows, and are recorded.
    void exportAndLetters() {
        QTemporaryDir dir;
        desk::OverdueWindow w(fx->conn);
        w.chooseFile = [&](const QString&, const QString& suggested, const QString&) {
            return dir.filePath(QFileInfo(suggested).fileName());
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ExportCsv();
        QFile csv(dir.filePath(QStringLiteral("zakasnjenja-2026-03-10.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), desk::OverdueCsv(w.Model().AllRows()));

        child<QTableView>(w, "table")->selectRow(0);  // Đorđe Čačić, 115 days
        QCOMPARE(w.ChosenMembers(), (std::vector<std::int64_t>{3}));
        testing::AnswerBoxes answers;
        answers.Expect();
        w.SendLetters(desk::OverdueWindow::LettersTo::OnePdf);
        QVERIFY_BOXES(answers);
        const QString pdf = dir.filePath(QStringLiteral("opomene-2026-03-10.pdf"));
        QCOMPARE(testing::PdfPages(pdf), 1);
        QVERIFY(testing::PdfText(pdf).contains(QString::fromUtf8("Đorđe Čačić")));
        QCOMPARE(fx->file.Exec(QStringLiteral("SELECT count(*) FROM \"Opomena\" WHERE \"ID_Clana\" = 3")), QStringLiteral("2"));
        // The list shows the reminders sent.
        QCOMPARE(first(w, desk::OverdueColumn::Reminders), QStringLiteral("1"));
    }

    void statistics() {
        desk::StatisticsWindow w(fx->conn);
        child<QSpinBox>(w, "yearSpin")->setValue(2026);
        child<QDateEdit>(w, "fromEdit")->setDate(QDate(2025, 11, 1));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(child<QTableWidget>(w, "monthsTable")->item(0, 1)->text(), QStringLiteral("1"));  // January: loan 1
        QCOMPARE(child<QTableWidget>(w, "monthsTable")->item(1, 2)->text(), QStringLiteral("2"));  // February: loan 2's two items
        QCOMPARE(child<desk::BarChart>(w, "chart")->Values().size(), size_t(12));
        QCOMPARE(child<desk::BarChart>(w, "chart")->Values()[1], std::int64_t(2));
        QCOMPARE(child<QLabel>(w, "activeLabel")->text(), QStringLiteral("3"));
        QCOMPARE(child<QLabel>(w, "longerLabel")->text(), QStringLiteral("2"));
        QCOMPARE(child<QTableWidget>(w, "mostTable")->item(0, 2)->text(), QStringLiteral("2"));
        QTemporaryDir dir;
        w.chooseFile = [&](const QString&, const QString&) { return dir.filePath(QStringLiteral("s.csv")); };
        w.ExportCsv();
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("s.csv"))).size() > 100);
    }

    void backupAndSlip() {
        FILE_ONLY("a server's copy is pg_dump's");
        bool old = false;
        QVERIFY(desk::BackupStatus(fx->conn, &old).contains(QString::fromUtf8("još nije")));
        QVERIFY(old);
        QTemporaryDir dir;
        testing::AnswerBoxes answers;
        answers.Expect();
        const QString copy = desk::MakeBackup(nullptr, fx->conn, [&](const QString&, const QString& suggested) {
            return dir.filePath(QFileInfo(suggested).fileName());
        });
        QVERIFY_BOXES(answers);
        QCOMPARE(copy, dir.filePath(QStringLiteral("Projekat-kopija-2026-03-10.mdb")));
        QVERIFY(desk::BackupStatus(fx->conn, &old).contains(QStringLiteral("10.03.2026.")));
        QVERIFY(!old);

        if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer; the slip would go to it");
        desk::PrintLoanSlip(nullptr, fx->conn, 3, [&](const QString&, const QString&) { return dir.filePath(QStringLiteral("p.pdf")); });
        QVERIFY(testing::PdfText(dir.filePath(QStringLiteral("p.pdf"))).contains(QStringLiteral("Ukupno knjiga: 2")));
    }

    // From the desk window by its keys: F6 lists the overdue items and Enter on one opens
    // its member in the desk; F9 with an item of the member selected gives that loan's slip
    // (to a PDF, the machine having no printer); the backup's line is shown.
    void fromTheDesk() {
        TPult pult(&fx->conn);
        QVERIFY(pult.Ready());
        pult.show();
        QVERIFY(QTest::qWaitForWindowActive(&pult));
        if (!testing::OnServer())
            QVERIFY(child<QLabel>(pult, "StanjeKopije")->text().contains(QString::fromUtf8("još nije")));
        qint64 chosen = 0;
        // Runs inside the modal loop of the window the key opens, once it is there.
        auto inModal = [](std::function<void(QWidget*)> steps) {
            QMetaObject::invokeMethod(qApp, [steps] { steps(QApplication::activeModalWidget()); }, Qt::QueuedConnection);
        };
        QTest::keyClick(&pult, Qt::Key_F6);
        inModal([&](QWidget* top) {
            auto* overdue = qobject_cast<desk::OverdueWindow*>(top);
            if (!overdue) {
                if (top) top->close();  // not the list: the test fails below, nothing waits
                return;
            }
            auto* table = child<QTableView>(*overdue, "table");
            table->setCurrentIndex(overdue->Model().index(1, 0));
            chosen = overdue->Model().Row(1).member;
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Return);
        });
        QCoreApplication::processEvents();
        QVERIFY(chosen != 0);
        QVERIFY(pult.OpenMember().has_value());
        QCOMPARE(pult.OpenMember()->id, chosen);

        if (!QPrinterInfo::defaultPrinter().isNull()) return;
        QTemporaryDir dir;
        auto* items = child<QTableWidget>(pult, "Zaduzenja");
        QVERIFY(items->rowCount() > 0);
        items->selectRow(0);
        pult.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pult));
        QTest::keyClick(&pult, Qt::Key_F9);
        inModal([&](QWidget* top) {
            auto* save = qobject_cast<QFileDialog*>(top);
            if (!save) {
                if (top) top->close();
                return;
            }
            save->selectFile(dir.filePath(QStringLiteral("potvrda.pdf")));
            static_cast<QDialog*>(save)->accept();
        });
        QCoreApplication::processEvents();
        auto* log = child<QListWidget>(pult, "Dnevnik");
        QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("potvrda.pdf"))), qPrintable(log->item(log->count() - 1)->text()));
        QVERIFY(testing::PdfText(dir.filePath(QStringLiteral("potvrda.pdf"))).contains(QStringLiteral("POTVRDA O POZAJMICI")));
        pult.hide();
    }

    // The library's name and address are kept with the rules, where the letters find them.
    void libraryInTheRules() {
        TPravila rules(&fx->conn);
        QString shown;
        testing::WhenShown steps(&rules, [&] {
            shown = child<QLineEdit>(rules, "NazivBiblioteke")->text();
            child<QLineEdit>(rules, "NazivBiblioteke")->setText(QString::fromUtf8("Gradska biblioteka „Čačak“"));
            child<QLineEdit>(rules, "AdresaBiblioteke")->setText(QStringLiteral("Gospodar Jovanova 1, 32000 Čačak"));
            rules.SaveClick();
        });
        QVERIFY(rules.Edit());
        QCOMPARE(shown, QString::fromUtf8("Narodna biblioteka „Đura Jakšić“"));
        const desk::Library library = desk::Library::Read(fx->conn.Handle());
        QCOMPARE(library.name, QString::fromUtf8("Gradska biblioteka „Čačak“"));
        QCOMPARE(library.address, QStringLiteral("Gospodar Jovanova 1, 32000 Čačak"));
    }

    void backupOnServer() {
        if (!testing::OnServer()) QSKIP("on the server only");
        testing::AnswerBoxes answers;
        answers.Expect();
        QVERIFY(desk::MakeBackup(nullptr, fx->conn, [](const QString&, const QString&) { return QStringLiteral("x.mdb"); }).isEmpty());
        QVERIFY_BOXES(answers);
        QVERIFY(answers.Texts().value(0).contains(QLatin1String("pg_dump")));
        QVERIFY(desk::BackupStatus(fx->conn).isEmpty());
    }
};

QTEST_MAIN(TstReportWindows)
#include "tst_report_windows.moc"
