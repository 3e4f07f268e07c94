#pragma once
// The 2-D chart control: one series of ordered points, each with a text label on the x
// axis, drawn as bars (chart type 2) or as a line through the points (chart type 1), with
// axis titles, x labels turned by an angle, a header and a footer of two lines each, and
// the line and symbol colours of the series. The members are set and then drawn by
// refresh(); what was set can be read back. The user cannot change the chart.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QChartView;

namespace vb {

class Chart2D : public QWidget {
    Q_OBJECT
public:
    explicit Chart2D(QWidget* parent = nullptr);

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

signals:
    void DblClick();
    void MouseUp(int button, int shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QChartView* m_view;
};

} // namespace vb
