#include "chart.h"

#include "pagedocument.h"
#include "printer.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QClipboard>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTextDocument>
#include <QTransform>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vb {

Chart2D::Chart2D(QWidget* parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 36));
    m_xAxis = new QBarCategoryAxis;
    m_xAxis->setTruncateLabels(false);   // whole month names, turned, however narrow the bars
    m_yAxis = new QValueAxis;
    m_yAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_xValues = new QValueAxis;
    m_xValues->setVisible(false);
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);
    m_chart->addAxis(m_xValues, Qt::AlignTop);
    m_set = new QBarSet(QString());
    m_bars = new QBarSeries;
    m_bars->append(m_set);
    m_line = new QLineSeries;
    m_marks = new QScatterSeries;
    m_marks->setMarkerSize(7);
    m_chart->addSeries(m_bars);
    m_bars->attachAxis(m_xAxis);
    m_bars->attachAxis(m_yAxis);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(m_line), static_cast<QAbstractSeries*>(m_marks)}) {
        m_chart->addSeries(s);
        s->attachAxis(m_xValues);
        s->attachAxis(m_yAxis);
    }
    // The footer as the chart's own text under the plot.
    m_footer = new QGraphicsTextItem(m_chart);
    connect(m_chart, &QChart::geometryChanged, this, &Chart2D::placeFooter);
    // The labels follow the plot's width, however the chart comes to be laid out.
    connect(m_chart, &QChart::plotAreaChanged, this, &Chart2D::fitLabels);

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setInteractive(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    m_labelFont = m_xAxis->labelsFont();
}

ValueScale valueScale(const QList<double>& points)
{
    double low = 0, high = 0;
    bool whole = true;
    for (double y : points) {
        low = std::min(low, y);
        high = std::max(high, y);
        whole = whole && y == std::floor(y);
    }
    // About five steps of 1, 2 or 5 times a power of ten; whole values keep whole steps.
    const double span = high > low ? high - low : 1;
    const double raw = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    double step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * magnitude;
    if (whole)
        step = std::max(step, 1.0);
    ValueScale scale;
    // A little room above the highest bar, the axis ending on a step.
    scale.low = std::floor(low / step) * step;
    scale.high = std::max(scale.low + step, std::ceil((high + span * 0.05) / step) * step);
    scale.ticks = int(std::lround((scale.high - scale.low) / step)) + 1;
    scale.decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return scale;
}

void Chart2D::refresh()
{
    QFont header = font();
    header.setPointSize(headerSize);
    header.setBold(headerBold);
    m_chart->setTitleFont(header);
    // The header above the plot and the footer below it, each of two lines.
    QString title = headerText.toHtmlEscaped();   // a company "Smith & Son <UK>" as typed
    title.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    m_chart->setTitle(title);

    if (m_xAxis->categories() != pointLabels)
        m_xAxis->setCategories(pointLabels);
    m_xAxis->setTitleText(xTitle);
    m_xAxis->setLabelsAngle(-xLabelAngle);
    m_yAxis->setTitleText(yTitle);
    const ValueScale scale = valueScale(points);
    m_yAxis->setRange(scale.low, scale.high);
    m_yAxis->setTickCount(scale.ticks);
    m_yAxis->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) + QLatin1Char('f'));

    const bool bars = chartType == 2;
    m_set->setColor(lineColor);
    m_set->setBorderColor(symbolColor);
    m_set->remove(0, m_set->count());
    if (bars)
        m_set->append(QList<qreal>(points.begin(), points.end()));
    m_line->setColor(lineColor);
    m_marks->setColor(symbolColor);
    QList<QPointF> xy;
    if (!bars) {
        xy.reserve(points.size());
        for (int k = 0; k < points.size(); ++k)
            xy << QPointF(k, points[k]);
    }
    m_line->replace(xy);
    m_marks->replace(xy);
    m_xValues->setRange(-0.5, points.size() - 0.5);
    m_bars->setVisible(bars);
    m_line->setVisible(!bars);
    m_marks->setVisible(!bars);

    setToolTip(QString());
    m_view->setToolTip(footerText);
    QFont ff = font();
    ff.setPointSize(footerSize);
    ff.setBold(footerBold);
    QString footer = footerText.toHtmlEscaped();
    footer.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    m_footer->setFont(ff);
    m_footer->setHtml(QStringLiteral("<div align=center>") + footer + QStringLiteral("</div>"));
    placeFooter();
    // Laid out now, so the labels are fitted to the plot of these values. A chart in a window
    // not yet on screen is laid out as it is shown, and its labels fitted to the plot it then
    // has.
    if (window()->isVisible() && m_chart->layout())
        m_chart->layout()->activate();
    fitLabels();
    updateGeometry();
}

void Chart2D::placeFooter()
{
    m_footer->setTextWidth(m_chart->size().width());
    const int high = int(std::ceil(m_footer->boundingRect().height()));
    // The plot ends above the footer, however many lines the footer wraps to.
    const QMargins margins(4, 4, 4, std::max(36, high + 4));
    if (m_chart->margins() != margins)
        m_chart->setMargins(margins);
    m_footer->setPos(0, m_chart->size().height() - high);
}

qreal Chart2D::labelRoom(const QFont& labels) const
{
    // Measured once for each font while the labels stay the same: the layout asks for the
    // chart's size often.
    if (m_roomsLabels != pointLabels || m_roomsAngle != xLabelAngle) {
        m_rooms.clear();
        m_roomsLabels = pointLabels;
        m_roomsAngle = xLabelAngle;
    }
    const QString fontKey = labels.key();
    if (const auto known = m_rooms.constFind(fontKey); known != m_rooms.constEnd())
        return *known;
    // The chart lays out each label as a text document with a margin of half a pixel; a
    // label at either end of the axis that is wider across it than its bar's slot is left
    // out, and labels wider than their slots run into each other.
    QTextDocument doc;
    doc.setDocumentMargin(0.5);
    doc.setDefaultFont(labels);
    QTransform turn;
    turn.rotate(-xLabelAngle);
    qreal room = 0;
    const QStringList texts = pointLabels.isEmpty() ? QStringList{QStringLiteral("00")} : pointLabels;
    for (const QString& text : texts) {
        doc.setHtml(text);
        room = std::max(room, turn.mapRect(QRectF(QPointF(), doc.size())).width());
    }
    m_rooms.insert(fontKey, room);
    return room;
}

int Chart2D::besidePlot() const
{
    // What the chart draws beside its plot (the value axis, margins) and the view's frame,
    // as last laid out; before that, an estimate from the value axis's labels.
    const int frame = m_view->frameWidth() * 2;
    const QRectF plot = m_chart->plotArea();
    if (plot.width() > 0 && m_chart->size().width() > plot.width())
        return int(std::ceil(m_chart->size().width() - plot.width())) + frame;
    return QFontMetrics(m_yAxis->labelsFont()).horizontalAdvance(QStringLiteral("0000000")) + 48 + frame;
}

int Chart2D::widthFor(int points, const QFont& labels) const
{
    // Each point's slot as wide as its label needs, beside the value axis.
    return int(std::ceil(points * labelRoom(labels))) + points + besidePlot();
}

int Chart2D::widthForPoints(int points) const
{
    return widthFor(points, m_labelFont);
}

QFont Chart2D::leastLabelFont() const
{
    return labelFont(int(LeastLabelShare * 10));
}

int Chart2D::leastTenths() const
{
    // The chart asks for room for its labels at LeastLabelShare of their size. Given less,
    // on a screen set to larger text (more device pixels to a pixel of the layout), it may
    // make them smaller still, down to what that least size is in device pixels on a screen
    // of one to one.
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    return std::max(1, int(std::ceil(LeastLabelShare * 10 / ratio - 1e-9)));
}

QFont Chart2D::labelFont(int tenths) const
{
    QFont labels = m_labelFont;
    if (m_labelFont.pointSizeF() > 0)
        labels.setPointSizeF(m_labelFont.pointSizeF() * tenths / 10);
    else
        labels.setPixelSize(std::max(1, m_labelFont.pixelSize() * tenths / 10));
    return labels;
}

QSize Chart2D::sizeHint() const
{
    const int width = widthFor(int(pointLabels.size()), m_labelFont);
    return QWidget::sizeHint().expandedTo(QSize(std::min(width, 1000), 0));
}

QSize Chart2D::minimumSizeHint() const
{
    const int width = widthFor(int(pointLabels.size()), leastLabelFont());
    return QWidget::minimumSizeHint().expandedTo(QSize(std::min(width, 1000), 0));
}

void Chart2D::fitLabels()
{
    // The largest size, in steps of a tenth, at which every label has room in its slot of
    // the plot as it is laid out now.
    const int n = int(pointLabels.size());
    const qreal plot = m_chart->plotArea().width() > 0 ? m_chart->plotArea().width()
                                                        : m_view->width() - besidePlot();
    QFont labels = m_labelFont;
    for (int tenths = 10; n > 0 && tenths >= leastTenths(); --tenths) {
        labels = labelFont(tenths);
        if (labelRoom(labels) + 1 <= plot / n)
            break;
    }
    if (m_xAxis->labelsFont() != labels)
        m_xAxis->setLabelsFont(labels);
}

void Chart2D::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitLabels();
}

void Chart2D::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_chart->layout())
        m_chart->layout()->activate();
    fitLabels();
}

QImage Chart2D::image()
{
    // A chart not yet laid out is drawn at its least size.
    if (size().isEmpty())
        resize(minimumSizeHint().expandedTo(QSize(400, 300)));
    if (m_chart->layout())
        m_chart->layout()->activate();
    fitLabels();
    return m_view->grab().toImage();
}

void Chart2D::CopyPicture()
{
    QApplication::clipboard()->setImage(image());
}

bool Chart2D::PrintPicture(QWidget* owner)
{
    const QImage picture = image();
    // The print is named after the chart's header, its lines one after another.
    const QString title = headerText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)
                              .join(QLatin1Char(' '));
    return PrintComposed(
        [&](PageDocument& doc) {
            doc.setTitle(title);
            doc.AddPicture(picture);
        },
        owner);
}

void Chart2D::setInnerPosition(int left, int top)
{
    m_inner = QPoint(left, top);
    applyInnerPosition();
}

void Chart2D::applyInnerPosition()
{
    if (m_inner.x() < 0)
        return;
    // The margins of the chart around its header and drawing area.
    m_chart->setMargins(QMargins(m_inner.x(), m_inner.y(), 4, 36));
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
        // The position on the chart itself, whichever of its parts was under the mouse.
        const QPoint at = static_cast<QWidget*>(watched)->mapTo(this, e->position().toPoint());
        emit MouseUp(button, shift, at.x(), at.y());
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vb
