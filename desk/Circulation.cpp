/*
 * Does the lending desk's work on the database: finding members and titles, judging whether a
 * title may be issued, and issuing, returning, renewing and saving. Check only reads and gives a
 * verdict; Issue looks at the title again inside its own transaction, because another desk may
 * have acted in between. The writing methods run their transactions within Retrying and notice
 * such changes either by reading the open item after holdTitle or by an UPDATE whose condition
 * then matches no row. An open item is a Stavke_Reversa row without Datum_Vracanja.
 */
#include "desk/Circulation.h"

#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "desk/DeskSql.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace desk {

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct CirculationTexts {
    Q_DECLARE_TR_FUNCTIONS(CirculationTexts)
};

// readMember reads these columns by position, so the two must change together. The text ends in a
// space because callers append their WHERE clause.
const char kMemberColumns[] =
    "SELECT \"ID\", \"Ime\", \"Prezime\", \"Adresa\", \"Broj_Karte\", \"Napomena\", \"Telefon\", \"Email\", \"Clan_Do\", "
    "\"Blokiran\" FROM \"Clan\" ";

Member readMember(const sql::Query& q) {
    Member m;
    m.id = q.IntAt(0);
    m.name = q.StrAt(1);
    m.surname = q.StrAt(2);
    m.address = q.StrAt(3);
    m.card = q.StrAt(4);
    m.note = q.StrAt(5);
    m.phone = q.StrAt(6);
    m.email = q.StrAt(7);
    m.membershipEnd = q.DateAt(8);
    m.blocked = !q.NullAt(9) && q.IntAt(9) != 0;
    return m;
}

// The rows are read to the end and the first is kept, so if two members share a card number the
// database's order decides which is found.
std::optional<Member> oneMember(db::engine::Session& s, const char* text, const std::function<void(sql::Query&)>& bind) {
    sql::Query q(s, text);
    bind(q);
    std::optional<Member> found;
    while (q.Next())
        if (!found) found = readMember(q);
    return found;
}

// The open item of a title with the member who has it.
std::optional<OutItem> openItem(db::engine::Session& s, qint64 title) {
    // LEFT JOIN lets an item whose member row is missing still count as out, with an empty name.
    // Should a title have several open items, the one with the lowest loan id is taken.
    sql::Query q(s,
                 "SELECT s.\"ID_Reversa\", r.\"ID_Clana\", r.\"Datum\", s.\"Datum_Dospeca\", s.\"Broj_Produzenja\", "
                 "c.\"Ime\", c.\"Prezime\" FROM \"Stavke_Reversa\" s JOIN \"Revers\" r ON r.\"ID\" = s.\"ID_Reversa\" "
                 "LEFT JOIN \"Clan\" c ON c.\"ID\" = r.\"ID_Clana\" "
                 "WHERE s.\"ID_Naslova\" = ? AND s.\"Datum_Vracanja\" IS NULL ORDER BY s.\"ID_Reversa\"");
    q.Int(title);
    std::optional<OutItem> found;
    while (q.Next()) {
        if (found) continue;
        OutItem item;
        item.loan = q.IntAt(0);
        item.title.id = title;
        item.member = q.IntAt(1);
        item.loanDate = q.DateAt(2);
        item.due = q.DateAt(3);
        item.renewals = static_cast<int>(q.IntAt(4));
        item.memberName = (q.StrAt(5) + QLatin1Char(' ') + q.StrAt(6)).trimmed();
        found = item;
    }
    return found;
}

// The title held for the rest of the transaction: the file's write transaction holds
// the whole file already; on the server the title's row is locked, so that a second
// desk's change to its items waits until this one is over and then sees it.
void holdTitle(db::engine::Session& s, qint64 title) {
    // Call this inside the transaction and before openItem: an item read before the lock could
    // already be out of date, and the lock ends with the transaction.
    if (db::desk::OnFile(s)) return;
    sql::Query q(s, "SELECT 1 FROM \"Naslov\" WHERE \"ID\" = ? FOR UPDATE");
    q.Int(title);
    while (q.Next()) {
    }
}

// Whether an INSERT gives the new row back (RETURNING); otherwise its id is asked after.
bool returnsNewRow(db::engine::Session& s) { return s.SqlDialect().Caps().newRow == db::engine::Capabilities::NewRow::Returned; }

// The query must carry RETURNING exactly when returnsNewRow is true, as the callers arrange.
// Otherwise the id is asked for right after the INSERT, before another one can replace it.
qint64 insertedId(db::engine::Session& s, sql::Query& q) {
    if (returnsNewRow(s)) {
        qint64 id = 0;
        while (q.Next()) id = q.IntAt(0);
        return id;
    }
    q.Run();
    return s.LastInsertId();
}

}  // namespace

QString Member::FullName() const { return (name + QLatin1Char(' ') + surname).trimmed(); }

// 5 March 2024 becomes 05.03.2024. and an invalid date a dash.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy.")) : QStringLiteral("—"); }

// SaveMember trims the card as well, so both sides agree. An empty card finds nobody without
// asking the database.
std::optional<Member> Circulation::MemberByCard(const QString& card) {
    const QString c = card.trimmed();
    if (c.isEmpty()) return std::nullopt;
    std::string text = std::string(kMemberColumns) + "WHERE \"Broj_Karte\" = ?";
    return oneMember(connection_.Handle(), text.c_str(), [&](sql::Query& q) { q.Str(c); });
}

std::optional<Member> Circulation::MemberById(qint64 id) {
    std::string text = std::string(kMemberColumns) + "WHERE \"ID\" = ?";
    return oneMember(connection_.Handle(), text.c_str(), [&](sql::Query& q) { q.Int(id); });
}

std::vector<OutItem> Circulation::ItemsOut(qint64 member) {
    db::engine::Session& s = connection_.Handle();
    // LEFT JOIN keeps an item whose title row is missing, so it still counts towards the limit in
    // Check.
    sql::Query q(s,
                 "SELECT s.\"ID_Reversa\", s.\"ID_Naslova\", r.\"Datum\", s.\"Datum_Dospeca\", s.\"Broj_Produzenja\", "
                 "n.\"Sifra_Naslova\", n.\"Naziv\", n.\"Ime_Autora\", r.\"Izdao\" FROM \"Revers\" r "
                 "JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\" LEFT JOIN \"Naslov\" n ON n.\"ID\" = s.\"ID_Naslova\" "
                 "WHERE r.\"ID_Clana\" = ? AND s.\"Datum_Vracanja\" IS NULL");
    q.Int(member);
    std::vector<OutItem> out;
    while (q.Next()) {
        OutItem item;
        item.loan = q.IntAt(0);
        item.title.id = q.IntAt(1);
        item.member = member;
        item.loanDate = q.DateAt(2);
        item.due = q.DateAt(3);
        item.renewals = static_cast<int>(q.IntAt(4));
        item.title.code = q.StrAt(5);
        item.title.name = q.StrAt(6);
        item.title.author = q.StrAt(7);
        item.issuedBy = q.StrAt(8);
        out.push_back(std::move(item));
    }
    // Earliest due date first, items without one last: 3 May, 10 May, none. The first test keeps
    // invalid dates out of the comparison by date, and loan and title id settle ties, so the order
    // does not depend on the database.
    std::sort(out.begin(), out.end(), [](const OutItem& a, const OutItem& b) {
        if (a.due.isValid() != b.due.isValid()) return a.due.isValid();
        if (a.due != b.due) return a.due < b.due;
        return std::tie(a.loan, a.title.id) < std::tie(b.loan, b.title.id);
    });
    return out;
}

std::optional<Title> Circulation::TitleByCode(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty()) return std::nullopt;
    sql::Query q(connection_.Handle(), "SELECT \"ID\", \"Naziv\", \"Ime_Autora\" FROM \"Naslov\" WHERE \"Sifra_Naslova\" = ?");
    q.Str(c);
    std::optional<Title> found;
    while (q.Next())
        if (!found) found = Title{q.IntAt(0), c, q.StrAt(1), q.StrAt(2)};
    return found;
}

std::optional<OutItem> Circulation::OpenItem(qint64 title) { return openItem(connection_.Handle(), title); }

// A return with only c.text set leaves the verdict at IssueCheck's default. Reasons that need a
// decision gather in asks, so the desk gets them as one question; a refusal further down drops
// those gathered so far.
IssueCheck Circulation::Check(const Member& member, const QString& code, const Visit& visit, const Rules& rules,
                              const QDate& today) {
    IssueCheck c;
    c.title = TitleByCode(code);
    if (!c.title) {
        c.text = CirculationTexts::tr("Nepoznata šifra „%1“.").arg(code.trimmed());
        return c;
    }
    const Title& title = *c.title;
    // Must come before OpenItem: a title issued in this visit is open with this very member and
    // would otherwise be reported as already theirs.
    if (visit.titles.contains(title.id)) {
        c.verdict = IssueCheck::Ignore;
        c.text = CirculationTexts::tr("„%1“ je već izdata u ovoj poseti: ponovljeni sken je preskočen.").arg(title.name);
        return c;
    }
    if (member.blocked) {
        c.text = member.note.isEmpty() ? CirculationTexts::tr("Član je blokiran.") : CirculationTexts::tr("Član je blokiran: %1").arg(member.note);
        return c;
    }
    QStringList asks;
    if (const std::optional<OutItem> open = OpenItem(title.id)) {
        if (open->member == member.id) {
            c.text = CirculationTexts::tr("„%1“ je već kod ovog člana, od %2 (rok %3). Za produženje: F5.")
                         .arg(title.name, DateText(open->loanDate), DateText(open->due));
            return c;
        }
        c.elsewhere = open;
    }
    // The last day still counts: a membership to 31 May is good on 31 May and ended on 1 June.
    // Without a date it does not end.
    const bool ended = member.membershipEnd.isValid() && member.membershipEnd < today;
    if (ended) {
        const QString line = CirculationTexts::tr("Članarina je istekla %1").arg(DateText(member.membershipEnd));
        if (rules.endedMembershipRefuses) {
            c.text = line;
            return c;
        }
        asks.append(line);
    }
    const std::vector<OutItem> out = ItemsOut(member.id);
    // With a limit of 3, a member with 2 items passes and one with 3 does not. A title out to
    // another member is not in this count.
    if (static_cast<int>(out.size()) >= rules.loanLimit) {
        const QString line = CirculationTexts::tr("Član već ima %1 knjiga, a granica je %2.").arg(out.size()).arg(rules.loanLimit);
        if (rules.limitRefuses) {
            c.text = line;
            return c;
        }
        asks.append(line);
    }
    QStringList late;
    for (const OutItem& item : out)
        if (item.DaysLate(today) > 0)
            late.append(CirculationTexts::tr("  „%1“, rok %2 (kasni %3 dana)").arg(item.title.name, DateText(item.due)).arg(item.DaysLate(today)));
    if (!late.isEmpty()) asks.append(CirculationTexts::tr("Član ima knjige koje kasne:\n%1").arg(late.join(QLatin1Char('\n'))));
    if (c.elsewhere)
        asks.append(CirculationTexts::tr("„%1“ je kod člana %2 (od %3). Vratiti je od njega i izdati ovde?")
                        .arg(title.name, c.elsewhere->memberName.isEmpty() ? CirculationTexts::tr("(nepoznat)") : c.elsewhere->memberName,
                             DateText(c.elsewhere->loanDate)));
    if (asks.isEmpty()) {
        c.verdict = IssueCheck::Issue;
        return c;
    }
    c.verdict = IssueCheck::Ask;
    c.text = asks.join(QLatin1Char('\n'));
    return c;
}

// takeBack is the open item the desk agreed to take from another member; without it, an open title
// is an error. The visit is changed only after the transaction, so a body that fails or runs again
// finds visit.loan as it was.
QDate Circulation::Issue(Visit& visit, const Member& member, const Title& title, const std::optional<OutItem>& takeBack,
                         const Rules& rules, const QDate& today) {
    db::engine::Session& s = connection_.Handle();
    const QDate due = rules.DueDate(today, member.membershipEnd);
    const qint64 loan = db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        holdTitle(s, title.id);
        if (const std::optional<OutItem> open = openItem(s, title.id)) {
            // The agreement holds for one loan: if it was given for loan 12 and the title is now
            // out on loan 15, nothing is issued. If the title has come back meanwhile, this branch
            // is skipped and the issue goes on.
            if (!takeBack || takeBack->loan != open->loan || open->member == member.id)
                throw db::Error(CirculationTexts::tr("„%1“ je u međuvremenu izdata na drugom pultu (član %2): nije izdata ovde.")
                                    .arg(title.name, open->memberName));
            sql::Query back(s,
                            "UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = ? "
                            "WHERE \"ID_Reversa\" = ? AND \"ID_Naslova\" = ? AND \"Datum_Vracanja\" IS NULL");
            back.Date(today).Int(open->loan).Int(title.id);
            back.Run();
        }
        qint64 id = visit.loan;
        // The first title of a visit makes the Revers row and later ones join it: once loan 40 is
        // made, the next scan adds its item to 40. The member is written only with the new row, so
        // a visit must stay with one member.
        if (id == 0) {
            sql::Query add(s, returnsNewRow(s)
                                  ? "INSERT INTO \"Revers\" (\"ID_Clana\", \"Datum\") VALUES (?, ?) RETURNING \"ID\""
                                  : "INSERT INTO \"Revers\" (\"ID_Clana\", \"Datum\") VALUES (?, ?)");
            add.Int(member.id).Date(today);
            id = insertedId(s, add);
        }
        sql::Query item(s,
                        "INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Dospeca\", \"Broj_Produzenja\") "
                        "VALUES (?, ?, ?, 0)");
        item.Int(id).Int(title.id).Date(due);
        item.Run();
        t.Commit();
        return id;
    });
    visit.memberId = member.id;
    visit.loan = loan;
    visit.titles.insert(title.id);
    return due;
}

// The title is looked up before the transaction, its open item only under the lock, so of two
// desks returning the same title the second finds nothing open and gets the error.
Returned Circulation::Return(const QString& code, const QDate& today) {
    const std::optional<Title> title = TitleByCode(code);
    if (!title) throw db::Error(CirculationTexts::tr("Nepoznata šifra „%1“.").arg(code.trimmed()));
    db::engine::Session& s = connection_.Handle();
    return db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        holdTitle(s, title->id);
        std::optional<OutItem> open = openItem(s, title->id);
        if (!open) throw db::Error(CirculationTexts::tr("„%1“ (%2) nije izdata: nema šta da se vrati.").arg(title->name, title->code));
        sql::Query back(s,
                        "UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = ? "
                        "WHERE \"ID_Reversa\" = ? AND \"ID_Naslova\" = ? AND \"Datum_Vracanja\" IS NULL");
        back.Date(today).Int(open->loan).Int(title->id);
        back.Run();
        t.Commit();
        // openItem fills in only the title's id; the code, name and author come from the lookup
        // above.
        open->title = *title;
        return Returned{*open, today};
    });
}

// Opens the item again only while the title is still in. A title open by now is refused, be it
// through a new issue or an earlier Undo of the same return.
void Circulation::Undo(const Returned& returned) {
    db::engine::Session& s = connection_.Handle();
    const OutItem& item = returned.item;
    db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        holdTitle(s, item.title.id);
        if (const std::optional<OutItem> open = openItem(s, item.title.id))
            throw db::Error(CirculationTexts::tr("„%1“ je u međuvremenu ponovo izdata (član %2): vraćanje ostaje.")
                                .arg(item.title.name, open->memberName));
        sql::Query out(s,
                       "UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = NULL "
                       "WHERE \"ID_Reversa\" = ? AND \"ID_Naslova\" = ? AND \"Datum_Vracanja\" = ?");
        out.Int(item.loan).Int(item.title.id).Date(returned.returnedOn);
        // The UPDATE asks for the very date that Return wrote, so a row whose date was changed
        // since, or that is gone, matches nothing.
        if (out.Run() == 0)
            throw db::Error(CirculationTexts::tr("Vraćanje „%1“ je u međuvremenu izmenjeno: ostaje kako jeste.").arg(item.title.name));
        t.Commit();
    });
}

// Gives one Renewal for each item, in the same order. Each item has its own transaction, so a
// refusal does not hold back the others; a database error ends the call with the earlier renewals
// already stored.
std::vector<Renewal> Circulation::Renew(const Member& member, const std::vector<OutItem>& items, const Rules& rules,
                                        const QDate& today) {
    std::vector<Renewal> done;
    db::engine::Session& s = connection_.Handle();
    const QDate due = rules.DueDate(today, member.membershipEnd);
    for (const OutItem& item : items) {
        Renewal r{item, QDate(), QString()};
        // The first reason that applies is the one told. With a limit of 2, counts 0 and 1 may be
        // renewed and 2 may not. An item due on 20 June is refused when the new date is 20 June or
        // earlier.
        if (item.renewals >= rules.renewalLimit)
            r.refusal = CirculationTexts::tr("već produžena %1 put(a), koliko pravila dozvoljavaju").arg(item.renewals);
        else if (rules.overdueNotRenewed && item.DaysLate(today) > 0)
            r.refusal = CirculationTexts::tr("kasni %1 dana: prvo se vraća").arg(item.DaysLate(today));
        else if (item.due.isValid() && due <= item.due)
            r.refusal = CirculationTexts::tr("rok %1 se produženjem danas ne bi pomerio").arg(DateText(item.due));
        if (r.refusal.isEmpty()) {
            db::engine::Retrying(s, [&] {
                db::engine::Transaction t(s);
                // The old count in the condition does the work of a lock: if two desks both read
                // 1, the first writes 2 and the second's test of 2 = 1 fails. coalesce lets a null
                // count match 0.
                sql::Query q(s,
                             "UPDATE \"Stavke_Reversa\" SET \"Datum_Dospeca\" = ?, \"Broj_Produzenja\" = ? "
                             "WHERE \"ID_Reversa\" = ? AND \"ID_Naslova\" = ? AND \"Datum_Vracanja\" IS NULL "
                             "AND coalesce(\"Broj_Produzenja\", 0) = ?");
                q.Date(due).Int(item.renewals + 1).Int(item.loan).Int(item.title.id).Int(item.renewals);
                if (q.Run() == 0)
                    r.refusal = CirculationTexts::tr("u međuvremenu vraćena ili produžena na drugom pultu");
                else
                    r.newDue = due;
                t.Commit();
            });
        }
        done.push_back(std::move(r));
    }
    return done;
}

// Sets the date as given: neither the rules nor the renewal count come into it. The item must
// still be open.
void Circulation::ChangeDue(const OutItem& item, const QDate& due) {
    db::engine::Session& s = connection_.Handle();
    db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        sql::Query q(s,
                     "UPDATE \"Stavke_Reversa\" SET \"Datum_Dospeca\" = ? "
                     "WHERE \"ID_Reversa\" = ? AND \"ID_Naslova\" = ? AND \"Datum_Vracanja\" IS NULL");
        q.Date(due).Int(item.loan).Int(item.title.id);
        if (q.Run() == 0) throw db::Error(CirculationTexts::tr("„%1“ je u međuvremenu vraćena: rok nije promenjen.").arg(item.title.name));
        t.Commit();
    });
}

qint64 Circulation::SaveMember(const Member& member) {
    db::engine::Session& s = connection_.Handle();
    const QString card = member.card.trimmed();
    return db::engine::Retrying(s, [&] {
        db::engine::Transaction t(s);
        // Members without a card are not compared with one another. The test on ID leaves out the
        // member being saved, who may keep the card.
        if (!card.isEmpty()) {
            sql::Query other(s, "SELECT \"ID\", \"Ime\", \"Prezime\" FROM \"Clan\" WHERE \"Broj_Karte\" = ? AND \"ID\" <> ?");
            other.Str(card).Int(member.id);
            QString holder;
            while (other.Next())
                if (holder.isEmpty()) holder = (other.StrAt(1) + QLatin1Char(' ') + other.StrAt(2)).trimmed();
            if (!holder.isEmpty()) throw db::Error(CirculationTexts::tr("Karta %1 je već data članu %2.").arg(card, holder), db::ErrorKind::Unique);
        }
        // Both statements name their nine columns in this order, so one binding serves both; the
        // UPDATE takes the id after it as the tenth parameter.
        const auto values = [&](sql::Query& q) {
            q.Str(member.name).Str(member.surname).Str(member.address).Str(member.phone).Str(member.email).Str(card);
            q.Date(member.membershipEnd).Int(member.blocked ? 1 : 0).Str(member.note);
        };
        qint64 id = member.id;
        if (id == 0) {
            sql::Query add(s, returnsNewRow(s)
                                  ? "INSERT INTO \"Clan\" (\"Ime\", \"Prezime\", \"Adresa\", \"Telefon\", \"Email\", \"Broj_Karte\", "
                                    "\"Clan_Do\", \"Blokiran\", \"Napomena\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"ID\""
                                  : "INSERT INTO \"Clan\" (\"Ime\", \"Prezime\", \"Adresa\", \"Telefon\", \"Email\", \"Broj_Karte\", "
                                    "\"Clan_Do\", \"Blokiran\", \"Napomena\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values(add);
            id = insertedId(s, add);
        } else {
            sql::Query change(s,
                              "UPDATE \"Clan\" SET \"Ime\" = ?, \"Prezime\" = ?, \"Adresa\" = ?, \"Telefon\" = ?, \"Email\" = ?, "
                              "\"Broj_Karte\" = ?, \"Clan_Do\" = ?, \"Blokiran\" = ?, \"Napomena\" = ? WHERE \"ID\" = ?");
            values(change);
            change.Int(id);
            // Without this test, saving to a deleted row would end as if it had succeeded.
            if (change.Run() == 0) throw db::Error(CirculationTexts::tr("Član je u međuvremenu obrisan na drugom pultu: izmene nisu sačuvane."));
        }
        t.Commit();
        return id;
    });
}

}  // namespace desk
