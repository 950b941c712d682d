#pragma once
// "Statistika": the library's figures for a year and a period, as tables and a bar chart
// of the months, exported to CSV.

#include "desk/Statistics.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class StatisticsWindow;
}

namespace db {
class Connection;
}

namespace desk {

class StatisticsWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTitles = 20;  // most and least lent shown

    explicit StatisticsWindow(db::Connection& connection, QWidget* parent = nullptr);
    ~StatisticsWindow() override;
    Ui::StatisticsWindow& Form() { return *ui_; }

    // Reads every figure again for the year and period shown; false when it failed (said).
    bool Reload();
    void ExportCsv();
    std::function<QString(const QString& caption, const QString& suggested)> chooseFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::StatisticsWindow> ui_;
    db::Connection& connection_;
    MonthFigures months_;
    std::vector<TitleFigure> most_, least_;
    std::int64_t active_ = 0;
    OverdueBuckets overdue_;
};

}  // namespace desk
