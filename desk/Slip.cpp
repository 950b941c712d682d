/*
 * Turns a stored loan into a printed or saved slip. SlipForLoan reads the loan into a Slip,
 * SlipHtml renders that as HTML, and SlipPage picks the page, which for a roll means laying out
 * the same HTML first to learn its length. WriteSlipPdf and PrintSlip both join page and HTML, so
 * measured and printed content must come from the same SlipHtml. SlipSettings stands apart: it
 * only loads and stores the choice of paper and the at-once flag.
 */
#include "desk/Slip.h"

#include "database/engine/Error.h"
#include "desk/Printing.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QSettings>
#include <QTextDocument>

#include <algorithm>

namespace desk {

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct SlipTexts {
    Q_DECLARE_TR_FUNCTIONS(SlipTexts)
};

// QSettings takes the part before the slash as the ini section. Read and Write share these keys,
// so a changed key orphans the values already stored.
const char kPaperKey[] = "Pult/Papir_Potvrde";
const char kAtOnceKey[] = "Pult/Potvrda_Odmah";

QString iniPath(const QString& folder) { return QDir(folder).absoluteFilePath(QStringLiteral("Projekat.ini")); }

// An integer is written out as digits; a value of another type is taken from its text bytes as
// UTF-8.
QString text(const db::ValueRef& v) {
    if (v.type == db::ValueType::Int) return QString::number(v.i);
    return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size()));
}

double widthMm(SlipPaper paper) {
    switch (paper) {
    case SlipPaper::A4: return 210;
    case SlipPaper::A5: return 148;
    case SlipPaper::A6: return 105;
    case SlipPaper::Roll80: return 80;
    case SlipPaper::Roll58: return 58;
    }
    return 80;
}

bool roll(SlipPaper paper) { return paper == SlipPaper::Roll80 || paper == SlipPaper::Roll58; }

QMarginsF margins(SlipPaper paper) {
    if (roll(paper)) return QMarginsF(3, 3, 3, 6);  // a roll printer's edges, and room for its cutter
    return paper == SlipPaper::A4 ? QMarginsF(20, 20, 20, 20) : QMarginsF(10, 10, 10, 10);
}

// Limits the content's height before the margins are added: with 3 mm above and 6 mm below, the
// longest roll page is 1009 mm.
constexpr double kMaxRollMm = 1000;

}  // namespace

QString SlipPaperName(SlipPaper paper) {
    switch (paper) {
    case SlipPaper::A4: return QStringLiteral("A4");
    case SlipPaper::A5: return QStringLiteral("A5");
    case SlipPaper::A6: return QStringLiteral("A6");
    case SlipPaper::Roll80: return QStringLiteral("80mm");
    case SlipPaper::Roll58: return QStringLiteral("58mm");
    }
    return QString();
}

SlipSettings SlipSettings::Read(const QString& folder) {
    const QSettings ini(iniPath(folder), QSettings::IniFormat);
    SlipSettings s;
    const QString paper = ini.value(QLatin1String(kPaperKey)).toString().trimmed();
    // Case is ignored, so "a5" selects A5. A missing or unknown name matches nothing and leaves
    // the default, Roll80.
    for (SlipPaper p : {SlipPaper::A4, SlipPaper::A5, SlipPaper::A6, SlipPaper::Roll80, SlipPaper::Roll58})
        if (paper.compare(SlipPaperName(p), Qt::CaseInsensitive) == 0) s.paper = p;
    s.atOnce = ini.value(QLatin1String(kAtOnceKey), false).toBool();
    return s;
}

void SlipSettings::Write(const QString& folder) const {
    QSettings ini(iniPath(folder), QSettings::IniFormat);
    ini.setValue(QLatin1String(kPaperKey), SlipPaperName(paper));
    ini.setValue(QLatin1String(kAtOnceKey), atOnce);
    // setValue changes the settings in memory; sync writes them now, so that status can report a
    // failure while there is still a caller to throw to.
    ini.sync();
    if (ini.status() != QSettings::NoError) throw db::Error(SlipTexts::tr("Podešavanje se ne može zapisati u %1.").arg(ini.fileName()));
}

Slip SlipForLoan(db::engine::Session& session, std::int64_t loan) {
    const auto& d = session.SqlDialect();
    db::ValueRef id;
    id.type = db::ValueType::Int;
    id.i = loan;
    Slip slip;
    slip.loan = loan;
    {
        // The LEFT JOIN keeps a loan whose member row is absent, so getting no row at all means
        // that the loan itself does not exist.
        db::engine::Kept st = session.Use("SELECT r.\"Datum\", c.\"Ime\", c.\"Prezime\", c.\"Broj_Karte\" FROM \"Revers\" r "
                                          "LEFT JOIN \"Clan\" c ON c.\"ID\" = r.\"ID_Clana\" WHERE r.\"ID\" = " +
                                          d.Placeholder(1).toStdString());
        st->Bind(1, id);
        if (!st->Step()) throw db::Error(SlipTexts::tr("Revers %1 ne postoji.").arg(loan));
        // The first ten characters are the date, also when a time follows: "2024-03-05 10:20:00"
        // gives 5 March 2024. Text that does not parse gives an invalid date, which SlipHtml shows
        // as a dash.
        slip.date = QDate::fromString(text(st->Column(0)).left(10), Qt::ISODate);
        slip.memberName = (text(st->Column(1)) + QLatin1Char(' ') + text(st->Column(2))).trimmed();
        slip.card = text(st->Column(3));
        while (st->Step()) {
        }
    }
    // An item whose title row is absent still comes back, so it stays in the slip's total. The
    // title's ID breaks ties between equal names.
    db::engine::Kept st = session.Use("SELECT n.\"Naziv\", n.\"Sifra_Naslova\", s.\"Datum_Dospeca\" FROM \"Stavke_Reversa\" s "
                                      "LEFT JOIN \"Naslov\" n ON n.\"ID\" = s.\"ID_Naslova\" WHERE s.\"ID_Reversa\" = " +
                                      d.Placeholder(1).toStdString() + " ORDER BY n.\"Naziv\", s.\"ID_Naslova\"");
    st->Bind(1, id);
    while (st->Step())
        slip.items.push_back({text(st->Column(0)), text(st->Column(1)), QDate::fromString(text(st->Column(2)).left(10), Qt::ISODate)});
    return slip;
}

QString SlipHtml(const Library& library, const Slip& slip) {
    auto date = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy.")) : QStringLiteral("—"); };
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 9pt;\">");
    if (!library.name.isEmpty()) html += QStringLiteral("<p align=\"center\"><b>%1</b><br>%2</p>").arg(Html(library.name), Html(library.address));
    html += QStringLiteral("<p align=\"center\"><b>%1</b></p>").arg(Html(SlipTexts::tr("POTVRDA O POZAJMICI")));
    // The three texts go in with a single arg call, which replaces the places in one pass; a "%2"
    // inside a member's name is therefore not taken for a place.
    html += QStringLiteral("<p>%1<br>%2<br>%3</p>")
                .arg(Html(SlipTexts::tr("Član: %1").arg(slip.memberName)), Html(SlipTexts::tr("Karta: %1").arg(slip.card.isEmpty() ? QStringLiteral("—") : slip.card)),
                     Html(SlipTexts::tr("Datum: %1").arg(date(slip.date))));
    html += QStringLiteral("<hr>");
    int n = 0;
    // The number fills %1 first, while the pattern holds no outside text. The next arg call then
    // fills %2 to %4 together, again so that a percent sign in a title is left alone.
    for (const SlipItem& i : slip.items)
        html += QStringLiteral("<p>%1. <b>%2</b><br>%3<br>%4</p>")
                    .arg(++n)
                    .arg(Html(i.title), Html(SlipTexts::tr("Šifra: %1").arg(i.code)), Html(SlipTexts::tr("Vratiti do: %1").arg(date(i.due))));
    html += QStringLiteral("<hr><p><b>%1</b></p>").arg(Html(SlipTexts::tr("Ukupno knjiga: %1").arg(slip.items.size())));
    return html + QStringLiteral("</body></html>");
}

QPageLayout SlipPage(SlipPaper paper, const Library& library, const Slip& slip) {
    const QMarginsF m = margins(paper);
    if (!roll(paper)) {
        const QPageSize::PageSizeId id = paper == SlipPaper::A4 ? QPageSize::A4 : paper == SlipPaper::A5 ? QPageSize::A5 : QPageSize::A6;
        return QPageLayout(QPageSize(id), QPageLayout::Portrait, m, QPageLayout::Millimeter);
    }
    // The slip laid out at the roll's width, at the resolution the pages are painted in.
    constexpr int kDpi = 300;
    // The image is never painted on; it only lends the layout its resolution. 300 dots per inch
    // are 300 / 0.0254, rounded to 11811 dots per metre.
    QImage probe(1, 1, QImage::Format_Mono);
    probe.setDotsPerMeterX(qRound(kDpi / 0.0254));
    probe.setDotsPerMeterY(qRound(kDpi / 0.0254));
    QTextDocument doc;
    PrepareDocument(doc, &probe, SlipHtml(library, slip));
    // An 80 mm roll leaves 80 - 3 - 3 = 74 mm for text, about 874 dots. A layout 600 dots high is
    // 50.8 mm, 52.8 with the 2 mm to spare, and the margins make the page 61.8 mm long. A very
    // short slip still gets 20 mm of content.
    const double width = widthMm(paper) - m.left() - m.right();
    doc.setTextWidth(width / 25.4 * kDpi);
    const double height = std::clamp(doc.size().height() / kDpi * 25.4 + 2, 20.0, kMaxRollMm);
    // ExactMatch keeps Qt from replacing the measured size with a standard one that is nearly the
    // same.
    return QPageLayout(QPageSize(QSizeF(widthMm(paper), height + m.top() + m.bottom()), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch),
                       QPageLayout::Portrait, m, QPageLayout::Millimeter);
}

int WriteSlipPdf(const QString& path, SlipPaper paper, const Library& library, const Slip& slip, bool overwrite) {
    return WritePdf(path, SlipPage(paper, library, slip), {SlipHtml(library, slip)}, overwrite);
}

int PrintSlip(QPagedPaintDevice& printer, SlipPaper paper, const Library& library, const Slip& slip) {
    // The page has to be set before printing starts. A refused layout throws here, so nothing goes
    // out on the wrong paper.
    if (!printer.setPageLayout(SlipPage(paper, library, slip)))
        throw db::Error(SlipTexts::tr("Štampač ne prima papir %1.").arg(SlipPaperName(paper)));
    return PrintDocuments(printer, {SlipHtml(library, slip)});
}

}  // namespace desk
