/*
 * Shows the statistics and exports them. Reload is the centre: showing the window or changing the
 * year or either date runs it, and it stores the figures in the members before filling the tables,
 * chart and labels from them. ExportCsv writes those stored figures without querying again, so it
 * relies on a Reload having run.
 */
#include "desk/StatisticsWindow.h"

#include "controls/Clock.h"
#include "controls/Messages.h"
#include "database/Connection.h"
#include "database/engine/Error.h"

#include "ui_StatisticsWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QSaveFile>

namespace desk {

namespace {

void fillTitles(QTableWidget* table, const std::vector<TitleFigure>& titles) {
    // The row count comes first, because setItem needs the cell to exist; shrinking it also
    // deletes rows left from a longer list. The table owns the items it is given.
    table->setRowCount(int(titles.size()));
    for (int r = 0; r < int(titles.size()); ++r) {
        const TitleFigure& t = titles[size_t(r)];
        table->setItem(r, 0, new QTableWidgetItem(t.name));
        table->setItem(r, 1, new QTableWidgetItem(t.code));
        auto* times = new QTableWidgetItem(QString::number(t.times));
        times->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(r, 2, times);
    }
}

void setUpTable(QTableWidget* table, const QStringList& headers) {
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace

StatisticsWindow::StatisticsWindow(db::Connection& connection, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::StatisticsWindow>()), connection_(connection) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Statistika"));
    const QDate today = ui::Today();
    ui_->yearSpin->setValue(today.year());
    ui_->fromEdit->setDate(QDate(today.year(), 1, 1));
    ui_->toEdit->setDate(today);
    setUpTable(ui_->monthsTable, {tr("Mesec"), tr("Reversa"), tr("Knjiga")});
    // The twelve rows and their month names are made once; Reload replaces just the two number
    // columns.
    ui_->monthsTable->setRowCount(12);
    for (int m = 0; m < 12; ++m) ui_->monthsTable->setItem(m, 0, new QTableWidgetItem(MonthName(m + 1)));
    setUpTable(ui_->mostTable, {tr("Naslov"), tr("Šifra"), tr("Puta")});
    setUpTable(ui_->leastTable, {tr("Naslov"), tr("Šifra"), tr("Puta")});
    // A public member, so a caller can put another way of choosing the path in its place. An empty
    // result means cancelled.
    chooseFile = [this](const QString& caption, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, caption, suggested, tr("CSV (*.csv)"));
    };
    // Connected after the initial values are set, so that filling the controls above does not
    // query the database before the window is shown.
    connect(ui_->yearSpin, &QSpinBox::valueChanged, this, &StatisticsWindow::Reload);
    connect(ui_->fromEdit, &QDateEdit::dateChanged, this, &StatisticsWindow::Reload);
    connect(ui_->toEdit, &QDateEdit::dateChanged, this, &StatisticsWindow::Reload);
    // ExportCsv throws when the file cannot be written; Guarded stands between that exception and
    // Qt's event loop, which must not see one.
    connect(ui_->csvButton, &QPushButton::clicked, this, [this] { ui::Guarded([&] { ExportCsv(); }); });
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the generated Ui class is complete; unique_ptr cannot delete it from the
// header's forward declaration.
StatisticsWindow::~StatisticsWindow() = default;

void StatisticsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Reload();
}

bool StatisticsWindow::Reload() {
    return ui::Guarded(
        [&] {
            if (!connection_.Connected()) connection_.Open();
            Statistics stats(connection_.Handle());
            const QDate from = ui_->fromEdit->date(), to = ui_->toEdit->date();
            // All the figures are read before a widget is touched, so a query that throws leaves
            // the earlier figures on screen.
            months_ = stats.LoansPerMonth(ui_->yearSpin->value());
            most_ = stats.MostLent(from, to, kTitles);
            least_ = stats.LeastLent(from, to, kTitles);
            active_ = stats.ActiveMembers(from, to);
            // Lateness is measured from today and does not depend on the period chosen.
            overdue_ = stats.OverdueByDays(ui::Today());
            QStringList labels;
            std::vector<std::int64_t> values;
            for (int m = 0; m < 12; ++m) {
                ui_->monthsTable->setItem(m, 1, new QTableWidgetItem(QString::number(months_.loans[size_t(m)])));
                ui_->monthsTable->setItem(m, 2, new QTableWidgetItem(QString::number(months_.items[size_t(m)])));
                // Three letters label each bar, "januar" as "jan"; the bars show items lent, not
                // loans.
                labels << MonthName(m + 1).left(3);
                values.push_back(months_.items[size_t(m)]);
            }
            ui_->chart->SetData(labels, values);
            fillTitles(ui_->mostTable, most_);
            fillTitles(ui_->leastTable, least_);
            ui_->activeLabel->setText(QString::number(active_));
            ui_->weekLabel->setText(QString::number(overdue_.upToWeek));
            ui_->monthLabel->setText(QString::number(overdue_.upToMonth));
            ui_->longerLabel->setText(QString::number(overdue_.longer));
        },
        ui::Report::Later);
}

void StatisticsWindow::ExportCsv() {
    const QString path = chooseFile(tr("Izvoz statistike u CSV"),
                                    QDir::current().filePath(QStringLiteral("statistika-%1.csv").arg(ui_->yearSpin->value())));
    if (path.isEmpty()) return;
    const QByteArray csv =
        FiguresCsv(ui_->yearSpin->value(), months_, ui_->fromEdit->date(), ui_->toEdit->date(), most_, least_, active_, overdue_);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed export
    // leaves an existing file as it was. A short write counts as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw db::Error(tr("CSV se ne može napisati u %1: %2.").arg(QDir::toNativeSeparators(path), file.errorString()));
}

}  // namespace desk
