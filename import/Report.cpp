#include "import/Report.h"

#include <QCoreApplication>

namespace imp {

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

std::int64_t Report::Losses() const {
    std::int64_t n = lost.size();
    for (const auto& t : tables) n += t.Losses();
    return n;
}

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
        for (const auto& l : t.lost) out << QStringLiteral("%1: %2").arg(table, l);
    }
    return out;
}

QString Report::Text() const {
    QString out;
    if (target.isEmpty()) {
        out += QStringLiteral("Checked:  %1 (%2); nothing was written\n").arg(source, format);
    } else {
        out += QStringLiteral("Imported: %1 (%2)\n").arg(source, format);
        out += QStringLiteral("Into:     %1\n").arg(target);
    }
    if (!keptAs.isEmpty()) out += QStringLiteral("The original is kept as %1\n").arg(keptAs);
    if (!charset.isEmpty()) out += QStringLiteral("Text read in code page %1\n").arg(charset);
    if (password)
        out += QStringLiteral("The file has a database password; it encrypts nothing, and the file was read without it.\n");
    if (const QStringList losses = LossLines(); !losses.isEmpty()) {
        out += lossesAccepted ? QStringLiteral("\nLOSSES (accepted: what could be read was brought over):\n")
                              : QStringLiteral("\nLOSSES (an import fails on them unless they are accepted):\n");
        for (const auto& l : losses) out += QStringLiteral("  ") + l + QLatin1Char('\n');
    }
    int width = 5;
    for (const auto& t : tables) width = std::max(width, static_cast<int>(t.name.size()));
    auto row = [&](const QString& name, const QStringList& cells) {
        QString line = name.leftJustified(width + 2);
        for (const auto& c : cells) line += c.rightJustified(10);
        return line + QLatin1Char('\n');
    };
    out += QLatin1Char('\n') + row(QStringLiteral("Table"), {QStringLiteral("In file"), QStringLiteral("Read"), QStringLiteral("Written"),
                                                             QStringLiteral("Changed"), QStringLiteral("Orphans")});
    for (const auto& t : tables)
        out += row(t.name, {QString::number(t.fileRows), QString::number(t.read), QString::number(t.written),
                            QString::number(t.Changed()), QString::number(t.orphans)});

    QStringList made;
    for (const auto& t : tables) {
        for (const auto& m : t.made) made << QStringLiteral("  %1: %2").arg(t.name, m);
        if (!t.autonumber.isEmpty())
            made << QStringLiteral("  %1: autonumber %2, the next new row gets %3").arg(t.name, t.autonumber).arg(t.nextNumber);
    }
    if (!made.isEmpty()) out += QStringLiteral("\nKeys, indexes and foreign keys:\n") + made.join(QLatin1Char('\n')) + QLatin1Char('\n');

    QStringList changed;
    for (const auto& t : tables) {
        auto line = [&](std::int64_t n, const char* what) {
            if (n > 0) changed << QStringLiteral("  %1: %2 %3").arg(t.name).arg(n).arg(QLatin1String(what));
        };
        line(t.cutText, "text value(s) longer than could be read, kept cut");
        line(t.badDate, "date(s) outside the years 100 to 9999, left empty");
        line(t.badText, "text value(s) not valid in the code page, kept with replacement marks");
        line(t.rounded, "amount(s) of more than 15 digits, kept as the nearest number");
        line(t.unsupported, "value(s) of a type that cannot be brought over, left empty");
        line(t.unrepresentable, "character(s) that could not be represented, kept as U+FFFD");
    }
    if (!changed.isEmpty()) out += QStringLiteral("\nValues changed:\n") + changed.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QStringList orphans;
    for (const auto& t : tables)
        if (t.orphans > 0)
            orphans << QStringLiteral("  %1: %2 row(s) name a row that does not exist; kept as they were")
                           .arg(t.name)
                           .arg(t.orphans);
    if (!orphans.isEmpty())
        out += QStringLiteral("\nRows breaking a relationship the old file did not enforce:\n") +
               orphans.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!views.isEmpty()) out += QStringLiteral("\nQueries brought over as views: %1\n").arg(views.join(QStringLiteral(", ")));
    if (!notes.isEmpty()) {
        out += QStringLiteral("\nNot brought over:\n");
        for (const auto& n : notes) out += QStringLiteral("  ") + n + QLatin1Char('\n');
    }
    return out;
}

}  // namespace imp
