/*
 * Paints labelled counts as bars. SetData keeps the data and asks for a repaint; paintEvent and
 * BarRect both work from plotArea and the same slot width, so a change to one must be made to the
 * other or the texts leave their bars.
 */
#include "desk/BarChart.h"

#include <QPainter>

#include <algorithm>

namespace desk {

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 140);
    // Qt no longer clears the background, so paintEvent must fill the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BarChart::SetData(const QStringList& labels, const std::vector<std::int64_t>& values) {
    labels_ = labels;
    values_ = values;
    update();
}

QRect BarChart::plotArea() const {
    const int text = fontMetrics().height();
    return rect().adjusted(8, text + 6, -8, -(text + 6));
}

// Empty for an index out of range. In an area 200 wide and 100 high, values 2 and 4 give slots of
// 100 and gaps of 20, so bar 0 is 80 wide and 50 high.
QRect BarChart::BarRect(int i) const {
    if (i < 0 || i >= int(values_.size())) return {};
    const QRect area = plotArea();
    // At least 1, so that all-zero counts do not divide by zero.
    const std::int64_t top = std::max<std::int64_t>(1, *std::max_element(values_.begin(), values_.end()));
    const int slot = area.width() / int(values_.size());
    const int height = static_cast<int>(static_cast<double>(values_[size_t(i)]) / double(top) * area.height() + 0.5);
    const int gap = std::max(2, slot / 5);
    return QRect(area.left() + i * slot + gap / 2, area.bottom() + 1 - height, slot - gap, height);
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QRect area = plotArea();
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(area.left(), area.bottom() + 1, area.right(), area.bottom() + 1);
    if (values_.empty()) return;
    const int text = fontMetrics().height();
    const int slot = area.width() / int(values_.size());
    for (int i = 0; i < int(values_.size()); ++i) {
        const QRect bar = BarRect(i);
        if (bar.height() > 0) p.fillRect(bar, QColor::fromRgb(kBarColor));
        p.setPen(palette().color(QPalette::Text));
        const QRect column(area.left() + i * slot, 0, slot, height());
        p.drawText(QRect(column.left(), bar.top() - text - 2, slot, text), Qt::AlignHCenter | Qt::AlignBottom,
                   QString::number(values_[size_t(i)]));
        p.drawText(QRect(column.left(), area.bottom() + 4, slot, text), Qt::AlignHCenter | Qt::AlignTop,
                   fontMetrics().elidedText(labels_.value(i), Qt::ElideRight, slot));
    }
}

}  // namespace desk
