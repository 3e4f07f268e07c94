/*
 * Checks how the chart labels its value axis and what name it prints under. The first test puts
 * one Chart2D through a series of data sets, and after each refresh works the tick labels out
 * again from the axis's own range and format. The second starts a print, reads the document name
 * inside the modal print dialog and then rejects it.
 */
#include "platform/chart.h"
#include "platform/printer.h"
#include "testsupport/printscript.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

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
    // Without a value axis the list stays empty, and the caller's check for two labels fails
    // cleanly.
    if (!axis)
        return labels;
    const int n = axis->tickCount();
    for (int i = 0; i < n; ++i) {
        // Ticks are evenly spaced with both ends included: a range of 0 to 10 with 5 ticks gives
        // 0, 2.5, 5, 7.5 and 10.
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
        // Too few decimals make neighbours equal: 0, 0.4 and 0.8 written without any read 0, 0, 1,
        // and the set then holds two of three.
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

namespace {

// The chart prints under its header's name, as the print dialog offers it for a print to a
// file: a company "Ångström & Søn's A/S" gives a name a file can hold.
TEST(ChartPrint, IsOfferedUnderANameAFileCanHold)
{
    vb::setPrinter(nullptr);
    vb::Chart2D chart;
    chart.headerText = QString::fromUtf8("Ångström & Søn's A/S\r\nSales for the year to 31/12/2026");
    chart.pointLabels = {"Jan", "Feb"};
    chart.points = {10, 20};
    chart.refresh();
    chart.resize(500, 400);
    QString offered;
    // Queued before PrintPicture because that call blocks; the timer fires inside the dialog's own
    // event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no print dialog";
            return;
        }
        offered = dialog->printer()->docName();
        dialog->reject();
    });
    EXPECT_FALSE(chart.PrintPicture(nullptr));
    qvtest::PrintScript::failUnscripted();
    // Each slash becomes a hyphen and the line break one space; the accents, ampersand and
    // apostrophe stay.
    EXPECT_EQ(offered, QString::fromUtf8("Ångström & Søn's A-S Sales for the year to 31-12-2026"));
}

} // namespace
