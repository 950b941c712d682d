/*
 * Turns overdue rows into reminder letters, renders them as HTML and sends them to PDF or a
 * printer. MakeLetters groups the rows of OverdueList by member, LetterHtml renders each group,
 * and both Send functions end by storing one "Opomena" row per item through insertLetters.
 * OverdueList counts those same rows as reminders sent, so recording a letter is what raises the
 * number of the next one for its items. Painting therefore comes before the record takes effect:
 * the printer path records after printing, the PDF path commits after the last file.
 */
#include "desk/Letters.h"

#include "database/engine/Error.h"
#include "desk/ReportSql.h"
#include "desk/Printing.h"
#include "desk/ReportsSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QRegularExpression>

#include <map>
#include <optional>

namespace desk {

using namespace sql;

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct LettersTexts {
    Q_DECLARE_TR_FUNCTIONS(LettersTexts)
};

QString date(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy.")); }




// A file name of a member's letter: the card and the name, without what a file name
// should not hold.
QString fileName(const Letter& l) {
    // A member without a card is named by the ID instead, so the name does not start with a bare
    // hyphen.
    QString base = (l.card.isEmpty() ? QString::number(l.member) : l.card) + QLatin1Char('-') + l.memberName;
    // Each run of characters other than letters, digits, "_", "." and "-" becomes one "_"; the
    // Unicode option makes \w take letters such as "š" too. Card "12/3" of "Ana Šarić" gives
    // "Opomena-12_3-Ana_Šarić.pdf".
    static const QRegularExpression unsafe(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption);
    base.replace(unsafe, QStringLiteral("_"));
    // The cut at 80 keeps the whole file name within 92 characters, prefix and extension included.
    return QStringLiteral("Opomena-%1.pdf").arg(base.left(80));
}

}  // namespace

// Leaves both fields empty when the table or either column is missing, so letters can still be
// made from a database without them. Other database errors go on to the caller.
Library Library::Read(db::engine::Session& session) {
    Library lib;
    db::engine::TableInfo rules;
    try {
        rules = session.ReadTable(QStringLiteral("Pravila"));
    } catch (const db::Error& e) {
        if (e.kind() != db::ErrorKind::NoSuchTable) throw;
        return lib;
    }
    if (!HasColumn(rules, schema::kLibraryName) || !HasColumn(rules, schema::kLibraryAddress)) return lib;
    db::engine::Kept st = session.Use("SELECT \"Naziv_Biblioteke\", \"Adresa_Biblioteke\" FROM \"Pravila\" ORDER BY \"ID\"");
    // The first row by "ID" gives the values; the loop below only steps the statement to its end.
    if (st->Step()) {
        auto text = [](const db::ValueRef& v) { return QString::fromUtf8(v.s.data(), static_cast<qsizetype>(v.s.size())); };
        lib.name = text(st->Column(0));
        lib.address = text(st->Column(1));
        while (st->Step()) {
        }
    }
    return lib;
}

// The UPDATE has no WHERE, so it does not depend on which row Read takes as the first.
void Library::Write(db::engine::Session& session) const {
    const auto& d = session.SqlDialect();
    // Named locals, so that the bytes handed to TextRef still exist when Run executes the
    // statement.
    const std::string a = name.toStdString(), b = address.toStdString();
    db::engine::Transaction tx(session);
    db::engine::Kept st = session.Use("UPDATE \"Pravila\" SET \"Naziv_Biblioteke\" = " + d.Placeholder(1).toStdString() +
                                      ", \"Adresa_Biblioteke\" = " + d.Placeholder(2).toStdString());
    st->Bind(1, TextRef(a));
    st->Bind(2, TextRef(b));
    st->Run();
    tx.Commit();
}

// Only minDays is taken from the caller's filter. Its search text is left out on purpose of
// completeness: a text matching one title would otherwise drop the member's other late items from
// the letter. Sorting by member puts the letters in order of surname and name. Inspect throws when
// the database has no due dates.
std::vector<Letter> MakeLetters(db::engine::Session& session, QDate today, const OverdueFilter& filter,
                                const std::vector<std::int64_t>& members) {
    OverdueFilter f;
    f.minDays = filter.minDays;
    f.sort = OverdueColumn::Member;
    f.descending = false;
    OverdueList list(session, today, OverdueList::Inspect(session));
    const std::vector<OverdueRow> rows = list.All(f);
    std::vector<Letter> letters;
    // Maps a member's ID to the letter's index in the vector. An index stays valid when push_back
    // moves the letters, which a pointer would not; and the map also keeps two members of the same
    // name apart when their rows are mixed in the sorted list.
    std::map<std::int64_t, size_t> at;
    for (const OverdueRow& r : rows) {
        if (r.member == 0) continue;  // a loan of nobody: nobody to write to
        if (!members.empty() && std::find(members.begin(), members.end(), r.member) == members.end()) continue;
        // try_emplace evaluates letters.size() before the push_back below, so a new member gets
        // the index its letter is about to have.
        auto [it, added] = at.try_emplace(r.member, letters.size());
        if (added) {
            Letter l;
            l.member = r.member;
            l.memberName = r.MemberName();
            l.card = r.card;
            l.address = r.address;
            l.date = today;
            letters.push_back(std::move(l));
        }
        Letter& l = letters[it->second];
        // The item reminded most often decides the number: items with 0 and 2 reminders behind
        // them make a third reminder. With none sent before, it stays 1.
        l.number = std::max(l.number, r.reminders + 1);
        l.items.push_back({r.title, r.code, r.due, r.daysLate, r.loan, r.titleId});
    }
    // The rows came in member order with ties by loan, so the items are put oldest due date first
    // here.
    for (Letter& l : letters)
        std::sort(l.items.begin(), l.items.end(), [](const LetterItem& a, const LetterItem& b) { return a.due < b.due; });
    return letters;
}

QString ReminderOrdinal(int number) {
    // The macro only marks the words for lupdate; the translation is looked up by tr below, at the
    // time of the call.
    static const char* const kOrdinals[] = {
        QT_TRANSLATE_NOOP("LettersTexts", "prva"), QT_TRANSLATE_NOOP("LettersTexts", "druga"), QT_TRANSLATE_NOOP("LettersTexts", "treća"),
        QT_TRANSLATE_NOOP("LettersTexts", "četvrta"), QT_TRANSLATE_NOOP("LettersTexts", "peta")};
    // The words reach from 1 to 5; another number is written as digits with a full stop, so 6
    // gives "6.".
    if (number >= 1 && number <= 5) return LettersTexts::tr(kOrdinals[number - 1]);
    return QStringLiteral("%1.").arg(number);
}

// Text from the database passes through Html before it enters the markup, so a "<" or "&" in a
// title shows as itself. Parts with nothing to show, such as an unset library or a member without
// a card, leave out their whole paragraph.
QString LetterHtml(const Library& library, const Letter& l) {
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif; font-size: 11pt;\">");
    if (!library.name.isEmpty() || !library.address.isEmpty())
        html += QStringLiteral("<p><b>%1</b><br>%2</p>").arg(Html(library.name), Html(library.address));
    html += QStringLiteral("<p align=\"right\">%1</p>").arg(LettersTexts::tr("Datum: %1").arg(date(l.date)));
    html += QStringLiteral("<p>%1<br>%2</p>").arg(Html(l.memberName), Html(l.address));
    if (!l.card.isEmpty()) html += QStringLiteral("<p>%1</p>").arg(Html(LettersTexts::tr("Broj članske karte: %1").arg(l.card)));
    QString heading = LettersTexts::tr("OPOMENA (%1 opomena)").arg(ReminderOrdinal(l.number));
    html += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(Html(heading));
    html += QStringLiteral("<p>%1</p>").arg(Html(LettersTexts::tr("Poštovani/a %1,").arg(l.memberName)));
    html += QStringLiteral("<p>%1</p>")
                .arg(Html(LettersTexts::tr("prema našoj evidenciji niste vratili sledeće knjige, kojima je rok vraćanja istekao:")));
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><tr><th>%1</th><th>%2</th>"
                           "<th>%3</th><th>%4</th></tr>")
                .arg(Html(LettersTexts::tr("Naslov")), Html(LettersTexts::tr("Šifra")), Html(LettersTexts::tr("Rok vraćanja")), Html(LettersTexts::tr("Dana kašnjenja")));
    for (const LetterItem& i : l.items)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td align=\"right\">%4</td></tr>")
                    .arg(Html(i.title), Html(i.code), date(i.due))
                    .arg(i.daysLate);
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>%1</p>")
                .arg(Html(LettersTexts::tr("Molimo Vas da knjige vratite što pre. Ako ste ih vratili u međuvremenu, smatrajte ovu "
                                           "opomenu bespredmetnom.")));
    html += QStringLiteral("<p>%1<br>%2</p>").arg(Html(LettersTexts::tr("S poštovanjem,")), Html(library.name));
    return html + QStringLiteral("</body></html>");
}

QStringList LetterDocuments(const Library& library, const std::vector<Letter>& letters) {
    QStringList docs;
    // One document per letter, in the letters' order, which lets each letter be laid out on its
    // own.
    for (const Letter& l : letters) docs << LetterHtml(library, l);
    return docs;
}

QPageLayout LetterPage() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
}

namespace {

// Opens no transaction itself: the caller must hold one, or a failure halfway could leave part of
// the letters recorded. The statement is prepared once and bound anew for each item. "ID_Reversa"
// and "ID_Naslova" together are the key by which the overdue list counts reminders, so both must
// be the item's own.
void insertLetters(db::engine::Session& session, const std::vector<Letter>& letters) {
    const auto& d = session.SqlDialect();
    const std::string sql = "INSERT INTO \"Opomena\" (\"ID_Clana\", \"Datum\", \"Broj\", \"ID_Reversa\", \"ID_Naslova\") VALUES (" +
                            d.Placeholder(1).toStdString() + ", " + d.Placeholder(2).toStdString() + ", " +
                            d.Placeholder(3).toStdString() + ", " + d.Placeholder(4).toStdString() + ", " +
                            d.Placeholder(5).toStdString() + ")";
    db::engine::Kept st = session.Use(sql);
    for (const Letter& l : letters) {
        // The letter's own date is stored, not the day of recording; the two differ if a letter is
        // kept overnight before it is sent.
        const std::string day = l.date.toString(Qt::ISODate).toStdString();
        for (const LetterItem& i : l.items) {
            st->Bind(1, IntRef(l.member));
            st->Bind(2, TextRef(day));
            st->Bind(3, IntRef(l.number));
            st->Bind(4, IntRef(i.loan));
            st->Bind(5, IntRef(i.titleId));
            st->Run();
        }
    }
}

}  // namespace

void RecordLetters(db::engine::Session& session, const std::vector<Letter>& letters) {
    db::engine::Transaction tx(session);
    insertLetters(session, letters);
    tx.Commit();
}

// Works in three steps: paint the files, insert the records from the callback given to WritePdf,
// then commit. The result and the page count are handed over after the commit, so a caller that
// gets them knows the letters are recorded.
QStringList SendLettersToPdf(db::engine::Session& session, const Library& library, const std::vector<Letter>& letters,
                             const QString& path, bool perMember, bool overwrite, int* pages) {
    if (letters.empty()) throw db::Error(LettersTexts::tr("Nema zakasnelih knjiga za opomenu: nijedna opomena nije napisana."));
    QStringList files;
    int painted = 0;
    // The files are removed again when the record of sending them fails.
    auto removeAll = [&] {
        for (const QString& f : files) QFile::remove(f);
    };
    // Declared outside the callback that fills it, so the transaction is still open after WritePdf
    // returns and can be committed or dropped here.
    std::optional<db::engine::Transaction> tx;
    try {
        if (!perMember) {
            painted = WritePdf(path, LetterPage(), LetterDocuments(library, letters), overwrite, [&] {
                tx.emplace(session);
                insertLetters(session, letters);
            });
            // Listed once WritePdf has returned, so removeAll deletes files that were finished in
            // this call and does not touch a path whose writing threw.
            files << path;
        } else {
            if (!QFileInfo(path).isDir())
                throw db::Error(LettersTexts::tr("Fascikla %1 ne postoji.").arg(QDir::toNativeSeparators(path)));
            // All files are painted before any is recorded; the record goes with the last.
            for (size_t i = 0; i < letters.size(); ++i) {
                const QString file = QDir(path).filePath(fileName(letters[i]));
                // With three letters the callbacks for the first two return at once, and the third
                // inserts the records of all three. This keeps the transaction from being open
                // while the earlier files are painted.
                const bool last = i + 1 == letters.size();
                painted += WritePdf(file, LetterPage(), {LetterHtml(library, letters[i])}, overwrite, [&] {
                    if (!last) return;
                    tx.emplace(session);
                    insertLetters(session, letters);
                });
                files << file;
            }
        }
        // Relies on WritePdf having run its callback, since that is where tx gets its value.
        tx->Commit();
    } catch (...) {
        // The uncommitted transaction is let go before the files are deleted; when the failure
        // came before the callback, tx is empty and the reset does nothing.
        tx.reset();
        removeAll();
        throw;
    }
    if (pages) *pages = painted;
    return files;
}

void SendLettersToPrinter(db::engine::Session& session, const Library& library, const std::vector<Letter>& letters,
                          QPagedPaintDevice& printer) {
    if (letters.empty()) throw db::Error(LettersTexts::tr("Nema zakasnelih knjiga za opomenu: nijedna opomena nije odštampana."));
    // An exception here skips the recording below, so the members' next letters keep the same
    // number.
    PrintDocuments(printer, LetterDocuments(library, letters));
    RecordLetters(session, letters);
}

}  // namespace desk
