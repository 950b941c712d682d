#pragma once
// "Pult": the desk's daily work, by scanner and keyboard. Two tabs, each with one entry
// that keeps the focus and empties itself after every scan:
//   Izdavanje (Ctrl+1, F2): a card number opens its member at once; letters list the
//     members found as they are typed (Up/Down and Enter choose). With a member open,
//     each title code is checked and issued at once, one transaction per scan; Esc or
//     F12 ends the visit. F4 a new member, F5 renews the selected items (or all), Up
//     and Down select among the member's items, Ctrl+D changes the selected one's due date.
//   Vraćanje (Ctrl+2, F3): each code returns its title's open item; Ctrl+Z undoes the
//     last return, once per return, until the window closes.
// Modal over the main window, on the program's one connection. Opened by Open(), which
// first makes sure the database has what the desk needs (asking before an upgrade).
//
// What a scan does runs once the entry's own key handling is over, so that the
// questions it may ask never open inside it.

#include "desk/Circulation.h"
#include "desk/MemberSearch.h"
#include "desk/Rules.h"

#include <QDialog>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TPult;
}
namespace db {
class Connection;
}
class QListWidget;
class TClanForm;
class TPravila;
class TRok;

class TPult : public QDialog {
    Q_OBJECT
public:
    explicit TPult(db::Connection* connection, QWidget* parent = nullptr);
    ~TPult() override;

    // Connects, upgrades the database when it lacks the desk's data (after a question;
    // on a server only its owner can, which it says), then shows the window modally.
    // Returns at once, the window never shown, when that does not succeed.
    void Open();
    // Whether the database has what the desk needs, upgrading it if the user agrees.
    bool Ready();

    // The member form (F4) and the rules dialog, made with the window.
    TClanForm* ClanForm() const { return form_; }
    TPravila* PravilaDialog() const { return pravila_; }
    TRok* RokDialog() const { return rok_; }

    // The member open in the issue tab, if any.
    const std::optional<desk::Member>& OpenMember() const { return member_; }

public slots:
    void EntryReturn();
    void ReturnEntryReturn();
    void EntryEdited(const QString& text);
    void EndVisit();
    void NewMember();
    void EditMember();
    void Renew();
    void ChangeDue();
    void UndoReturn();
    void RulesClick();
    // The reports (F6 overdue, F7 figures), the backup (F8) and the slip (F9 printed,
    // Shift+F9 to a PDF): of the member's selected item's loan, else of this visit, else of
    // the visit just ended.
    void OverdueClick();
    void StatisticsClick();
    void BackupClick();
    void SlipClick();
    void SlipPdfClick();
    void IssueTab();
    void ReturnTab();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scanForIssue(const QString& text);
    // Scans the waiting codes in turn; one question at a time, the rest wait for it.
    void issueWaiting();
    bool askDuringScan(const QString& text);
    void scanForReturn(const QString& text);
    void openMember(const desk::Member& member);
    void refreshMember();
    void say(QListWidget* log, const QString& line, bool bad);
    void refocus();
    void showBackupState();
    void printSlip(qint64 loan);
    qint64 slipLoan();  // 0, said in the log: none

    std::unique_ptr<Ui::TPult> ui;
    db::Connection* connection_;
    desk::Circulation circulation_;
    desk::MemberSearch search_;
    desk::Rules rules_;
    std::optional<desk::Member> member_;
    desk::Visit visit_;
    std::vector<desk::OutItem> out_;
    std::vector<desk::Returned> returned_;  // undoable, last on top
    std::deque<QString> waiting_;  // codes scanned for issue, not yet checked
    bool issuing_ = false;  // issueWaiting() is on the stack (a question open)
    TClanForm* form_;
    TPravila* pravila_;
    TRok* rok_;
    qint64 lastLoan_ = 0;  // of the visit that ended last, for its slip
};
