/*
 * Shows the sales chart in a modal window whose parts are placed in proportion to the window's
 * size, and runs the chart commands. Building the window ends by choosing a period, and that
 * choice draws the chart, so the widgets and their connections have to exist first. ChartLayout
 * works purely in twips; Form_Resize converts pixels to twips for it and its results back again.
 * The commands either print the main window's own chart or open this window over it.
 */
#include "frmchart.h"

#include "printcommands.h"

#include "customise/colourscheme.h"
#include "dialogs/modsales.h"
#include "mainwindow/elastic.h"
#include "mainwindow/frmcompanies.h"
#include "platform/chart.h"
#include "platform/modal.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <cmath>

namespace qv {

namespace {

constexpr int DesignWidth = 8310;
constexpr int DesignHeight = 7815;

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// Sets the Button role as well as Window, since push buttons paint with the former; a child widget
// fills itself with its Window colour only with autoFillBackground on.
void setBackColour(QWidget* w, VbColour colour)
{
    QPalette p = w->palette();
    const QColor c = DrawnColour(colour);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

ChartWindowLayout ChartLayout(int W, int H, int SW, int SH)
{
    ChartWindowLayout l{};
    l.chartWidth = SW;
    l.innerLeft = roundEven(540.0 * W / DesignWidth);
    l.innerTop = roundEven(425.0 * H / DesignHeight);
    l.chartHeight = int(7050.0 * SH / DesignHeight);
    l.frameTop = int(7200.0 * SH / DesignHeight);
    l.buttonTop = l.frameTop;
    l.cancelLeft = int(6885.0 * W / DesignWidth);
    l.printLeft = int(5512.0 * W / DesignWidth);
    l.copyLeft = int(4140.0 * W / DesignWidth);
    return l;
}

frmChart::frmChart(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("Sales"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Pixels(DesignWidth), Pixels(DesignHeight));

    lblNoData = new QLabel(QStringLiteral("There are no sales reported for this period"), this);
    lblNoData->setObjectName(QStringLiteral("lblNoData"));
    lblNoData->setGeometry(TwipsRect(1530, 4410, 4875, 870));
    lblNoData->setAlignment(Qt::AlignCenter);
    lblNoData->setWordWrap(true);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lblNoData->setFont(bold);
    // Made after lblNoData and so stacked above it; it starts hidden, which leaves the message in
    // view until the chart is shown.
    Chart2d1 = new vb::Chart2D(this);
    Chart2d1->setObjectName(QStringLiteral("Chart2d1"));
    Chart2d1->setGeometry(TwipsRect(0, -45, 8310, 7050));
    Chart2d1->hide();
    fraPeriod = new QGroupBox(QStringLiteral("Choose the reporting period "), this);
    fraPeriod->setObjectName(QStringLiteral("fraPeriod"));
    fraPeriod->setGeometry(TwipsRect(135, 7200, 3210, 510));
    const char* captions[] = {"Past Year", "Past Month"};
    const int lefts[] = {225, 1800};
    const int widths[] = {1095, 1230};
    for (int i = 1; i <= 2; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(captions[i - 1]), fraPeriod);
        o->setObjectName(QStringLiteral("optData(%1)").arg(i));
        o->setGeometry(TwipsRect(lefts[i - 1], 225, widths[i - 1], 195));
        o->resize(qMax(o->width(), o->sizeHint().width()), qMax(o->height(), o->sizeHint().height()));
        optData[i] = o;
        // Choosing one option also toggles the other off; testing the new state keeps that to one
        // redraw.
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optData_Click(i);
        });
    }
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(TwipsRect(left, 7245, 1275, 555));
        b->setAutoDefault(false);
        return b;
    };
    cmdCopy = button("cmdCopy", "Copy to Clipboard", 4140);
    cmdPrint = button("cmdPrint", "Print Chart", 5512);
    cmdCancel = button("cmdCancel", "Close", 6885);
    cmdCancel->setDefault(true);   // Enter; Esc closes the dialog as well
    // The desktop's font may need more room than the design's: the window, the frame and
    // the buttons grow by one factor, the least that shows every caption whole; Form_Resize
    // then places them by the window's size.
    double f = 1.0;
    for (QWidget* w : {static_cast<QWidget*>(cmdCopy), static_cast<QWidget*>(cmdPrint),
                       static_cast<QWidget*>(cmdCancel), static_cast<QWidget*>(optData[1]),
                       static_cast<QWidget*>(optData[2])})
        f = qMax(f, double(w->sizeHint().width()) / w->width());
    // A button 100 wide whose caption needs 120 gives 1.2; beyond 1.5 the window grows no further.
    f = qMin(f, 1.5);
    if (f > 1.0) {
        for (QPushButton* b : {cmdCopy, cmdPrint, cmdCancel})
            b->resize(int(b->width() * f), int(b->height() * f));
        for (QRadioButton* o : {optData[1], optData[2]})
            o->setGeometry(int(o->x() * f), o->y(), int(o->width() * f), o->height());
        fraPeriod->resize(int(fraPeriod->width() * f), fraPeriod->height());
        setFixedSize(int(width() * f), int(height() * f));
    }
    // Room for a month's days side by side, their labels turned, as the main window's chart
    // has; the chart spans the window's width.
    if (const int need = Chart2d1->widthForPoints(31); need > width())
        setFixedSize(need, height());
    // The options stand under the frame's caption.
    const int top = qMax(optData[1]->y(), fraPeriod->fontMetrics().height() + 2);
    for (QRadioButton* o : {optData[1], optData[2]})
        o->move(o->x(), top);
    // Moving the options down may take them past the frame's lower edge, so the frame grows to
    // their bottom plus 4 pixels.
    fraPeriod->resize(fraPeriod->width(), qMax(fraPeriod->height(), top + optData[1]->height() + 4));
    connect(cmdCopy, &QPushButton::clicked, this, [this] { Chart2d1->CopyPicture(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { Chart2d1->PrintPicture(this); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    Form_Load();
    // A window not yet shown gets its resize event only on showing, so the parts are placed here
    // once by hand.
    Form_Resize();
}

void frmChart::Form_Load()
{
    for (QWidget* w : {static_cast<QWidget*>(fraPeriod), static_cast<QWidget*>(optData[1]), static_cast<QWidget*>(optData[2])})
        setBackColour(w, glngColourBack);
    for (QPushButton* b : {cmdCancel, cmdCopy, cmdPrint})
        setBackColour(b, glngColourButton);
    setBackColour(this, glngColourBack);
    const frmCompanies& w = frmCompanies::instance();
    // A missing or unchecked year button on the main window means the month. Checking an option
    // fires toggled, which draws the chart, so this comes last.
    const bool pastYear = w.optData.value(1) && w.optData.value(1)->isChecked();
    optData[pastYear ? 1 : 2]->setChecked(true);
}

void frmChart::optData_Click(int)
{
    // The index isn't passed on: LoadSalesChart gets the dialog itself, along with the Tag of the
    // main window's chart.
    LoadSalesChart(QStringLiteral("Bar"), *Chart2d1, *this, frmCompanies::instance().Chart2d1->Tag);
}

void frmChart::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmChart::Form_Resize()
{
    // Before a window frame exists frameGeometry() equals the inner size, so the outer and inner
    // proportions then agree.
    const QRect outer = frameGeometry();
    const ChartWindowLayout l = ChartLayout(Twips(outer.width()), Twips(outer.height()), Twips(width()), Twips(height()));
    Chart2d1->resize(Pixels(l.chartWidth), Pixels(l.chartHeight));
    Chart2d1->setInnerPosition(Pixels(l.innerLeft), Pixels(l.innerTop));
    fraPeriod->move(fraPeriod->x(), Pixels(l.frameTop));
    cmdCancel->move(Pixels(l.cancelLeft), Pixels(l.buttonTop));
    cmdPrint->move(Pixels(l.printLeft), Pixels(l.buttonTop));
    cmdCopy->move(Pixels(l.copyLeft), Pixels(l.buttonTop));
}

// ---- The chart commands ------------------------------------------------------------------

namespace {
void showChartWindow()
{
    // The window is a local, so it lives just as long as the modal showing.
    frmChart chart(&frmCompanies::instance());
    vb::ShowModal(chart);
}
} // namespace

void mnuChartPrint()
{
    frmCompanies::instance().Chart2d1->PrintPicture(&frmCompanies::instance());
}

// Goes through SaveRecordUnlessDiary before printing; mnuChartPrint alone prints without that
// step.
void mnuPrintChartCurrent()
{
    SaveRecordUnlessDiary();
    mnuChartPrint();
}

void mnuChartShowAll()
{
    showChartWindow();
}

// Opens the same chart window as mnuChartShowAll, but after the save step.
void mnuPrintChartAll()
{
    SaveRecordUnlessDiary();
    showChartWindow();
}

} // namespace qv
