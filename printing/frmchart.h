#pragma once
// The sales chart window `frmChart`: the sales of every company the main window lists, per
// month over the past year or per day over the past month, drawn by LoadSalesChart as bars,
// with the period options and Copy to Clipboard, Print Chart and Close. It opens on the main
// window chart's period and draws at once.

#include <QDialog>
#include <QMap>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vb {
class Chart2D;
}

namespace qv {

// Where Form_Resize puts the window's parts, in twips, for the window's outer width and
// height (W, H) and inner width and height (SW, SH).
struct ChartWindowLayout {
    int chartWidth, chartHeight;
    int innerLeft, innerTop;      // the chart's drawing area within the chart
    int frameTop;
    int buttonTop;
    int cancelLeft, printLeft, copyLeft;
};
ChartWindowLayout ChartLayout(int W, int H, int SW, int SH);

class frmChart : public QDialog {
    Q_OBJECT

public:
    explicit frmChart(QWidget* parent = nullptr);

    vb::Chart2D* Chart2d1 = nullptr;
    QLabel* lblNoData = nullptr;
    QGroupBox* fraPeriod = nullptr;
    QMap<int, QRadioButton*> optData;   // 1 past year, 2 past month
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void optData_Click(int index);
};

// The chart commands of the main window: the sales page's chart copied or printed, and the
// chart window of every listed company.
void mnuChartPrint();
void mnuPrintChartCurrent();
void mnuChartShowAll();
void mnuPrintChartAll();

} // namespace qv
