// projekat-db backup, overdue and letters: the desk's nightly work without anyone at it.
#include "tools/Command.h"

#include "database/engine/Error.h"
#include "database/engine/postgres/ServerSettings.h"
#include "controls/Clock.h"
#include "database/engine/postgres/PostgresEngine.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "desk/Backup.h"
#include "desk/Letters.h"
#include "desk/Overdue.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace tools {

namespace {

// Where a command's DATABASE argument points: a file, or a server's connection string.
struct Database {
    // Decides which of the two strings below is filled. chooseDatabase leaves the other empty, and
    // open() reads only the one this flag selects.
    bool server = false;
    QString file;      // absolute, when not server
    QString conninfo;  // when server
};

// An '=' anywhere is enough, so "host=db dbname=x" counts as a server, while "data/desk.mdb"
// matches none of the three tests and is taken as a file.
bool looksLikeConninfo(const QString& arg) {
    return arg.contains(QLatin1Char('=')) || arg.startsWith(QLatin1String("postgresql://")) ||
           arg.startsWith(QLatin1String("postgres://"));
}

// None given: what a desk started here would use (the server it is pointed at, else the
// file "Projekat.mdb" here).
Database chooseDatabase(const QString& arg) {
    Database d;
    if (arg.isEmpty()) {
        // The server choice is asked for the current directory, so the same command without
        // DATABASE can reach different databases depending on where it is started.
        const db::ServerChoice choice = db::ChooseServer(QDir::currentPath());
        if (choice.server) {
            d.server = true;
            d.conninfo = choice.conninfo;
            return d;
        }
        d.file = QDir::current().absoluteFilePath(QStringLiteral("Projekat.mdb"));
        return d;
    }
    if (looksLikeConninfo(arg)) {
        db::CheckConnectionString(arg, QStringLiteral("komandna linija"));
        d.server = true;
        d.conninfo = arg;
        return d;
    }
    d.file = QFileInfo(arg).absoluteFilePath();
    return d;
}

// The caller owns the session. runOverdue and runLetters don't catch errors, so whatever a failed
// connect throws passes through them to their caller.
std::unique_ptr<db::engine::Session> open(const Database& d) {
    if (d.server) return pg::Connect(d.conninfo, 5000);
    return sqlite::Connect(d.file, 5000);
}

// A night's job run again later counts the days as on that night: PROJEKAT_TODAY
// (YYYY-MM-DD) stands for today when set.
void takeToday() {
    // An unset variable gives an empty string, which parses to an invalid date, as does
    // "2024-13-01". In both cases SetToday is not called and the day stays as it was. The commands
    // call this before their first ui::Today().
    const QDate day = QDate::fromString(qEnvironmentVariable("PROJEKAT_TODAY"), Qt::ISODate);
    if (day.isValid()) ui::SetToday(day);
}

// The options of overdue and letters; false (the reason said) for a wrong one.
struct ListArgs {
    // At least 1 after a successful parse; parseListArgs refuses smaller numbers.
    int days = 1;
    bool csv = false;
    QString pdf;
    QString database;
};

// Options and the database may come in any order. On false the reason is already on standard
// error, so the callers just return 2.
bool parseListArgs(const QStringList& args, const char* command, bool letters, ListArgs& out) {
    const QString usage = letters ? QStringLiteral("upotreba: projekat-db letters [--days N] --pdf OUT.pdf [DATABASE]")
                                  : QStringLiteral("upotreba: projekat-db overdue [--days N] [--csv] [DATABASE]");
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString value;
        // Accepts both "--days=3" and "--days 3". The second form advances i, so the loop doesn't
        // meet the "3" again as a database name. The '=' is part of the prefix, so "--daysx"
        // doesn't match.
        auto takeValue = [&](const char* name) {
            const QString prefix = QLatin1String(name) + QLatin1Char('=');
            if (a.startsWith(prefix)) {
                value = a.mid(prefix.size());
                return true;
            }
            if (a != QLatin1String(name)) return false;
            // An option standing last without a value still counts as matched, with an empty
            // value. The caller's own check then reports what that option needs, instead of the
            // option being called unknown.
            if (i + 1 >= args.size()) {
                value = QString();
                return true;
            }
            value = args[++i];
            return true;
        };
        if (takeValue("--days")) {
            bool ok = false;
            // An empty value or "abc" clears ok; "0" converts but fails the lower limit.
            out.days = value.toInt(&ok);
            if (!ok || out.days < 1) {
                Complain(QStringLiteral("--days traži ceo broj dana, 1 ili više"));
                return false;
            }
        } else if (letters && takeValue("--pdf")) {
            if (value.isEmpty()) {
                Complain(QStringLiteral("--pdf traži ime PDF datoteke koja se piše"));
                return false;
            }
            out.pdf = value;
        } else if (!letters && a == QLatin1String("--csv")) {
            out.csv = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // Also reached by --csv under letters and --pdf under overdue, as each is matched only
            // for its own command. A lone "-" is not an option and goes to rest. Both texts are
            // given to one arg() call, so a "%2" typed by the user is not replaced.
            Complain(QStringLiteral("nepoznata opcija '%1'; vidite projekat-db %2 --help").arg(a, QLatin1String(command)));
            return false;
        } else {
            rest << a;
        }
    }
    if (rest.size() > 1 || (letters && out.pdf.isEmpty())) {
        Complain(usage);
        return false;
    }
    // value(0) yields an empty string when no database was named, which chooseDatabase takes as
    // the default.
    out.database = rest.value(0);
    return true;
}

// The result is exactly width characters long. With width 8, a text of 10 keeps its first 7 and
// ends in the ellipsis. Line breaks become spaces so that a record stays on one row.
QString padded(const QString& text, int width) {
    const QString t = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.size() > width ? t.left(width - 1) + QChar(0x2026) : t.leftJustified(width);
}

QString trimmedEnd(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

int runOverdue(const QStringList& args) {
    ListArgs a;
    if (!parseListArgs(args, "overdue", false, a)) return 2;
    takeToday();
    const Database where = chooseDatabase(a.database);
    std::unique_ptr<db::engine::Session> session = open(where);
    desk::OverdueFilter filter;
    filter.minDays = a.days;
    desk::OverdueList list(*session, ui::Today(), desk::OverdueList::Inspect(*session));
    const std::vector<desk::OverdueRow> rows = list.All(filter);
    if (a.csv) {
        // These bytes are written as they come, without the conversion to the local encoding that
        // the table below gets.
        const QByteArray csv = desk::OverdueCsv(rows);
        std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
        // Output is buffered, so a failed write, to a full disk for instance, may show only at the
        // flush; it then becomes exit code 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    using C = desk::OverdueColumn;
    // Widths are in characters: 125 in all, plus 7 separating spaces, makes a row of 132.
    const QList<std::pair<C, int>> shown{{C::DaysLate, 14}, {C::Due, 10}, {C::Member, 24}, {C::Card, 10}, {C::Phone, 14},
                                         {C::Title, 30}, {C::Code, 8}, {C::Reminders, 15}};
    QString out;
    for (const auto& [c, w] : shown) out += padded(desk::OverdueHeader(c), w) + QLatin1Char(' ');
    out = trimmedEnd(out) + QLatin1Char('\n');
    for (const desk::OverdueRow& r : rows) {
        QString line;
        for (const auto& [c, w] : shown) {
            const QString t = desk::OverdueText(r, c);
            // The two right-aligned columns are not cut: a text longer than its width pushes the
            // rest of the row to the right instead of losing characters.
            line += (c == C::DaysLate || c == C::Reminders ? t.rightJustified(w) : padded(t, w)) + QLatin1Char(' ');
        }
        out += trimmedEnd(line) + QLatin1Char('\n');
    }
    out += QStringLiteral("Zakasnelih primeraka: %1 (kasne najmanje %2 dana, na dan %3).\n")
               .arg(rows.size())
               .arg(a.days)
               .arg(ui::Today().toString(QStringLiteral("dd.MM.yyyy.")));
    std::fputs(out.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runLetters(const QStringList& args) {
    ListArgs a;
    if (!parseListArgs(args, "letters", true, a)) return 2;
    takeToday();
    const Database where = chooseDatabase(a.database);
    std::unique_ptr<db::engine::Session> session = open(where);
    desk::OverdueFilter filter;
    filter.minDays = a.days;
    const std::vector<desk::Letter> letters = desk::MakeLetters(*session, ui::Today(), filter);
    // Returns before the PDF is touched. Having nobody to remind counts as success, so a nightly
    // job doesn't fail on it.
    if (letters.empty()) {
        std::printf("%s\n", QStringLiteral("Nema zakasnelih knjiga (najmanje %1 dana): nijedna opomena nije napisana.")
                                .arg(a.days)
                                .toLocal8Bit()
                                .constData());
        return 0;
    }
    int pages = 0;
    desk::SendLettersToPdf(*session, desk::Library::Read(*session), letters, a.pdf, false, false, &pages);
    std::size_t items = 0;
    for (const auto& l : letters) items += l.items.size();
    // The path is filled in last: chained arg() calls would otherwise replace a "%2" occurring in
    // a file name.
    std::printf("%s\n", QStringLiteral("Opomena: %1 (%2 primeraka, %3 strana) u %4; zapisano kao poslato.")
                            .arg(letters.size())
                            .arg(items)
                            .arg(pages)
                            .arg(QDir::toNativeSeparators(QFileInfo(a.pdf).absoluteFilePath()))
                            .toLocal8Bit()
                            .constData());
    return 0;
}

// One argument is the destination, two are source and destination.
int runBackup(const QStringList& args) {
    QStringList files;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            Complain(QStringLiteral("nepoznata opcija '%1'; vidite projekat-db backup --help").arg(a));
            return 2;
        }
        files << a;
    }
    if (files.isEmpty() || files.size() > 2) {
        Complain(QStringLiteral("upotreba: projekat-db backup [FILE] DEST"));
        return 2;
    }
    const Database source = chooseDatabase(files.size() == 2 ? files[0] : QString());
    if (source.server) {
        Complain(desk::Backup::ServerMessage(source.conninfo));
        return 1;
    }
    const QString dest = files.back();
    // From here Ctrl+C no longer ends the process, so the progress callback has to pass the
    // interrupt on.
    CatchInterrupts();
    desk::Backup backup(source.file, dest);
    const bool terminal = ProgressShown();
    // False asks the backup to stop, and the catch below then tells an interrupt from another
    // failure by the flag. The total is tested before dividing; 50 of 200 draws " 25%".
    backup.SetProgress([terminal](std::int64_t done, std::int64_t total) {
        if (terminal && total > 0) std::fprintf(stderr, "\r%3d%%", static_cast<int>(done * 100 / total));
        return !Interrupted().load();
    });
    try {
        backup.Run();
    } catch (const db::Error& e) {
        // Four spaces cover the four characters of the percentage, so the message starts on a
        // clean line.
        if (terminal) std::fprintf(stderr, "\r    \r");
        Complain(e.message());
        return Interrupted().load() ? kInterrupted : 1;
    }
    if (terminal) std::fprintf(stderr, "\r    \r");
    std::printf("%s\n", QStringLiteral("Rezervna kopija je napravljena i proverena: %1")
                            .arg(QDir::toNativeSeparators(QFileInfo(dest).absoluteFilePath()))
                            .toLocal8Bit()
                            .constData());
    // The copy is already finished here, so failing to remember it is reported but leaves the exit
    // code at 0.
    try {
        desk::Backup::Remember(source.file, dest);
    } catch (const db::Error& e) {
        Complain(e.message());
    }
    return 0;
}

const Command kCommands[] = {
    {"backup", "[FILE] DEST",
     "kopira datoteku baze FILE (podrazumevano: Projekat.mdb ovde) u DEST dok pultovi rade u njoj,\n"
     "  proverava kopiju i tek tada joj daje ime DEST; postojeći DEST se nikad ne zamenjuje.\n"
     "  Kopija baze na serveru pravi se alatom pg_dump",
     runBackup},
    {"overdue", "[--days N] [--csv] [DATABASE]",
     "navodi nevraćene primerke kojima je rok prošao, koji kasne najmanje N dana (podrazumevano 1), kao tabelu\n"
     "  ili, sa --csv, kao CSV (UTF-8, red zaglavlja). DATABASE: datoteka (podrazumevano: Projekat.mdb ovde)\n"
     "  ili niska za vezu. PROJEKAT_TODAY=YYYY-MM-DD broji dane kao tog dana",
     runOverdue},
    {"letters", "[--days N] --pdf OUT.pdf [DATABASE]",
     "piše opomenu svakom članu s primercima koji kasne najmanje N dana (podrazumevano 1) u novu PDF\n"
     "  datoteku OUT.pdf (nikad preko postojeće) i zapisuje ih kao poslate; ništa se ne zapisuje kad PDF\n"
     "  ne može da se napiše. DATABASE kao za overdue",
     runLetters},
};

}  // namespace

// The span points into the static array above, so it stays valid for the whole run.
std::span<const Command> DeskCommands() { return kCommands; }

// letters writes a PDF, while overdue and backup only print text. Another command that paints has
// to be named here too.
bool PaintingCommand(const QString& name) { return name == QLatin1String("letters"); }

}  // namespace tools
