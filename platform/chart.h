#pragma once
// The 2-D chart control: one series of ordered points, each with a text label on the x
// axis, drawn as bars (chart type 2) or as a line through the points (chart type 1), with
// axis titles, x labels turned by an angle, a header and a footer of two lines each, and
// the line and symbol colours of the series. The members are set and then drawn by
// refresh(); what was set can be read back. The user cannot change the chart.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QGraphicsTextItem;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vb {

// The value axis of a series: from 0 (or the lowest value, when below) to a step past the
// highest, in about five steps of 1, 2 or 5 times a power of ten (whole steps when every
// value is whole), the labels with the decimals the step needs, so no two read alike.
struct ValueScale {
    double low = 0;
    double high = 1;
    int ticks = 2;
    int decimals = 0;
};
ValueScale valueScale(const QList<double>& points);

class Chart2D : public QWidget {
    Q_OBJECT
public:
    explicit Chart2D(QWidget* parent = nullptr);

    // Room for every point's label side by side (the labels turned), the value axis and
    // the header and footer: as the chart would have it, and at the least, with the labels
    // made smaller. A chart narrower than it would have it makes its labels as much smaller
    // as it must, down to LeastLabelShare of their size; one narrower than its least, on a
    // screen of more device pixels to a point, down to the same size in those pixels.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width that gives `points` turned labels room side by side at their own size.
    int widthForPoints(int points) const;
    static constexpr double LeastLabelShare = 0.6;

    QString Tag;   // free text kept for the program

    int chartType = 2;          // 2 bars, 1 line
    bool allowUserChanges = false;
    QString xTitle;
    QString yTitle;
    int xLabelAngle = 0;
    QStringList pointLabels;
    QList<double> points;       // y of point k at index k - 1
    QString headerText;
    int headerSize = 9;
    bool headerBold = true;
    QString footerText;
    int footerSize = 9;
    bool footerBold = true;
    QColor lineColor = Qt::blue;
    QColor symbolColor = Qt::black;

    // Draws the chart from its members.
    void refresh();
    // The chart as it is drawn, for the clipboard.
    QImage image();
    // Copies a picture of the chart to the clipboard.
    void CopyPicture();
    // Prints a picture of the chart, as wide as the page between its margins, through the
    // printer service; false when the print was cancelled or refused.
    bool PrintPicture(QWidget* owner);
    // The place of the drawing area (axes and bars) within the chart, in pixels from its
    // top left corner; the header stands above it.
    void setInnerPosition(int left, int top);

signals:
    void DblClick();
    void MouseUp(int button, int shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The footer placed under the plot, the plot's bottom margin as high as the footer.
    void placeFooter();
    // One chart, its axes and both kinds of series, made once; a refresh changes their
    // values and shows the series of the chart type.
    QChartView* m_view;
    QChart* m_chart;
    QBarCategoryAxis* m_xAxis;
    QValueAxis* m_yAxis;
    QValueAxis* m_xValues;   // the line's hidden x axis, 0 .. n-1 over the categories
    QBarSeries* m_bars;
    QBarSet* m_set;
    QLineSeries* m_line;
    QScatterSeries* m_marks;
    QGraphicsTextItem* m_footer;
    void applyInnerPosition();
    QPoint m_inner{-1, -1};
    // The labels of the x axis at their own size, and the labels' width for some points.
    QFont m_labelFont;
    // The width a label takes across the axis, turned, in a font: the least slot it needs.
    qreal labelRoom(const QFont& labels) const;
    // The chart's width beside its plot.
    int besidePlot() const;
    int widthFor(int points, const QFont& labels) const;
    QFont labelFont(int tenths) const;
    QFont leastLabelFont() const;
    // The smallest labels drawn, in tenths of their size, where the chart has less room
    // than it asks for.
    int leastTenths() const;
    void fitLabels();
    // Label rooms measured, by font, for the labels and angle they were measured for.
    mutable QHash<QString, qreal> m_rooms;
    mutable QStringList m_roomsLabels;
    mutable int m_roomsAngle = 0;
};

} // namespace vb
