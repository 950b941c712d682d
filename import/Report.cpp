/*
 * Adds up the per-table counts of an import and renders the whole result as translated plain text.
 * The totals are computed from tables on each call and nothing is cached, so they follow later
 * changes to the entries. Text takes its loss section from LossLines and builds the others itself;
 * the heading and the table of counts are there in every report, while the remaining sections
 * appear only when they have something to show.
 */
#include "import/Report.h"

#include <QCoreApplication>

namespace imp {

// Returns the first entry whose name matches exactly, case included, or nullptr. The pointer leads
// into tables itself, so the caller can update the entry through it, but adding or removing
// entries may leave it dangling.
TableReport* Report::Find(const QString& table) {
    for (auto& t : tables)
        if (t.name == table) return &t;
    return nullptr;
}

const TableReport* Report::Find(const QString& table) const {
    for (const auto& t : tables)
        if (t.name == table) return &t;
    return nullptr;
}

// Counts rows written, not rows read or rows the file claims to have.
std::int64_t Report::Rows() const {
    std::int64_t n = 0;
    for (const auto& t : tables) n += t.written;
    return n;
}

std::int64_t Report::Changed() const {
    std::int64_t n = 0;
    for (const auto& t : tables) n += t.Changed();
    return n;
}

std::int64_t Report::Orphans() const {
    std::int64_t n = 0;
    for (const auto& t : tables) n += t.orphans;
    return n;
}

// Each entry in the report's own lost list counts as one, on top of what the tables report. This
// needn't equal the number of LossLines, where many missing rows of a table share one line.
std::int64_t Report::Losses() const {
    std::int64_t n = lost.size();
    for (const auto& t : tables) n += t.Losses();
    return n;
}

// Report-wide losses come first, then table by table the missing rows, the lost values and the
// table's own messages. With 3 rows missing out of 120 the table gets a single line saying "3 od
// 120".
QStringList Report::LossLines() const {
    QStringList out = lost;
    for (const auto& t : tables) {
        const QString table = QCoreApplication::translate("Import", "tabela \"%1\"").arg(t.name);
        if (t.MissingRows() > 0)
            out << QCoreApplication::translate("Import", "%1: %2 od %3 redova koje datoteka broji ne može da se pročita")
                       .arg(table)
                       .arg(t.MissingRows())
                       .arg(t.fileRows);
        if (t.lostValues > 0)
            out << QCoreApplication::translate("Import", "%1: memo ili OLE vrednosti čije strane ne daju njihovu zapisanu dužinu: %2")
                       .arg(table)
                       .arg(t.lostValues);
        // Passing both strings to one arg call fills them in a single pass, so a "%2" inside a
        // table name isn't taken for a placeholder.
        for (const auto& l : t.lost) out << QStringLiteral("%1: %2").arg(table, l);
    }
    return out;
}

QString Report::Text() const {
    QString out;
    // An empty target means the file was only checked, and the heading says nothing was written.
    if (target.isEmpty()) {
        out += QCoreApplication::translate("Import", "Provereno: %1 (%2); ništa nije upisano\n").arg(source, format);
    } else {
        out += QCoreApplication::translate("Import", "Prebačeno: %1 (%2)\n").arg(source, format);
        out += QCoreApplication::translate("Import", "U:         %1\n").arg(target);
    }
    if (!keptAs.isEmpty()) out += QCoreApplication::translate("Import", "Original je sačuvan kao %1\n").arg(keptAs);
    if (!charset.isEmpty()) out += QCoreApplication::translate("Import", "Tekst je pročitan u kodnoj strani %1\n").arg(charset);
    if (password)
        out += QCoreApplication::translate("Import", "Datoteka ima lozinku baze; ona ništa ne šifruje, i datoteka je pročitana bez nje.\n");
    // Accepting losses changes only the heading; the same lines are listed either way.
    if (const QStringList losses = LossLines(); !losses.isEmpty()) {
        out += lossesAccepted ? QCoreApplication::translate("Import", "\nGUBICI (prihvaćeni: prebačeno je ono što je moglo da se pročita):\n")
                              : QCoreApplication::translate("Import", "\nGUBICI (zbog njih prebacivanje ne uspeva ako se ne prihvate):\n");
        for (const auto& l : losses) out += QStringLiteral("  ") + l + QLatin1Char('\n');
    }
    // The name column fits the longest table name plus two spaces. With a longest name of 12
    // characters, names are padded to 14 and five cells of 10 follow, 64 characters in all. Longer
    // cells aren't cut; they push the rest to the right.
    int width = 5;
    for (const auto& t : tables) width = std::max(width, static_cast<int>(t.name.size()));
    auto row = [&](const QString& name, const QStringList& cells) {
        QString line = name.leftJustified(width + 2);
        for (const auto& c : cells) line += c.rightJustified(10);
        return line + QLatin1Char('\n');
    };
    // The header goes through the same lambda as the data, so the cells below must keep this
    // order.
    out += QLatin1Char('\n') + row(QCoreApplication::translate("Import", "Tabela"),
                                 {QCoreApplication::translate("Import", "U datoteci"), QCoreApplication::translate("Import", "Pročitano"),
                                  QCoreApplication::translate("Import", "Upisano"), QCoreApplication::translate("Import", "Izmenjeno"),
                                  QCoreApplication::translate("Import", "Bez veze")});
    for (const auto& t : tables)
        out += row(t.name, {QString::number(t.fileRows), QString::number(t.read), QString::number(t.written),
                            QString::number(t.Changed()), QString::number(t.orphans)});

    QStringList made;
    for (const auto& t : tables) {
        for (const auto& m : t.made) made << QStringLiteral("  %1: %2").arg(t.name, m);
        if (!t.autonumber.isEmpty())
            made << QCoreApplication::translate("Import", "  %1: automatski broj %2, sledeći novi red dobija %3").arg(t.name, t.autonumber).arg(t.nextNumber);
    }
    if (!made.isEmpty()) out += QCoreApplication::translate("Import", "\nKljučevi, indeksi i strani ključevi:\n") + made.join(QLatin1Char('\n')) + QLatin1Char('\n');

    QStringList changed;
    for (const auto& t : tables) {
        // The texts are only marked for translation at the calls and looked up here, so the
        // "Import" context must be the same in both places. A zero count adds no line.
        auto line = [&](std::int64_t n, const char* what) {
            if (n > 0) changed << QStringLiteral("  %1: %2: %3").arg(t.name, QCoreApplication::translate("Import", what)).arg(n);
        };
        line(t.cutText, QT_TRANSLATE_NOOP("Import", "tekstovi duži nego što je moglo da se pročita, zadržani skraćeni"));
        line(t.badDate, QT_TRANSLATE_NOOP("Import", "datumi izvan godina 100 do 9999, ostavljeni prazni"));
        line(t.badText, QT_TRANSLATE_NOOP("Import", "tekstovi koji ne važe u kodnoj strani, zadržani sa znakovima zamene"));
        line(t.rounded, QT_TRANSLATE_NOOP("Import", "iznosi sa više od 15 cifara, zadržani kao najbliži broj"));
        line(t.unsupported, QT_TRANSLATE_NOOP("Import", "vrednosti tipa koji ne može da se prebaci, ostavljene prazne"));
        line(t.unrepresentable, QT_TRANSLATE_NOOP("Import", "znakovi koji nisu mogli da se predstave, zadržani kao U+FFFD"));
    }
    if (!changed.isEmpty()) out += QCoreApplication::translate("Import", "\nIzmenjene vrednosti:\n") + changed.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // These rows were kept as they were, so they are listed apart from the changed values.
    QStringList orphans;
    for (const auto& t : tables)
        if (t.orphans > 0)
            orphans << QCoreApplication::translate("Import", "  %1: redovi koji upućuju na nepostojeći red, zadržani kakvi su bili: %2")
                           .arg(t.name)
                           .arg(t.orphans);
    if (!orphans.isEmpty())
        out += QCoreApplication::translate("Import", "\nRedovi koji krše vezu koju stara datoteka nije čuvala:\n") +
               orphans.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!views.isEmpty()) out += QCoreApplication::translate("Import", "\nUpiti prebačeni kao pogledi: %1\n").arg(views.join(QStringLiteral(", ")));
    if (!notes.isEmpty()) {
        out += QCoreApplication::translate("Import", "\nNije prebačeno:\n");
        for (const auto& n : notes) out += QStringLiteral("  ") + n + QLatin1Char('\n');
    }
    return out;
}

}  // namespace imp
