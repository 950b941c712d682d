/*
 * Shows the overdue list in a dialog and turns it into a CSV file or into reminder letters. A
 * change in a filter field, or the window being shown, runs Reload, which builds a filter from the
 * form and the header's sort indicator and has the model read its first page. The export and the
 * letters do not depend on how far the list was scrolled: they ask for the data again when they
 * run. Opening a member emits OpenMember and then accepts the dialog, so a caller can note the
 * number and act on it once exec has returned.
 */
#include "desk/OverdueWindow.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "database/engine/Error.h"
#include "desk/Letters.h"
#include "desk/Printing.h"

#include "ui_OverdueWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <set>

namespace desk {

OverdueWindow::OverdueWindow(db::Connection& connection, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::OverdueWindow>()), connection_(connection), model_(connection) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Zakasnjenja"));
    ui_->table->setModel(&model_);
    // Reload takes its column and direction from this indicator, so the first list read has the
    // items with the most days late at the top.
    ui_->table->horizontalHeader()->setSortIndicator(int(OverdueColumn::DaysLate), Qt::DescendingOrder);
    ui_->table->horizontalHeader()->setStretchLastSection(true);
    ui_->table->verticalHeader()->hide();
    // The filter sees Enter before the table does, which lets eventFilter open the member instead
    // of leaving the key to the view.
    ui_->table->installEventFilter(this);
    chooseFile = [this](const QString& caption, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, suggested, filter);
    };
    chooseFolder = [this](const QString& caption) { return QFileDialog::getExistingDirectory(this, caption); };

    connect(ui_->daysSpin, &QSpinBox::valueChanged, this, [this] { Reload(); });
    connect(ui_->textEdit, &QLineEdit::textChanged, this, [this] { Reload(); });
    // Queued, because openCurrent closes the dialog, and that should not happen while the view is
    // still handling its mouse event.
    connect(ui_->table, &QAbstractItemView::doubleClicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { ui::Guarded([&] { openCurrent(); }); }, Qt::QueuedConnection); });
    connect(ui_->csvButton, &QPushButton::clicked, this, [this] { ui::Guarded([&] { ExportCsv(); }); });
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The letters' choices as a popup that does not hold up the click; each choice runs once
    // the menu's own event is over, since it opens a file dialog or a printer's.
    auto* menu = new QMenu(this);
    // Each action keeps its own copy of the target, since this helper is local and gone by the
    // time a choice is clicked.
    const auto choice = [this, menu](const QString& text, LettersTo to) {
        menu->addAction(text, this, [this, to] {
            QMetaObject::invokeMethod(this, [this, to] { ui::Guarded([&] { SendLetters(to); }); }, Qt::QueuedConnection);
        });
    };
    choice(tr("PDF, sve u jednoj datoteci…"), LettersTo::OnePdf);
    choice(tr("PDF, datoteka za svakog člana…"), LettersTo::PdfPerMember);
    choice(tr("Pregled pre štampe…"), LettersTo::Preview);
    choice(tr("Štampa…"), LettersTo::Printer);
    // The point is the button's lower left corner in screen coordinates: for a button 30 pixels
    // high, (0, 30) mapped from the button, so the menu opens right below it.
    connect(ui_->lettersButton, &QPushButton::clicked, this,
            [this, menu] { menu->popup(ui_->lettersButton->mapToGlobal(QPoint(0, ui_->lettersButton->height()))); });
}

OverdueWindow::~OverdueWindow() = default;

void OverdueWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Read at each showing, so that the days late are counted from the present date.
    Reload();
    ui_->textEdit->setFocus();
}

bool OverdueWindow::Reload() {
    return ui::Guarded(
        [&] {
            // Starts from the model's own filter and overwrites what the form shows, so a filter
            // field without a control here keeps its value.
            OverdueFilter f = model_.Filter();
            f.minDays = ui_->daysSpin->value();
            f.text = ui_->textEdit->text();
            const QHeaderView* header = ui_->table->horizontalHeader();
            // The header's section number is cast straight to OverdueColumn, so the enum's values
            // must follow the order of the model's columns.
            f.sort = OverdueColumn(header->sortIndicatorSection());
            f.descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
            model_.Load(f, ui::Today());
            // Whether more can be fetched decides what the count means. With 250 matching rows the
            // first page holds 100, and the label says the first 100 are shown; with 40 rows
            // nothing is left to fetch, and 40 is the total.
            ui_->countLabel->setText(model_.canFetchMore({}) ? tr("Prikazano prvih %1 (još se učitava dok listate)").arg(model_.rowCount())
                                                               : tr("Ukupno: %1").arg(model_.rowCount()));
        },
        ui::Report::Later);
}

void OverdueWindow::keyPressEvent(QKeyEvent* event) {
    // Enter in the list opens its member; elsewhere it is no default button's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the filter goes on to the list (the list's own Enter opens the member).
        ui_->table->setFocus();
        // Gives the list a current row when it has none, so that the next Enter has a member to
        // open. An empty list is left without one.
        if (!ui_->table->currentIndex().isValid() && model_.rowCount() > 0) ui_->table->setCurrentIndex(model_.index(0, 0));
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        ui_->textEdit->setFocus();
        // The old text is selected so that typing replaces it.
        ui_->textEdit->selectAll();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true ends the key's way here: neither the table nor keyPressEvent gets it, and
// keyPressEvent would just move the focus.
bool OverdueWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The member opens once the key's event is over: the desk window takes over.
            QMetaObject::invokeMethod(this, [this] { ui::Guarded([&] { openCurrent(); }); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Goes by the current row, not by the selection. A row whose member is 0 has nobody to open, so
// the dialog stays as it is. The signal goes out before accept, so a directly connected receiver
// has the number before exec returns.
void OverdueWindow::openCurrent() {
    const QModelIndex current = ui_->table->currentIndex();
    if (!current.isValid()) return;
    const std::int64_t member = model_.Row(current.row()).member;
    if (member == 0) return;
    emit OpenMember(member);
    accept();
}

// Asks for the path before reading the rows, so a cancelled export costs no reading. Failures are
// thrown, and the button's handler shows them through its guard.
void OverdueWindow::ExportCsv() {
    const QString path = chooseFile(tr("Izvoz zakašnjenja u CSV"),
                                    QDir::current().filePath(QStringLiteral("zakasnjenja-%1.csv").arg(ui::Today().toString(Qt::ISODate))),
                                    tr("CSV (*.csv)"));
    if (path.isEmpty()) return;
    const QByteArray csv = OverdueCsv(model_.AllRows());
    // QSaveFile writes to a temporary file and takes the real name at commit, so a failed export
    // leaves an earlier file of that name untouched. A short write counts as a failure and stops
    // the chain before commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw db::Error(tr("CSV se ne može napisati u %1: %2.").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The set gives each member once, in rising order, however many late items he has: selected rows
// of members 7, 3, 7 and 0 give 3 and 7.
std::vector<std::int64_t> OverdueWindow::ChosenMembers() {
    std::set<std::int64_t> chosen;
    for (const QModelIndex& i : ui_->table->selectionModel()->selectedRows()) chosen.insert(model_.Row(i.row()).member);
    if (chosen.empty())
        for (const OverdueRow& r : model_.AllRows()) chosen.insert(r.member);
    // Taken out after the test for an empty selection, not before. Otherwise a selection made up
    // of rows without a member would look like no selection, and the letters would go to everyone
    // in the list.
    chosen.erase(0);
    return {chosen.begin(), chosen.end()};
}

void OverdueWindow::print(QPagedPaintDevice& printer, const std::vector<Letter>& letters) {
    db::engine::Session& s = connection_.Handle();
    SendLettersToPrinter(s, Library::Read(s), letters, printer);
}

// The members are settled first, then the letters are made, and after that the target is asked
// for. Cancelling a file, folder or printer dialog returns at once, past the message and the new
// reading at the end.
void OverdueWindow::SendLetters(LettersTo to) {
    const std::vector<std::int64_t> members = ChosenMembers();
    if (members.empty()) throw db::Error(tr("Nema zakasnelih knjiga za opomenu."));
    db::engine::Session& s = connection_.Handle();
    OverdueFilter f = model_.Filter();
    // Made now, from the data as it is: an item returned since the list was read is in none.
    const std::vector<Letter> letters = MakeLetters(s, ui::Today(), f, members);
    switch (to) {
    case LettersTo::OnePdf: {
        const QString path = chooseFile(tr("Opomene u PDF"),
                                        QDir::current().filePath(QStringLiteral("opomene-%1.pdf").arg(ui::Today().toString(Qt::ISODate))),
                                        tr("PDF (*.pdf)"));
        if (path.isEmpty()) return;
        SendLettersToPdf(s, Library::Read(s), letters, path, false, true);
        break;
    }
    case LettersTo::PdfPerMember: {
        const QString folder = chooseFolder(tr("Fascikla za opomene"));
        if (folder.isEmpty()) return;
        SendLettersToPdf(s, Library::Read(s), letters, folder, true, false);
        break;
    }
    case LettersTo::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(LetterPage());
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        print(printer, letters);
        break;
    }
    case LettersTo::Preview: {
        // A look only: printed from the preview they are not recorded (the preview cannot tell
        // its own drawing from the printer's); "Štampa…" or a PDF sends them.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(LetterPage());
        QPrintPreviewDialog preview(&printer, this);
        const QStringList documents = LetterDocuments(Library::Read(s), letters);
        // The preview may ask for painting more than once, so the documents are built beforehand
        // and reused. The lambda holds them by reference, which works because exec returns before
        // they go out of scope.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&](QPrinter* p) { ui::Guarded([&] { PrintDocuments(*p, documents); }, ui::Report::Later); });
        preview.exec();
        return;
    }
    }
    // Reached after a PDF or a print run; the preview and the cancelled dialogs have returned
    // above.
    ui::ShowMessage(tr("Opomena: %1. Zapisano kao poslato.").arg(letters.size()));
    Reload();
}

}  // namespace desk
