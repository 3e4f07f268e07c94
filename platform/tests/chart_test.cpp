#include "platform/chart.h"

#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

// The value axis's labels as the chart writes them: its ticks from bottom to top, each
// through the axis's label format.
QStringList valueLabels(vb::Chart2D& chart)
{
    auto* view = chart.findChild<QChartView*>();
    const QList<QAbstractAxis*> axes = view->chart()->axes(Qt::Vertical);
    auto* axis = qobject_cast<QValueAxis*>(axes.value(0));
    QStringList labels;
    if (!axis)
        return labels;
    const int n = axis->tickCount();
    for (int i = 0; i < n; ++i) {
        const double v = axis->min() + i * (axis->max() - axis->min()) / (n - 1);
        labels << QString::asprintf(axis->labelFormat().toLatin1().constData(), v);
    }
    return labels;
}

TEST(ChartValueAxis, TickLabelsAreDistinctAndCoverTheValuesAtEveryRange)
{
    const QList<QList<double>> cases{
        {},           {0},          {0, 0, 0},    {1},   {3},         {7, 2},          {0.5},
        {0.03, 0.01}, {1250.75, 980}, {150000, 0}, {2e7}, {-20, 40}, {99999.99, 100000},
    };
    vb::Chart2D chart;
    chart.resize(600, 400);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    for (const QList<double>& points : cases) {
        SCOPED_TRACE(QDebug::toString(points).toStdString());
        chart.points = points;
        chart.pointLabels.clear();
        for (qsizetype k = 0; k < points.size(); ++k)
            chart.pointLabels << QString::number(k + 1);
        chart.refresh();
        const QStringList labels = valueLabels(chart);
        ASSERT_GE(labels.size(), 2);
        EXPECT_LE(labels.size(), 11);   // readable: not crowded
        const std::set<QString> distinct(labels.begin(), labels.end());
        EXPECT_EQ(distinct.size(), size_t(labels.size())) << labels.join(", ").toStdString();
        for (double y : points) {
            EXPECT_LE(labels.first().toDouble(), y);
            EXPECT_GE(labels.last().toDouble(), y);
        }
        EXPECT_LE(labels.first().toDouble(), 0);
        for (const QString& l : labels)
            EXPECT_LE(l.size(), 10) << l.toStdString();
    }
}

} // namespace
