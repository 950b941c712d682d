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
#include "tests/TextWatch.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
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
    testing::TextWatch texts_;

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
        // Enter in a field presses no button: no file asked for, the window stays.
        bool asked = false;
        w.chooseFile = [&](const QString&, const QString&) {
            asked = true;
            return QString();
        };
        for (const char* field : {"yearSpin", "fromEdit"}) {
            QTest::keyClick(child<QWidget>(w, field), Qt::Key_Return);
            QVERIFY(!asked);
            QVERIFY(w.isVisible());
        }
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
        // No file chosen: nothing made, and it says so.
        const desk::SlipMade none = desk::PrintLoanSlip(fx->conn, 3, [](const QString&, const QString&) { return QString(); });
        QVERIFY(!none.printed && none.pdf.isEmpty());
        const desk::SlipMade made = desk::PrintLoanSlip(fx->conn, 3, [&](const QString&, const QString&) { return dir.filePath(QStringLiteral("p.pdf")); });
        QVERIFY(!made.printed);
        QCOMPARE(made.pdf, QFileInfo(dir.filePath(QStringLiteral("p.pdf"))).absoluteFilePath());
        QVERIFY(testing::PdfText(made.pdf).contains(QStringLiteral("Ukupno knjiga: 2")));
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
        // The log says where the slip went.
        QVERIFY2(log->item(log->count() - 1)->text().endsWith(QDir::toNativeSeparators(dir.filePath(QStringLiteral("potvrda.pdf")))),
                 qPrintable(log->item(log->count() - 1)->text()));
        pult.hide();
    }

    // Shift+F9 saves the slip F9 would print as a PDF, printer or not: the loan of the
    // member's selected item (Petar has two loans out), through the save dialog, which asks
    // before replacing a file; a file that cannot be written is said and nothing is left.
    void slipToPdfFromTheDesk() {
        TPult pult(&fx->conn);
        QVERIFY(pult.Ready());
        pult.show();
        QVERIFY(QTest::qWaitForWindowActive(&pult));
        QTest::keyClicks(child<QLineEdit>(pult, "Unos"), QStringLiteral("K-0001"));
        QTest::keyClick(child<QLineEdit>(pult, "Unos"), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(pult.OpenMember().has_value());
        QCOMPARE(pult.OpenMember()->id, qint64(1));
        auto* items = child<QTableWidget>(pult, "Zaduzenja");
        QCOMPARE(items->rowCount(), 2);
        const int seobe = items->findItems(QStringLiteral("Seobe"), Qt::MatchStartsWith).value(0)->row();
        items->selectRow(seobe);
        auto* log = child<QListWidget>(pult, "Dnevnik");

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("potvrda.pdf"));
        // Shift+F9, then steps inside the save dialog once it is up: name the file, accept.
        QString suggested, chosen;
        bool asksBeforeReplacing = false;
        auto save = [&](const QString& name, std::function<void(QFileDialog*)> accept) {
            pult.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&pult));
            QTest::keyClick(&pult, Qt::Key_F9, Qt::ShiftModifier);
            QMetaObject::invokeMethod(qApp, [&, name, accept] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
                    return;
                }
                suggested = dialog->selectedFiles().value(0);
                asksBeforeReplacing = dialog->acceptMode() == QFileDialog::AcceptSave &&
                                      !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                // Typed as the user types a whole path (one in a folder not there included).
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
                chosen = dialog->selectedFiles().value(0);
                accept(dialog);
            }, Qt::QueuedConnection);
            QCoreApplication::processEvents();
        };
        const auto accept = [](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); };

        save(pdf, accept);
        QCOMPARE(chosen, pdf);
        QVERIFY(asksBeforeReplacing);
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("potvrda-4.pdf"));
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(log->item(log->count() - 1)->text()));
        QCOMPARE(log->item(log->count() - 1)->text(),
                 QStringLiteral("Potvrda za revers 4 u PDF: %1").arg(QDir::toNativeSeparators(pdf)));
        const QString text = testing::PdfText(pdf);
        for (const char* expected : {"POTVRDA O POZAJMICI", "Narodna biblioteka „Đura Jakšić“", "Petar Petrović", "K-0001",
                                     "Seobe, knjiga \"prva\"", "C-1", "Ukupno knjiga: 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY2(!text.contains(QStringLiteral("Drini")), "the other loan's item");  // loan 1's

        // The same name again: the dialog asks; "No" keeps the file and nothing is written.
        QFile written(pdf);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray before = written.readAll();
        written.close();
        const int lines = log->count();
        QString question;
        save(pdf, [&](QFileDialog* dialog) {
            QMetaObject::invokeMethod(qApp, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                question = box->text();
                box->button(QMessageBox::No)->click();
            }, Qt::QueuedConnection);
            static_cast<QDialog*>(dialog)->accept();  // the question is answered No: the dialog stays
            if (dialog->isVisible()) dialog->reject();
        });
        QVERIFY2(question.contains(QStringLiteral("potvrda.pdf")), qPrintable(question));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
        written.close();
        QCOMPARE(log->count(), lines);

        // A folder that is not there (a stick taken out): said in Serbian, nothing written.
        const QString lost = dir.filePath(QStringLiteral("usb/potvrda.pdf"));
        testing::AnswerBoxes answers;
        answers.Expect();
        save(lost, accept);
        QCOMPARE(chosen, lost);
        QVERIFY_BOXES(answers);
        QVERIFY2(answers.Texts().value(0).contains(
                     QStringLiteral("PDF se ne može napisati u %1: fascikla %2 ne postoji.")
                         .arg(QDir::toNativeSeparators(lost), QDir::toNativeSeparators(dir.filePath(QStringLiteral("usb"))))),
                 qPrintable(answers.Texts().value(0)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("potvrda.pdf")}));
        QCOMPARE(log->count(), lines);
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
    // Last: every text the tests above looked up has its English.
    void everyTextHasItsEnglish() { testing::VerifyEnglish(texts_); }
};

QTEST_MAIN(TstReportWindows)
#include "tst_report_windows.moc"
