#pragma once
// The sales page's chart controls: the chart type and date range buttons redraw the
// company's chart, a double-click colours its series, the right button pops up the chart
// menu, and "Show All Chart" opens the chart of every company of the selection.

class frmCompanies;

namespace qv {

void ConnectSalesChart(frmCompanies& w);

void optChart_Click(int index);
void optData_Click(int index);
void Chart2d1_DblClick();
void Chart2d1_MouseUp(int button, int shift, int x, int y);
void cmdAllChart_Click();

} // namespace qv
