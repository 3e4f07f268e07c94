/*
 * Connects the chart controls of the sales page and carries out what they ask for. A change of
 * chart type or data button redraws through LoadSalesChart, with the company condition built
 * afresh from the window's company id field. The double-click changes the existing chart in place
 * and needs no reload.
 */
#include "saleschart.h"

#include "frmcompanies.h"
#include "printing/frmchart.h"

#include "dialogs/modsales.h"
#include "platform/chart.h"
#include "platform/commondialog.h"
#include "platform/datafault.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qv {

namespace {

frmCompanies& main()
{
    return frmCompanies::instance();
}

// An id of 42 gives "SaleCompanyId = 42 AND ", so the caller must append another condition. Text
// that is no number gives "= NULL", which is valid SQL but matches no row.
QString companyCondition()
{
    bool ok = false;
    const qlonglong id = main().txtCompanyId->text().toLongLong(&ok);
    return QStringLiteral("SaleCompanyId = ") + (ok ? QString::number(id) : QStringLiteral("NULL")) + QStringLiteral(" AND ");
}

} // namespace

void ConnectSalesChart(frmCompanies& w)
{
    for (int i = 0; i < w.optChart.size(); ++i)
        QObject::connect(w.optChart[i], &QRadioButton::toggled, &w, [i](bool on) {
            // toggled is raised for the button going off as well; the test leaves one redraw for
            // each change.
            if (on)
                optChart_Click(i);
        });
    for (auto it = w.optData.begin(); it != w.optData.end(); ++it) {
        const int i = it.key();
        QObject::connect(it.value(), &QRadioButton::toggled, &w, [i](bool on) {
            if (on)
                optData_Click(i);
        });
    }
    QObject::connect(w.Chart2d1, &vb::Chart2D::DblClick, &w, &Chart2d1_DblClick);
    QObject::connect(w.Chart2d1, &vb::Chart2D::MouseUp, &w, &Chart2d1_MouseUp);
    QObject::connect(w.cmdAllChart, &QPushButton::clicked, &w, &cmdAllChart_Click);
}

void optChart_Click(int index)
{
    LoadSalesChart(index != 0 ? QStringLiteral("Line") : QStringLiteral("Bar"), *main().Chart2d1, main(), companyCondition());
}

void optData_Click(int)
{
    // The type is read back from the buttons, so a new data choice keeps the bar or line form.
    LoadSalesChart(main().optChart[0]->isChecked() ? QStringLiteral("Bar") : QStringLiteral("Line"), *main().Chart2d1, main(),
                   companyCondition());
}

void Chart2d1_DblClick()
{
    // The colour dialog starts on the colour it last held.
    static long lastColour = 0;
    try {
        vb::CommonDialog dlgColour(&main());
        dlgColour.Color = lastColour;
        dlgColour.Flags = vb::cdlCCRGBInit;
        // Makes Cancel raise error 32755, which skips the colour changes and lastColour and is
        // passed over silently below.
        dlgColour.CancelError = true;
        dlgColour.ShowColor();
        lastColour = dlgColour.Color;
        vb::Chart2D& chart = *main().Chart2d1;
        chart.lineColor = vb::fromRgbLong(dlgColour.Color);
        chart.symbolColor = Qt::black;
        chart.refresh();
    } catch (const vb::VbError& e) {
        if (e.number() == 32755 || vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                   + QStringLiteral(" in procedure Chart2d1_DblClick of Form frmCompanies"));
    }
}

void Chart2d1_MouseUp(int button, int, int x, int y)
{
    if (button == 2)
        main().barMenu->band(QStringLiteral("miChart")).popUp(main().Chart2d1->mapToGlobal(QPoint(x, y)));
}

void cmdAllChart_Click()
{
    mnuChartShowAll();
}

} // namespace qv
