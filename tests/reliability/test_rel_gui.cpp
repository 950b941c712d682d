// Letters of any script typed into the browser's member grid, one key event each as
// a keyboard sends them, are stored and shown unchanged.

#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "database/Connection.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"
#include "tests/DeskFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

struct Program {
    Program() {
        CreateForms();
        Form1->ADOConnection1->SetConnectionString(testing::kConnectionString);
    }
    ~Program() { DestroyForms(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
};

void clickCell(DataGrid* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

// One key press per character (a surrogate pair is one character), with the text a
// keyboard layout would send; keyClicks cannot carry letters beyond Latin-1.
void typeText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

}  // namespace

class UnicodeInGrid : public QObject {
    Q_OBJECT

private slots:
    void typedNameStoredAndShown_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Serbian Latin") << QString::fromUtf8("\u0110or\u0111e \u0160\u0107eki\u0107 \u017d\u010d");
        QTest::newRow("Serbian Cyrillic") << QString::fromUtf8("\u0402\u043e\u0440\u0452\u0435 \u0409\u0443\u0431\u0438\u0446\u0430");
        QTest::newRow("other scripts") << QString::fromUtf8("\u738b\u5c0f\u660e \u1f08\u03b8\u03b7\u03bd\u1fb6 \u05e9\u05dc\u05d5\u05dd");
        QTest::newRow("outside the BMP") << QString::fromUtf8("Ana \U0001F600\U00020BB7");
    }
    void typedNameStoredAndShown() {
        QFETCH(QString, name);
        testing::TempDatabase file(testing::kDeskRows);
        Program program;
        Form2->show();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        QTest::mouseClick(Form2->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        auto* loans = Form2->findChild<DataGrid*>(QStringLiteral("DBGrid1"));
        auto* members = Form2->findChild<DataGrid*>(QStringLiteral("DBGrid2"));
        QVERIFY(loans && members);
        QCOMPARE(members->model()->index(0, 1).data().toString(), QStringLiteral("Petar"));

        clickCell(members, 0, 1);  // "Ime" of loan 1's member
        QTest::keyClick(members, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        typeText(name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        clickCell(loans, 1, 0);  // leaving the loan stores its member
        QCOMPARE(Form2->tblClanovi->State(), db::DataSetState::Browse);

        QCOMPARE(file.Exec(QStringLiteral("SELECT hex(Ime) FROM Clan WHERE ID = 1")),
                 QString::fromLatin1(name.toUtf8().toHex().toUpper()));
        clickCell(loans, 0, 0);
        QCOMPARE(members->model()->index(0, 1).data().toString(), name);
        // And after the database is closed and opened again.
        QTest::mouseClick(Form2->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
        QTest::mouseClick(Form2->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        QCOMPARE(members->model()->index(0, 1).data().toString(), name);
    }
};

QTEST_MAIN(UnicodeInGrid)
#include "test_rel_gui.moc"
