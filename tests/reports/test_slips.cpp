// Loan slips: each paper's page, what the slip says, and nothing cut off on the
// narrowest roll whatever a title holds.
#include "database/Connection.h"
#include "desk/Slip.h"
#include "tests/AwkwardTexts.h"
#include "tests/reports/PdfText.h"
#include "tests/reports/ReportsFixture.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every word's box on the page, as pdftotext -bbox finds it, against the page's size. A word
// above the page's top edge is the line before the page's first, which the rich text engine
// draws into the clipped-away margin: never seen, and whole on the page before.
QStringList wordsOffThePage(const QString& pdf) {
    const QString boxes = testing::PdfText(pdf, {QStringLiteral("-bbox")});
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"([\\d.-]+)\">([^<]*)</word>"));
    QStringList off;
    double width = 0, height = 0;
    int at = 0;
    for (auto m = page.match(boxes); m.hasMatch(); m = page.match(boxes, m.capturedEnd())) {
        width = m.captured(1).toDouble();
        height = m.captured(2).toDouble();
        const int next = boxes.indexOf(QLatin1String("<page "), m.capturedEnd());
        const QString body = boxes.mid(m.capturedEnd(), next < 0 ? -1 : next - m.capturedEnd());
        for (auto w = word.match(body); w.hasMatch(); w = word.match(body, w.capturedEnd()))
            if (w.captured(1).toDouble() < 0 || w.captured(3).toDouble() > width + 0.5 ||
                (w.captured(2).toDouble() >= 0 && w.captured(4).toDouble() > height + 0.5))
                off << QStringLiteral("page %1: %2").arg(at).arg(w.captured(5));
        ++at;
    }
    if (at == 0) off << QStringLiteral("no page");
    return off;
}

QString squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

}  // namespace

class TestSlips : public QObject {
    Q_OBJECT

private slots:
    void papers_data() {
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("width");   // points
        QTest::addColumn<double>("height");  // points; 0: as long as the slip
        QTest::newRow("A4") << int(desk::SlipPaper::A4) << 595.3 << 841.9;
        QTest::newRow("A5") << int(desk::SlipPaper::A5) << 419.5 << 595.3;
        QTest::newRow("A6") << int(desk::SlipPaper::A6) << 297.6 << 419.5;
        QTest::newRow("roll 80 mm") << int(desk::SlipPaper::Roll80) << 226.8 << 0.0;
        QTest::newRow("roll 58 mm") << int(desk::SlipPaper::Roll58) << 164.4 << 0.0;
    }
    // The slip of a loan as stored: library, member, date, each title with its code and
    // due date (an item from before the desk has none), the total; one page of the paper.
    void papers() {
        QFETCH(int, paper);
        QFETCH(double, width);
        QFETCH(double, height);
        testing::ReportsDesk fx(testing::OverdueRows());
        const desk::Slip slip = desk::SlipForLoan(fx.conn.Handle(), 3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("potvrda.pdf"));
        QCOMPARE(desk::WriteSlipPdf(pdf, desk::SlipPaper(paper), desk::Library::Read(fx.conn.Handle()), slip, false), 1);
        QCOMPARE(testing::PdfPages(pdf), 1);
        const QSizeF size = testing::PdfPageSize(pdf);
        QVERIFY2(qAbs(size.width() - width) < 1, qPrintable(QString::number(size.width())));
        if (height > 0) QVERIFY2(qAbs(size.height() - height) < 1, qPrintable(QString::number(size.height())));
        else QVERIFY2(size.height() > 100 && size.height() < 842, qPrintable(QString::number(size.height())));
        const QString text = testing::PdfText(pdf);
        for (const char* s : {"Narodna biblioteka", "POTVRDA O POZAJMICI", "Đorđe Čačić", "K-0003", "01.11.2025.", "100% Kiša_i sneg",
                              "N-1", "15.11.2025.", "Derviš i smrt", "09.03.2026.", "Ukupno knjiga: 2"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        QVERIFY(wordsOffThePage(pdf).isEmpty());

        const desk::Slip old = desk::SlipForLoan(fx.conn.Handle(), 4);
        QCOMPARE(old.items.size(), size_t(1));
        QVERIFY(!old.items[0].due.isValid());
        QVERIFY(desk::SlipHtml({}, old).contains(QString::fromUtf8("Vratiti do: —")));
    }

    // The longest awkward title, a code that is one long word, and letters of every
    // script: on the 58 mm roll every word is on the page and all the text is there.
    void nothingCutAt58mm() {
        QString longest;
        for (const testing::AwkwardText& t : testing::AwkwardTexts())
            if (t.plain && t.text.size() > longest.size()) longest = t.text;
        const QString word = QStringLiteral("Bezrazmaka").repeated(12);
        const QString serbian = QString::fromUtf8("Ђорђе Шћекић, Ljubica Žarković-Čačić: Đavolja varoš");
        testing::ReportsDesk fx(QStringLiteral("INSERT INTO \"Clan\" (\"ID\", \"Ime\", \"Prezime\") VALUES (1, 'Ana', 'Anić');"
                                               "INSERT INTO \"Revers\" (\"ID\", \"ID_Clana\", \"Datum\") VALUES (1, 1, '2026-03-10');"
                                               "INSERT INTO \"Naslov\" VALUES (1, '%1', NULL, 'L-1'), (2, '%2', NULL, '%2'), (3, '%3', NULL, 'S-3');"
                                               "INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Dospeca\") VALUES "
                                               "(1, 1, '2026-03-24'), (1, 2, '2026-03-24'), (1, 3, '2026-03-24');")
                                    .arg(QString(longest).replace(QLatin1Char('\''), QLatin1String("''")), word, serbian));
        const desk::Slip slip = desk::SlipForLoan(fx.conn.Handle(), 1);
        QCOMPARE(slip.items.size(), size_t(3));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("potvrda.pdf"));
        desk::WriteSlipPdf(pdf, desk::SlipPaper::Roll58, {}, slip, false);
        QVERIFY(qAbs(testing::PdfPageSize(pdf).width() - 164.4) < 1);
        const QStringList off = wordsOffThePage(pdf);
        QVERIFY2(off.isEmpty(), qPrintable(off.mid(0, 5).join(QLatin1String("; "))));
        const QString text = squeezed(testing::PdfText(pdf));
        // The longest text repeats one piece; every piece of it is there (the lines drawn
        // into the clipped margin come in addition).
        QVERIFY(text.count(QStringLiteral("';--")) >= squeezed(longest).count(QStringLiteral("';--")));
        QVERIFY(text.contains(squeezed(word) + squeezed(QString::fromUtf8("Šifra:")) + squeezed(word)));
        QVERIFY(text.contains(squeezed(serbian)));
        QVERIFY(text.contains(QLatin1String("Ukupnoknjiga:3")));
    }

    void settings() {
        QTemporaryDir dir;
        QFile ini(dir.filePath(QStringLiteral("Projekat.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Server]\nConnection=\"service=biblioteka, x\"\n");
        ini.close();
        QCOMPARE(desk::SlipSettings::Read(dir.path()).paper, desk::SlipPaper::Roll80);
        desk::SlipSettings s;
        s.paper = desk::SlipPaper::Roll58;
        s.atOnce = true;
        s.Write(dir.path());
        const desk::SlipSettings back = desk::SlipSettings::Read(dir.path());
        QCOMPARE(back.paper, desk::SlipPaper::Roll58);
        QCOMPARE(back.atOnce, true);
        const QSettings kept(ini.fileName(), QSettings::IniFormat);
        QCOMPARE(kept.value(QStringLiteral("Server/Connection")).toString(), QStringLiteral("service=biblioteka, x"));
    }

    void noSuchLoan() {
        testing::ReportsDesk fx{QString()};
        const QString error = testing::ErrorOf([&] { desk::SlipForLoan(fx.conn.Handle(), 77); });
        QVERIFY2(error.contains(QLatin1String("77")), qPrintable(error));
    }
};

QTEST_MAIN(TestSlips)
#include "test_slips.moc"
