#pragma once
// The sales page's data: the current company's sales list with its comments, and the sales
// chart of a period (per month over the past year, per day over the past month) for the
// company on the main window or for every company of its selection (the chart window).

#include "platform/adodb/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace vb {
class Chart2D;
}

namespace qv {

void ShowSalesData();
void ShowSaleExtraRows();

// strType "Bar" draws bars, any other text a line. frm holds the period choice optData(1)
// (past year) and the label lblNoData; a window named "frmChart" charts the main window's
// selection. strFilter is empty or an SQL condition ending with " AND ".
void LoadSalesChart(const QString& strType, vb::Chart2D& chart, QWidget& frm, const QString& strFilter);

// The first day of a month that lies strictly after the same day one year earlier.
QDate ChartYearStartDate(const QDate& date);

// The period of the chart on a given day: its buckets and how they are labelled.
struct SalesPeriod {
    bool pastYear = true;
    QDate first;            // past year: included; past month: excluded
    QDate last;             // today, included
    int span = 12;
    int startIndex = 1;
    QString caption;        // the second line of the header
    QString periodWord;     // "past year" / "past month"
    QString unitWord;       // "month" / "day"
    QString xTitle;
    int bucketOf(const QDate& saleDate) const;
    QString label(int index) const;
};
SalesPeriod ChartPeriod(const QDate& today, bool pastYear);

} // namespace qv
