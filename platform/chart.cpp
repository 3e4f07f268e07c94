#include "chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vb {

Chart2D::Chart2D(QWidget* parent) : QWidget(parent)
{
    m_view = new QChartView(new QChart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setInteractive(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
}

void Chart2D::refresh()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    QFont header = font();
    header.setPointSize(headerSize);
    header.setBold(headerBold);
    chart->setTitleFont(header);
    // The header above the plot and the footer below it, each of two lines.
    QString title = headerText;
    title.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    QString footer = footerText;
    footer.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    chart->setTitle(title);

    auto* xAxis = new QBarCategoryAxis;
    xAxis->append(pointLabels);
    xAxis->setTitleText(xTitle);
    xAxis->setLabelsAngle(-xLabelAngle);
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(yTitle);
    yAxis->setLabelFormat(QStringLiteral("%.0f"));
    double top = 0;
    for (double y : points)
        top = qMax(top, y);
    yAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    if (chartType == 2) {
        auto* set = new QBarSet(QString());
        set->setColor(lineColor);
        set->setBorderColor(symbolColor);
        for (double y : points)
            set->append(y);
        auto* bars = new QBarSeries;
        bars->append(set);
        chart->addSeries(bars);
        bars->attachAxis(xAxis);
        bars->attachAxis(yAxis);
    } else {
        // A line through the points, marked at each point; x runs 0 .. n-1 over the categories.
        auto* line = new QLineSeries;
        auto* marks = new QScatterSeries;
        line->setColor(lineColor);
        marks->setColor(symbolColor);
        marks->setMarkerSize(7);
        for (int k = 0; k < points.size(); ++k) {
            line->append(k, points[k]);
            marks->append(k, points[k]);
        }
        chart->addSeries(line);
        chart->addSeries(marks);
        auto* xValues = new QValueAxis;
        xValues->setRange(-0.5, points.size() - 0.5);
        xValues->setVisible(false);
        chart->addAxis(xValues, Qt::AlignTop);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(marks)}) {
            s->attachAxis(xValues);
            s->attachAxis(yAxis);
        }
    }
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
    setToolTip(QString());
    m_view->setToolTip(footerText);
    // The footer as the chart's own text under the plot.
    chart->setMargins(QMargins(4, 4, 4, 36));
    auto* footerItem = new QGraphicsTextItem(chart);
    QFont ff = font();
    ff.setPointSize(footerSize);
    ff.setBold(footerBold);
    footerItem->setFont(ff);
    footerItem->setHtml(QStringLiteral("<div align=center>") + footer + QStringLiteral("</div>"));
    const auto place = [chart, footerItem] {
        footerItem->setTextWidth(chart->size().width());
        footerItem->setPos(0, chart->size().height() - footerItem->boundingRect().height());
    };
    connect(chart, &QChart::geometryChanged, footerItem, place);
    place();
}

QImage Chart2D::image()
{
    return m_view->grab().toImage();
}

bool Chart2D::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit DblClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 4 : 0;
        int shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (e->modifiers() & Qt::AltModifier)
            shift |= 4;
        emit MouseUp(button, shift, int(e->position().x()), int(e->position().y()));
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vb
