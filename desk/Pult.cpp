/*
 * Runs the lending desk in one window with an issuing tab and a return tab, built around entries
 * that a scanner fills with a code and Enter. Enter is queued through later, and its text then
 * opens a member, joins waiting_ to be issued, or returns an item. member_ tells whether a visit
 * is open and decides what the first entry means; visit_ gathers what the visit has issued, out_
 * mirrors the rows of the items table, and returned_ is the stack for undoing returns.
 * refreshMember brings the form in line with the database after a change, and hiding the window
 * clears the visit. Open runs the window once Ready has found or made the tables it needs.
 */
#include "desk/Pult.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/Engine.h"
#include "database/engine/Error.h"
#include "desk/ClanForm.h"
#include "desk/DeskActions.h"
#include "desk/OverdueWindow.h"
#include "desk/PravilaDialog.h"
#include "desk/RokDialog.h"
#include "desk/ScanKeeper.h"
#include "desk/Slip.h"
#include "desk/StatisticsWindow.h"
#include "ui_Pult.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QShortcut>

namespace {

const QColor kBad(180, 0, 0);

// Runs the body once the event being handled is over, through the guard: what a key
// starts may ask questions and open windows, which never open inside a key's handling.
template <class F>
void later(QObject* context, F body) {
    // The queued call is dropped if context is destroyed first, so a body may use the window it
    // was queued for.
    QMetaObject::invokeMethod(context, [body = std::move(body)]() mutable { ui::Guarded(body); }, Qt::QueuedConnection);
}

}  // namespace

TPult::TPult(db::Connection* connection, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TPult>()), connection_(connection), circulation_(*connection),
      search_(connection) {
    ui->setupUi(this);
    // These three dialogs are children of the window and are reused, so each has to be filled
    // afresh whenever it is opened.
    form_ = new TClanForm(circulation_, this);
    pravila_ = new TPravila(connection_, this);
    rok_ = new TRok(this);
    ui->Nadjeni->setModel(&search_);
    // Hidden until a search finds something; EntryReturn takes a chosen member from the list while
    // it is visible.
    ui->Nadjeni->hide();
    ui->Zaduzenja->horizontalHeader()->setStretchLastSection(true);
    ui->Unos->installEventFilter(this);
    ui->UnosVracanja->installEventFilter(this);

    connect(ui->Unos, &QLineEdit::returnPressed, this, &TPult::EntryReturn);
    // textEdited comes from the user's typing and not from setText or clear, so the code can
    // change the entry without starting a search.
    connect(ui->Unos, &QLineEdit::textEdited, this, &TPult::EntryEdited);
    connect(ui->UnosVracanja, &QLineEdit::returnPressed, this, &TPult::ReturnEntryReturn);
    connect(ui->NoviClan, &QPushButton::clicked, this, &TPult::NewMember);
    connect(ui->IzmeniClana, &QPushButton::clicked, this, &TPult::EditMember);
    connect(ui->Produzi, &QPushButton::clicked, this, &TPult::Renew);
    connect(ui->KrajPosete, &QPushButton::clicked, this, &TPult::EndVisit);
    connect(ui->Rok, &QPushButton::clicked, this, &TPult::ChangeDue);
    connect(ui->Pravila, &QPushButton::clicked, this, &TPult::RulesClick);
    connect(ui->Zakasnjenja, &QPushButton::clicked, this, &TPult::OverdueClick);
    connect(ui->Statistika, &QPushButton::clicked, this, &TPult::StatisticsClick);
    connect(ui->RezervnaKopija, &QPushButton::clicked, this, &TPult::BackupClick);
    connect(ui->Potvrda, &QPushButton::clicked, this, &TPult::SlipClick);
    connect(ui->PotvrdaPdf, &QPushButton::clicked, this, &TPult::SlipPdfClick);
    connect(ui->Kartice, &QTabWidget::currentChanged, this, [this] { refocus(); });

    // The keys lead to the same slots as the buttons, but through later, once the key's event is
    // over.
    const auto key = [this](const QKeySequence& sequence, void (TPult::*slot)()) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, [this, slot] { later(this, [this, slot] { (this->*slot)(); }); });
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_1), &TPult::IssueTab);
    key(QKeySequence(Qt::Key_F2), &TPult::IssueTab);
    key(QKeySequence(Qt::CTRL | Qt::Key_2), &TPult::ReturnTab);
    key(QKeySequence(Qt::Key_F3), &TPult::ReturnTab);
    key(QKeySequence(Qt::Key_F4), &TPult::NewMember);
    key(QKeySequence(Qt::Key_F5), &TPult::Renew);
    key(QKeySequence(Qt::Key_F12), &TPult::EndVisit);
    key(QKeySequence(Qt::CTRL | Qt::Key_D), &TPult::ChangeDue);
    key(QKeySequence(Qt::Key_F6), &TPult::OverdueClick);
    key(QKeySequence(Qt::Key_F7), &TPult::StatisticsClick);
    key(QKeySequence(Qt::Key_F8), &TPult::BackupClick);
    key(QKeySequence(Qt::Key_F9), &TPult::SlipClick);
    key(QKeySequence(Qt::SHIFT | Qt::Key_F9), &TPult::SlipPdfClick);
    // No member is open yet, so this disables the member's buttons and sets the entry's first
    // prompt.
    refreshMember();
}

TPult::~TPult() = default;

// Has three ways out. A prepared database passes at once. One that is not a file cannot be changed
// from here, so the user is told whom to ask. A file is brought up to date after a yes; a no
// leaves it as it was and the desk closed.
bool TPult::Ready() {
    connection_->Open();
    db::engine::Session& s = connection_->Handle();
    if (db::desk::ReadyForDesk(s)) return true;
    if (!db::desk::OnFile(s)) {
        ui::ShowMessage(tr("Baza na serveru (%1) još nema podatke koje pult koristi (karte članova, rokove, pravila). "
                           "Korisnik pulta ne sme da menja tabele: vlasnik baze treba jednom da pokrene\n\n"
                           "projekat-db upgrade \"veza do baze\"\n\nPult se do tada ne otvara; ostali prozori rade kao i do sada.")
                            .arg(s.Location()));
        return false;
    }
    db::desk::Check(s);
    const QString path = s.Location();
    const QString question =
        tr("Pult koristi podatke koje baza %1 još nema. Dodaju se:\n- %2\n\nDa li da se baza dopuni? Pre toga se pravi "
           "kopija baze, %3, pored nje. Revers i ostali prozori rade i dalje kao do sada.")
            .arg(QFileInfo(path).fileName(), db::desk::MissingInPlainWords(s).join(QStringLiteral("\n- ")),
                 QFileInfo(db::desk::BackUpName(s)).fileName());
    const QString details = tr("Dodaje se:\n%1").arg(db::desk::Missing(s).join(QLatin1Char('\n')));
    if (!ui::AskYesNo(question, QMessageBox::Yes, details)) return false;
    // The copy comes before the upgrade, so it holds the old state; if making it throws, the
    // upgrade does not run.
    const QString copy = db::desk::BackUp(s);
    db::desk::Upgrade(s);
    ui->Poruka->setText(tr("Baza je dopunjena za pult; kopija pre dopune: %1").arg(copy));
    return true;
}

void TPult::Open() {
    const ui::SerbianButtons serbian;
    ui::Guarded([&] {
        if (Ready()) exec();
    });
}

void TPult::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Read at each showing, since another desk may have stored new rules. If the reading fails,
    // rules_ keeps what it had.
    ui::Guarded([&] { rules_ = desk::Rules::Read(*connection_); }, ui::Report::Later);
    ui->Kartice->setCurrentIndex(0);
    showBackupState();
    refocus();
}

void TPult::hideEvent(QHideEvent* event) {
    // Undo lasts as long as the window: a return is final once it closes.
    returned_.clear();
    waiting_.clear();
    // Reset before refreshMember, which then takes its branch for no member and empties the form
    // and out_. lastLoan_ is kept, so the last visit's slip can still be made after the window is
    // shown again.
    member_.reset();
    visit_ = desk::Visit();
    search_.Search(QString());
    ui->Dnevnik->clear();
    ui->Vraceno->clear();
    ui->Unos->clear();
    ui->UnosVracanja->clear();
    refreshMember();
    QDialog::hideEvent(event);
}

// Nearly every action ends with this, so that the next scan lands in the entry of the open tab and
// not in a button or a list.
void TPult::refocus() {
    if (ui->Kartice->currentIndex() == 0)
        ui->Unos->setFocus();
    else
        ui->UnosVracanja->setFocus();
}

void TPult::IssueTab() {
    ui->Kartice->setCurrentIndex(0);
    // Called here as well, because currentChanged is not emitted when the tab is already the
    // current one.
    refocus();
}

void TPult::ReturnTab() {
    ui->Kartice->setCurrentIndex(1);
    refocus();
}

// Gives some keys of the two entries another meaning while the focus stays in the entry, ready for
// the next scan.
bool TPult::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // One Ctrl+Z arrives twice, first as ShortcutOverride and then as KeyPress. Accepting the
    // first claims the key for the entry; the return is undone on the second, and so once.
    if (watched == ui->UnosVracanja && key->matches(QKeySequence::Undo)) {
        // The entry's own undo of its text would take Ctrl+Z first.
        event->accept();
        if (event->type() == QEvent::KeyPress) later(this, [this] { UndoReturn(); });
        return true;
    }
    if (watched == ui->Unos && event->type() == QEvent::KeyPress && !member_ && search_.rowCount() > 0 &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        const int rows = search_.rowCount();
        const int now = ui->Nadjeni->currentIndex().isValid() ? ui->Nadjeni->currentIndex().row() : -1;
        // Kept within the list: with 5 rows and none current (-1), Down and Up both go to row 0,
        // and at row 4 Down stays there.
        const int next = key->key() == Qt::Key_Down ? std::min(rows - 1, now + 1) : std::max(0, now - 1);
        ui->Nadjeni->setCurrentIndex(search_.index(next));
        return true;
    }
    if (watched == ui->Unos && event->type() == QEvent::KeyPress && member_ && !out_.empty() &&
        (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        // The member's items chosen from the entry, for F5 and Ctrl+D.
        const int rows = ui->Zaduzenja->rowCount();
        const int now = ui->Zaduzenja->currentRow();
        const int next = key->key() == Qt::Key_Down ? std::min(rows - 1, now + 1) : std::max(0, now - 1);
        ui->Zaduzenja->selectRow(next);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closing the window by its frame comes through here too, as QDialog's close event calls reject.
// With a visit open, that ends the visit and leaves the window up.
void TPult::reject() {
    // Esc ends the visit first, then forgets what was typed, and only then closes.
    if (member_) {
        later(this, [this] { EndVisit(); });
    } else if (!ui->Unos->text().isEmpty() && ui->Kartice->currentIndex() == 0) {
        // clear does not set off EntryEdited, so the search and its list are reset by hand.
        ui->Unos->clear();
        search_.Search(QString());
        ui->Nadjeni->hide();
    } else {
        QDialog::reject();
    }
}

// Adds the line to the given log, which owns the item, and repeats it in Poruka, so the latest
// message stands there whichever log it went to. A bad one is red and beeps, for someone looking
// at the books and not at the screen.
void TPult::say(QListWidget* log, const QString& line, bool bad) {
    auto* item = new QListWidgetItem(line, log);
    if (bad) {
        item->setForeground(kBad);
        QApplication::beep();
    }
    log->scrollToItem(item);
    ui->Poruka->setText(line);
}

void TPult::EntryEdited(const QString& text) {
    // With a member open the entry takes book codes, so no names are searched.
    if (member_) return;
    ui::Guarded(
        [&] {
            search_.Search(text);
            ui->Nadjeni->setVisible(search_.rowCount() > 0);
            // The first hit is chosen in advance, so that Enter after a typed name opens it
            // without the arrows.
            if (search_.rowCount() > 0) ui->Nadjeni->setCurrentIndex(search_.index(0));
        },
        ui::Report::Later);
}

void TPult::EntryReturn() {
    const QString text = ui->Unos->text().trimmed();
    if (text.isEmpty()) return;
    // The text and the chosen member are taken now, since both the entry and the list may have
    // changed by the time the queued body runs.
    const int chosen = ui->Nadjeni->isVisible() && ui->Nadjeni->currentIndex().isValid() ? ui->Nadjeni->currentIndex().row() : -1;
    const qint64 listed = chosen >= 0 ? search_.IdAt(chosen) : 0;
    // Emptied at once when a book is scanned or nothing is listed, so that the next scan does not
    // run on from this one. With a member listed, the text stays until he is found.
    if (member_ || listed == 0) ui->Unos->clear();
    later(this, [this, text, listed] {
        // Tested when the body runs, not when Enter is pressed. A card and a book scanned in quick
        // succession are handled in order, so by the book's turn the card has opened its member
        // and the book is issued to him.
        if (member_) {
            waiting_.push_back(text);
            return issueWaiting();
        }
        // A card opens its member at once; else the member chosen in the list.
        std::optional<desk::Member> m = circulation_.MemberByCard(text);
        if (!m && listed) m = circulation_.MemberById(listed);
        if (!m) return say(ui->Dnevnik, tr("Nema člana sa kartom ili imenom „%1“.").arg(text), true);
        ui->Unos->clear();
        openMember(*m);
    });
}

// Starts a fresh visit, so books issued from here on are not counted with an earlier one. member_
// must be set before refreshMember, which reads it. A blocked member is opened all the same, with
// his note as a warning in the log.
void TPult::openMember(const desk::Member& m) {
    member_ = m;
    visit_ = desk::Visit();
    visit_.memberId = m.id;
    search_.Search(QString());
    ui->Nadjeni->hide();
    refreshMember();
    say(ui->Dnevnik, tr("Član: %1. Skenirajte knjige; Esc završava posetu.").arg(m.FullName()), false);
    if (m.blocked) say(ui->Dnevnik, tr("Član je blokiran: %1").arg(m.note), true);
    refocus();
}

// Rebuilds the member's part of the form from the database. It has to run after any change to
// member_ or to his loans, because Renew, ChangeDue and slipLoan find items in out_ by their row
// in the table.
void TPult::refreshMember() {
    const bool open = member_.has_value();
    ui->Clan->setEnabled(open);
    ui->IzmeniClana->setEnabled(open);
    ui->Produzi->setEnabled(open);
    ui->Rok->setEnabled(open);
    ui->KrajPosete->setEnabled(open);
    ui->UnosNatpis->setText(open ? tr("Šifra knjige:") : tr("Karta ili ime člana:"));
    ui->Unos->setPlaceholderText(open ? tr("skenirajte knjigu koja se izdaje") : tr("skenirajte kartu ili kucajte ime"));
    ui->Zaduzenja->setRowCount(0);
    if (!open) {
        out_.clear();
        for (QLabel* l : {ui->ImeClana, ui->AdresaClana, ui->KartaClana, ui->ClanDo, ui->NapomenaClana}) l->clear();
        return;
    }
    // Picks up changes made in the form; when the member is not found, the copy already held stays
    // in use.
    if (auto fresh = circulation_.MemberById(member_->id)) member_ = fresh;
    const desk::Member& m = *member_;
    const QDate today = ui::Today();
    ui->ImeClana->setText(m.FullName());
    ui->AdresaClana->setText(m.address);
    ui->KartaClana->setText(m.card);
    // The last day still counts: a membership ending on the 10th is not ended on the 10th, but is
    // on the 11th. Without a valid end date it does not count as ended.
    const bool ended = m.membershipEnd.isValid() && m.membershipEnd < today;
    ui->ClanDo->setText(ended ? tr("%1 (istekla)").arg(desk::DateText(m.membershipEnd)) : desk::DateText(m.membershipEnd));
    ui->ClanDo->setStyleSheet(ended ? QStringLiteral("color: rgb(180,0,0)") : QString());
    ui->NapomenaClana->setText(m.blocked ? tr("BLOKIRAN: %1").arg(m.note) : m.note);
    ui->NapomenaClana->setStyleSheet(m.blocked ? QStringLiteral("color: rgb(180,0,0); font-weight: bold") : QString());
    // Row r of the table is out_[r]. The table's order must not be changed by itself, or actions
    // on a row would reach another item.
    out_ = circulation_.ItemsOut(m.id);
    ui->Zaduzenja->setRowCount(static_cast<int>(out_.size()));
    for (int r = 0; r < static_cast<int>(out_.size()); ++r) {
        const desk::OutItem& item = out_[static_cast<size_t>(r)];
        const int late = item.DaysLate(today);
        const QStringList cells{item.title.code,
                                item.title.name,
                                desk::DateText(item.loanDate),
                                desk::DateText(item.due),
                                late > 0 ? tr("%1 dana").arg(late) : QString(),
                                QString::number(item.renewals),
                                item.issuedBy.isEmpty() ? QStringLiteral("—") : item.issuedBy};
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            if (late > 0) cell->setForeground(kBad);
            ui->Zaduzenja->setItem(r, c, cell);
        }
    }
    ui->Zaduzenja->resizeColumnsToContents();
}

// The question in askDuringScan runs an event loop, so another scan can get here while one is
// being handled. It leaves its code in waiting_ and returns, and the loop already running takes it
// up. The scope guard lowers the flag even when a scan throws, else no later book would be issued.
void TPult::issueWaiting() {
    // A scan queued while a question is open waits for the answer.
    if (issuing_) return;
    issuing_ = true;
    const auto done = qScopeGuard([this] { issuing_ = false; });
    while (!waiting_.empty() && member_) {
        const QString code = waiting_.front();
        // Removed before it is handled, so a code that throws is not tried again.
        waiting_.pop_front();
        scanForIssue(code);
    }
}

// Asks while the scanner may go on sending. Codes finished while the box was open join waiting_
// and are handled after the answer.
bool TPult::askDuringScan(const QString& text) {
    std::unique_ptr<desk::ScanKeeper> keeper;
    const bool yes = ui::AskYesNo(text, QMessageBox::No, {}, [&](QMessageBox& box) {
        // What the entry holds of the next code goes on in the box.
        keeper = std::make_unique<desk::ScanKeeper>(box, ui->Unos->text());
        ui->Unos->clear();
    });
    if (keeper) {
        for (const QString& code : keeper->Codes()) waiting_.push_back(code);
        // The entry was emptied when the box opened, so what it holds now was typed later and goes
        // after the keeper's text.
        ui->Unos->setText(keeper->Typed() + ui->Unos->text());
    }
    return yes;
}

// Ignore and Refuse end here with a line in the log. Ask goes on to the issue after a yes, just as
// Issue does without a question.
void TPult::scanForIssue(const QString& code) {
    const QDate today = ui::Today();
    desk::IssueCheck check = circulation_.Check(*member_, code, visit_, rules_, today);
    switch (check.verdict) {
    case desk::IssueCheck::Ignore: return say(ui->Dnevnik, check.text, false);
    case desk::IssueCheck::Refuse: return say(ui->Dnevnik, check.text, true);
    case desk::IssueCheck::Ask:
        QApplication::beep();
        if (!askDuringScan(check.text + tr("\n\nIzdati „%1“ ipak?").arg(check.title->name))) {
            say(ui->Dnevnik, tr("Nije izdata: „%1“.").arg(check.title->name), false);
            return refocus();
        }
        break;
    case desk::IssueCheck::Issue: break;
    }
    try {
        // When the check found the book with another member, that loan is passed along, and the
        // log then tells of its return before the issue.
        const QDate due = circulation_.Issue(visit_, *member_, *check.title, check.elsewhere, rules_, today);
        if (check.elsewhere)
            say(ui->Dnevnik, tr("Vraćena od člana %1: „%2“.").arg(check.elsewhere->memberName, check.title->name), false);
        say(ui->Dnevnik, tr("Izdata: „%1“ (%2), rok %3").arg(check.title->name, check.title->code, desk::DateText(due)), false);
    } catch (const db::Error& e) {
        say(ui->Dnevnik, e.message(), true);
    }
    // Reached after a failure too, so the table shows what the database holds either way.
    refreshMember();
    refocus();
}

void TPult::EndVisit() {
    if (!member_) return refocus();
    // Name, count and loan are copied before the visit is cleared, since the log line and the slip
    // need them. A visit that issued nothing sets lastLoan_ to 0, and no slip is offered for it.
    const QString name = member_->FullName();
    const int issued = static_cast<int>(visit_.titles.size());
    lastLoan_ = visit_.loan;
    member_.reset();
    visit_ = desk::Visit();
    refreshMember();
    say(ui->Dnevnik, tr("Kraj posete: %1, izdato knjiga: %2.").arg(name).arg(issued), false);
    ui->Unos->clear();
    // The desk's setting may print the slip as each visit with a loan ends.
    if (lastLoan_ && desk::SlipSettings::Read(QDir::currentPath()).atOnce) ui::Guarded([&] { printSlip(lastLoan_); });
    refocus();
}

void TPult::ReturnEntryReturn() {
    const QString text = ui->UnosVracanja->text().trimmed();
    // Emptied at once, so that a scan coming before the queued return starts from an empty entry.
    ui->UnosVracanja->clear();
    if (text.isEmpty()) return;
    later(this, [this, text] { scanForReturn(text); });
}

void TPult::scanForReturn(const QString& code) {
    try {
        const desk::Returned r = circulation_.Return(code, ui::Today());
        const int late = r.item.DaysLate(r.returnedOn);
        QString line = tr("Vraćena: „%1“ (%2) — član %3, izdata %4")
                           .arg(r.item.title.name, r.item.title.code,
                                r.item.memberName.isEmpty() ? tr("(nepoznat)") : r.item.memberName,
                                desk::DateText(r.item.loanDate));
        if (late > 0) line += tr(", kasni %1 dana.").arg(late);
        // Stored after Return has succeeded, so undo meets just the returns that took place.
        returned_.push_back(r);
        say(ui->Vraceno, line, late > 0);
        // The member open on the other tab may be the one whose book came back; his items are then
        // read again.
        if (member_ && member_->id == r.item.member) refreshMember();
    } catch (const db::Error& e) {
        say(ui->Vraceno, e.message(), true);
    }
    refocus();
}

// Undoes the latest return first: after A and then B, the first Ctrl+Z gives back B and the next
// one A. The entry leaves the stack before the attempt, so one that fails does not block those
// before it.
void TPult::UndoReturn() {
    if (returned_.empty()) {
        say(ui->Vraceno, tr("Nema vraćanja koje bi se poništilo."), false);
        return refocus();
    }
    const desk::Returned last = returned_.back();
    returned_.pop_back();
    try {
        circulation_.Undo(last);
        say(ui->Vraceno, tr("Poništeno vraćanje: „%1“ je ponovo kod člana %2.").arg(last.item.title.name, last.item.memberName),
            false);
        if (member_ && member_->id == last.item.member) refreshMember();
    } catch (const db::Error& e) {
        say(ui->Vraceno, e.message(), true);
    }
    refocus();
}

void TPult::NewMember() {
    ui::Guarded([&] {
        desk::Member m;
        // The form opens with the end date the rules give for someone joining today.
        m.membershipEnd = rules_.MembershipEnd(ui::Today());
        if (const qint64 id = form_->Edit(m)) {
            IssueTab();
            // Opens the member as stored, not as typed, so the visit works with what the database
            // holds. An id of 0 skips all this.
            if (auto stored = circulation_.MemberById(id)) openMember(*stored);
        }
    });
    refocus();
}

void TPult::EditMember() {
    if (!member_) return refocus();
    ui::Guarded([&] {
        // refreshMember reads the member again by his id, which is how the edits reach member_.
        if (form_->Edit(*member_)) refreshMember();
    });
    refocus();
}

void TPult::Renew() {
    if (!member_) {
        say(ui->Dnevnik, tr("Produženje: prvo otvorite člana."), true);
        return refocus();
    }
    ui::Guarded([&] {
        std::vector<desk::OutItem> chosen;
        const QModelIndexList rows = ui->Zaduzenja->selectionModel()->selectedRows();
        for (const QModelIndex& row : rows) chosen.push_back(out_.at(static_cast<size_t>(row.row())));
        // With nothing selected, all of the member's items are renewed. Each gets its own line, so
        // one refusal does not hide the others' new dates.
        if (chosen.empty()) chosen = out_;
        if (chosen.empty()) return say(ui->Dnevnik, tr("Član nema knjiga za produženje."), false);
        for (const desk::Renewal& r : circulation_.Renew(*member_, chosen, rules_, ui::Today())) {
            if (r.refusal.isEmpty())
                say(ui->Dnevnik, tr("Produžena: „%1“, novi rok %2").arg(r.item.title.name, desk::DateText(r.newDue)), false);
            else
                say(ui->Dnevnik, tr("Nije produžena: „%1“ — %2.").arg(r.item.title.name, r.refusal), true);
        }
        refreshMember();
    });
    refocus();
}

void TPult::ChangeDue() {
    const int row = member_ ? ui->Zaduzenja->currentRow() : -1;
    // A table can have a current row without a selected one, so both are asked for; otherwise the
    // date of an item not highlighted could be changed.
    if (row < 0 || row >= static_cast<int>(out_.size()) || ui->Zaduzenja->selectionModel()->selectedRows().isEmpty()) {
        say(ui->Dnevnik, tr("Rok: prvo izaberite knjigu člana (strelice gore i dole)."), true);
        return refocus();
    }
    // A copy, so it stays valid if out_ is read again while the dialog is open.
    const desk::OutItem item = out_[static_cast<size_t>(row)];
    ui::Guarded([&] {
        const QDate due = rok_->Ask(item.title.name, item.due);
        if (!due.isValid()) return;
        try {
            circulation_.ChangeDue(item, due);
            say(ui->Dnevnik, tr("Rok za „%1“ promenjen na %2").arg(item.title.name, desk::DateText(due)), false);
        } catch (const db::Error& e) {
            say(ui->Dnevnik, e.message(), true);
        }
        refreshMember();
    });
    refocus();
}

void TPult::RulesClick() {
    ui::Guarded([&] {
        // rules_ is the copy that checks, issues and renewals use, so it is read again once new
        // rules are stored.
        if (pravila_->Edit()) rules_ = desk::Rules::Read(*connection_);
    });
    refocus();
}

// The signal just notes the number; the member is opened after the window has closed. A visit
// still open is ended first, so that its closing line and slip come before the next member.
void TPult::OverdueClick() {
    ui::Guarded([&] {
        desk::OverdueWindow window(*connection_, this);
        qint64 chosen = 0;
        connect(&window, &desk::OverdueWindow::OpenMember, this, [&](qint64 member) { chosen = member; });
        window.exec();
        if (!chosen) return;
        if (member_) EndVisit();
        IssueTab();
        if (auto m = circulation_.MemberById(chosen)) openMember(*m);
    });
    refocus();
}

void TPult::StatisticsClick() {
    ui::Guarded([&] {
        desk::StatisticsWindow window(*connection_, this);
        window.exec();
    });
    refocus();
}

void TPult::BackupClick() {
    ui::Guarded([&] {
        const QString copy = desk::MakeBackup(this, *connection_, [this](const QString& caption, const QString& suggested) {
            // The file dialog does not ask about replacing an existing file, so dealing with one
            // is left to MakeBackup.
            return QFileDialog::getSaveFileName(this, caption, suggested, tr("Baza (*.mdb)"), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        });
        if (!copy.isEmpty()) say(ui->Dnevnik, tr("Rezervna kopija: %1").arg(QDir::toNativeSeparators(copy)), false);
    });
    // Outside the guard, so the state shown is renewed after a failed backup as well.
    showBackupState();
    refocus();
}

// With a member open, the first selected item's loan comes first, then the visit's own: a selected
// row of loan 35 wins over the visit's loan 41. With none open, it is the loan of the visit ended
// last. A result of 0 is explained in the log, and the callers then make no slip.
qint64 TPult::slipLoan() {
    qint64 loan = 0;
    if (member_) {
        const QModelIndexList rows = ui->Zaduzenja->selectionModel()->selectedRows();
        if (!rows.isEmpty()) loan = out_.at(static_cast<size_t>(rows.first().row())).loan;
        if (!loan) loan = visit_.loan;
    } else {
        loan = lastLoan_;
    }
    if (!loan) say(ui->Dnevnik, tr("Potvrda: nema reversa (izdajte knjige ili izaberite zaduženje člana)."), true);
    return loan;
}

void TPult::SlipClick() {
    ui::Guarded([&] {
        if (const qint64 loan = slipLoan()) printSlip(loan);
    });
    refocus();
}

void TPult::SlipPdfClick() {
    ui::Guarded([&] {
        const qint64 loan = slipLoan();
        if (!loan) return;
        const QString path = desk::SaveLoanSlipPdf(*connection_, loan, [this](const QString& caption, const QString& suggested) {
            return QFileDialog::getSaveFileName(this, caption, suggested, tr("PDF (*.pdf)"));
        });
        if (!path.isEmpty())
            say(ui->Dnevnik, tr("Potvrda za revers %1 u PDF: %2").arg(loan).arg(QDir::toNativeSeparators(path)), false);
    });
    refocus();
}

// The chooser is there for a slip that goes to a PDF file. When nothing was printed and no file
// was written, the log stays silent.
void TPult::printSlip(qint64 loan) {
    const desk::SlipMade made = desk::PrintLoanSlip(*connection_, loan, [this](const QString& caption, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, caption, suggested, tr("PDF (*.pdf)"));
    });
    // Said only of a slip that was made, and where it went.
    if (made.printed)
        say(ui->Dnevnik, tr("Potvrda za revers %1.").arg(loan), false);
    else if (!made.pdf.isEmpty())
        say(ui->Dnevnik, tr("Potvrda za revers %1 u PDF: %2").arg(loan).arg(QDir::toNativeSeparators(made.pdf)), false);
}

// If the status cannot be read, the label is left empty and does not keep an outdated line.
void TPult::showBackupState() {
    bool old = false;
    QString line;
    ui::Guarded([&] { line = desk::BackupStatus(*connection_, &old); }, ui::Report::Later);
    ui->StanjeKopije->setText(line);
    ui->StanjeKopije->setStyleSheet(old ? QStringLiteral("color: rgb(180,0,0)") : QString());
}
