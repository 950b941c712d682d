#pragma once
// A bar chart of a few labelled counts (the loans of each month), painted by us: a dozen
// bars need no charting library. Bars stand on a common base, scaled to the largest
// value; each carries its value above it and its label below.

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace desk {

class BarChart : public QWidget {
    Q_OBJECT

public:
    explicit BarChart(QWidget* parent = nullptr);
    void SetData(const QStringList& labels, const std::vector<std::int64_t>& values);
    const std::vector<std::int64_t>& Values() const { return values_; }
    // Where bar i stands, in the widget's coordinates (for tests and tooltips).
    QRect BarRect(int i) const;
    static constexpr QRgb kBarColor = 0xff2f6db5;

    QSize sizeHint() const override { return {480, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plotArea() const;
    QStringList labels_;
    std::vector<std::int64_t> values_;
};

}  // namespace desk
