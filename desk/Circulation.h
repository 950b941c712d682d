#pragma once
// The desk's daily work on the data: members found by card, titles by code, the checks
// before an item is issued, and issuing, returning, undoing a return and renewing, each
// one short transaction of its own.
//
// Two desks at once: every change to a title's open item first takes the title (on the
// server its row is locked for the transaction; the file's write transaction is taken
// at once and holds the whole file), then reads the open item again, so that of two
// desks issuing or returning the same title one does it and the other is told why.
//
// "Today" is the caller's (the program's clock), so that nothing here reads the time.

#include "desk/Rules.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace desk {

struct Member {
    qint64 id = 0;
    QString name, surname, address, card, note, phone, email;
    QDate membershipEnd;  // invalid: none recorded
    bool blocked = false;

    QString FullName() const;
};

struct Title {
    qint64 id = 0;
    QString code, name, author;
};

// An item out now: of a member (ItemsOut) or of a title (the open item).
struct OutItem {
    qint64 loan = 0;
    Title title;
    qint64 member = 0;
    QString memberName;
    QDate loanDate;
    QDate due;  // invalid: stored before the desk's due dates
    int renewals = 0;
    QString issuedBy;  // the loan's "Izdao" (ItemsOut only): empty for loans stored before it

    int DaysLate(const QDate& today) const { return due.isValid() && due < today ? static_cast<int>(due.daysTo(today)) : 0; }
};

// One member's visit at the desk: its loan once the first item is issued.
struct Visit {
    qint64 memberId = 0;
    qint64 loan = 0;
    QSet<qint64> titles;  // issued in this visit
};

// What the checks say of a scanned code.
struct IssueCheck {
    enum Verdict { Issue, Ignore, Refuse, Ask };
    Verdict verdict = Refuse;
    QString text;  // the reason (Ignore, Refuse) or the question's lines (Ask)
    std::optional<Title> title;
    // Out to another member: returned from there when the desk goes on.
    std::optional<OutItem> elsewhere;
};

struct Returned {
    OutItem item;
    QDate returnedOn;
};

struct Renewal {
    OutItem item;
    QDate newDue;     // valid when renewed
    QString refusal;  // why not, when not
};

// Failures a user can cause (a code nobody has, the other desk first) are db::Error
// with a Serbian text.
class Circulation {
public:
    explicit Circulation(db::Connection& connection) : connection_(connection) {}

    std::optional<Member> MemberByCard(const QString& card);
    std::optional<Member> MemberById(qint64 id);
    // The member's items not yet returned, by due date (those without one last).
    std::vector<OutItem> ItemsOut(qint64 member);
    std::optional<Title> TitleByCode(const QString& code);
    std::optional<OutItem> OpenItem(qint64 title);

    IssueCheck Check(const Member& member, const QString& code, const Visit& visit, const Rules& rules, const QDate& today);
    // Issues the title to the visit's member: the visit's loan made at its first item.
    // takeBack: the item the checks found out to another member, returned here first
    // (the user agreed); anything else out meanwhile refuses. Returns the due date.
    QDate Issue(Visit& visit, const Member& member, const Title& title, const std::optional<OutItem>& takeBack,
                const Rules& rules, const QDate& today);
    Returned Return(const QString& code, const QDate& today);
    // The item out again as it was; refused when it was issued or changed meanwhile.
    void Undo(const Returned& returned);
    std::vector<Renewal> Renew(const Member& member, const std::vector<OutItem>& items, const Rules& rules,
                               const QDate& today);

    // The item's due date set by hand; refused when it was returned meanwhile.
    void ChangeDue(const OutItem& item, const QDate& due);

    // A new member (id 0) or changes to one; returns its id. A card another member has
    // is refused naming that member.
    qint64 SaveMember(const Member& member);

private:
    db::Connection& connection_;
};

// A date as the desk shows it ("05.03.2024."), "—" for none.
QString DateText(const QDate& date);

}  // namespace desk
