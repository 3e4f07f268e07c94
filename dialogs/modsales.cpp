/*
 * Fills the sales list of the company on the main window and charts its sales over the past year
 * or past month. ShowSalesData reads the list, leaves the sales-person condition in the chart's
 * Tag and hands LoadSalesChart the company condition joined to that Tag. LoadSalesChart takes
 * dates, bucket numbers and captions from ChartPeriod, lets the database total each date, adds the
 * totals into buckets numbered by month or day and draws them oldest first. The conditions travel
 * as SQL text ending in " AND ", and LoadSalesChart reads that text again to choose the header and
 * name the person.
 */
#include "modsales.h"

#include "moneytext.h"

#include "customise/colours.h"
#include "customise/colourscheme.h"
#include "mainwindow/frmcompanies.h"
#include "mainwindow/searchmode.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/chart.h"
#include "platform/clock.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "records/contacts.h"
#include "records/textutil.h"
#include "startup/inifiles.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"
#include "startup/settingkeys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString longDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::LongFormat);
}

QString dayMonthYear(const QDate& d)
{
    return QLocale().toString(d, QStringLiteral("d MMMM yyyy"));
}

QString monthName(int month)
{
    return QLocale().standaloneMonthName(month, QLocale::LongFormat);
}

QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

frmCompanies& main()
{
    return frmCompanies::instance();
}

// The sales person of a sales search, as an SQL literal of the back end.
QString personCondition()
{
    // With no sales person chosen the empty text adds nothing to the filter. LoadSalesChart reads
    // the name back from between the quotes, so the name must stay the only quoted text in the
    // filter.
    if (gstrSalesSearchUser.isEmpty())
        return QString();
    return QStringLiteral("Who = ") + CurrentDialect().quote(gstrSalesSearchUser) + QStringLiteral(" AND ");
}

// The company key of the main window as an SQL number; nothing for a key that is not one.
QString companyCondition()
{
    // A key of 12 gives "SaleCompanyId = 12 AND ". Text that is not a number gives "SaleCompanyId
    // = NULL", which is true for no row, so the chart has no data and the statement still runs.
    bool ok = false;
    const qlonglong id = main().txtCompanyId->text().toLongLong(&ok);
    return QStringLiteral("SaleCompanyId = ") + (ok ? QString::number(id) : QStringLiteral("NULL")) + QStringLiteral(" AND ");
}

// A control of the chart's window, looked for first among the chart's neighbours: the main
// window holds hundreds of controls, and its Sales page the few the chart needs.
template <typename T>
T* chartPart(QWidget& frm, const vb::Chart2D& chart, const QString& name)
{
    QWidget* near = chart.parentWidget();
    if (near && (near == &frm || frm.isAncestorOf(near)))
        if (T* part = near->findChild<T*>(name))
            return part;
    return frm.findChild<T*>(name);
}

} // namespace

// Steps to the day after the same date a year ago, then on to the next first of a month. 15 March
// 2024 gives 16 March 2023 and then 1 April 2023, so the time up to the date touches twelve
// different months and no month number stands for two years.
QDate ChartYearStartDate(const QDate& date)
{
    QDate d = date.addYears(-1).addDays(1);
    while (d.day() != 1)
        d = d.addDays(1);
    return d;
}

// Works out one period for the query, the buckets and the labels, so that the three agree. Month
// and day numbers run round within it: startIndex is the number of the oldest bucket, and the
// numbers below it belong to the newer year or month.
SalesPeriod ChartPeriod(const QDate& today, bool pastYear)
{
    SalesPeriod p;
    p.pastYear = pastYear;
    p.last = today;
    if (pastYear) {
        p.first = ChartYearStartDate(today);
        p.span = 12;
        // With today at 15 March 2024, first is 1 April 2023 and startIndex is 4: buckets 4 to 12
        // belong to 2023 and 1 to 3 to 2024. In December the period is the calendar year itself,
        // so startIndex is 1 and the caption names the current year twice.
        p.startIndex = today.month() == 12 ? 1 : today.month() + 1;
        p.caption = today.month() == 12
            ? QStringLiteral("1 ") + monthName(1) + QLatin1Char(' ') + QString::number(today.year()) + QStringLiteral(" to ") + dayMonthYear(today)
            : QStringLiteral("1 ") + monthName(p.startIndex) + QLatin1Char(' ') + QString::number(today.year() - 1)
                + QStringLiteral(" to ") + dayMonthYear(today);
        p.periodWord = QStringLiteral("past year");
        p.unitWord = QStringLiteral("month");
        p.xTitle = QStringLiteral("Month");
    } else {
        // On 15 March 2024 first is 15 February, span 29 and startIndex 16: days 16 to 29 are
        // February's and 1 to 15 March's. addMonths falls back to the last day of a shorter month,
        // so 31 March 2024 gives 29 February, span 31 and startIndex 1.
        p.first = today.addMonths(-1);
        p.span = int(p.first.daysTo(today));
        p.startIndex = p.first.addDays(1).day();
        // A start on day 1 means that the whole period lies in the current month, so month and
        // year are enough. In January any other start lies in December, whose year has to be named
        // too.
        if (p.startIndex == 1)
            p.caption = QLocale().toString(today, QStringLiteral("MMMM yyyy"));
        else if (today.month() == 1)
            p.caption = QString::number(p.startIndex) + QStringLiteral(" December ") + QString::number(today.year() - 1)
                + QStringLiteral(" to ") + dayMonthYear(today);
        else
            p.caption = QString::number(p.startIndex) + QLatin1Char(' ') + monthName(p.first.month()) + QStringLiteral(" to ")
                + dayMonthYear(today);
        p.periodWord = QStringLiteral("past month");
        p.unitWord = QStringLiteral("day");
        p.xTitle = QStringLiteral("Day (Date)");
    }
    return p;
}

int SalesPeriod::bucketOf(const QDate& saleDate) const
{
    return pastYear ? saleDate.month() : saleDate.day();
}

QString SalesPeriod::label(int index) const
{
    return pastYear ? monthName(index) : QString::number(index);
}

void ShowSalesData()
{
    frmCompanies& w = main();
    vb::GridList& list = *w.ctSales;
    int show = 0;
    try {
        // A missing setting is written as 0 by the reader.
        show = ReadSetting(QStringLiteral("SaleComment")).trimmed().toInt();
        if (show == 1)
            w.chkSale->setChecked(true);
        adodb::Connection cn;
        OpenDataConnection(cn);
        list.ClearRows();
        bool numeric = false;
        // A key that is not a number is bound as null, and a comparison with null finds no rows,
        // so the list stays empty.
        const qlonglong company = w.txtCompanyId->text().toLongLong(&numeric);
        QString sql = QStringLiteral("SELECT * FROM Sales WHERE SaleCompanyId = ?");
        QVariantList params{numeric ? QVariant(company) : QVariant()};
        if (!gstrSalesSearchUser.isEmpty()) {
            sql += QStringLiteral(" AND Who = ?");
            params << gstrSalesSearchUser;
        }
        w.Chart2d1->Tag = personCondition();
        sql += QStringLiteral(" ORDER BY SaleDate DESC");
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant date = rs.fields(QStringLiteral("SaleDate")).value();
            const QVariant amount = rs.fields(QStringLiteral("SaleAmount")).value();
            const QVariant reference = rs.fields(QStringLiteral("SaleReference")).value();
            const QVariant who = rs.fields(QStringLiteral("Who")).value();
            const QString cells = (date.isNull() ? QString() : longDate(dateOf(date))) + QLatin1Char(';')
                + (amount.isNull() ? QString() : CurrencyText(amount.value<adodb::Currency>())) + QStringLiteral("; ")
                + (reference.isNull() ? QString() : reference.toString()) + QLatin1Char(';')
                + (who.isNull() ? QString() : who.toString());
            const int row = list.AddRow(cells);
            list.setRowData(row, rs.fields(QStringLiteral("SaleKeyId")).value().toString());
            short lines = 0;
            const QVariant comment = rs.fields(QStringLiteral("SaleComment")).value();
            if (!comment.isNull() && !comment.toString().isEmpty()) {
                list.setDetailText(row, comment.toString());
                // One line for each full 60 characters, so 150 characters count 2. The limit is
                // applied before the value is narrowed to short, which could not hold a larger
                // one.
                lines = short(std::min<qsizetype>(comment.toString().size() / 60, 32767));
            }
            CountLineBreaks(list.DetailText(row), lines);
            if (list.ListFont().pointSize() != 9) {
                QFont font = list.ListFont();
                font.setPointSize(9);
                list.setListFont(font);
            }
            list.setDetailHeight(row, DetailHeight(lines));
            list.setDetailExpanded(row, show == 1);
        }
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("Error Loading Sales Data"));
        return;
    }
    if (list.SortColumn() == 2)
        list.Sort();
    // With neither kind of chart chosen, option 0 is checked and the method ends without loading
    // the chart itself.
    if (!w.optChart[0]->isChecked() && !w.optChart[1]->isChecked()) {
        w.optChart[0]->setChecked(true);
        return;
    }
    // The company condition goes first: LoadSalesChart takes a filter that begins with Who as one
    // for every company and would head the chart accordingly.
    LoadSalesChart(w.optChart[0]->isChecked() ? QStringLiteral("Bar") : QStringLiteral("Line"), *w.Chart2d1, w,
                   companyCondition() + w.Chart2d1->Tag);
}

void ShowSaleExtraRows()
{
    vb::GridList& list = *main().ctSales;
    const bool shown = main().chkSale->isChecked();
    for (int row = 0; row < list.RowCount(); ++row)
        list.setDetailExpanded(row, shown);
}

void LoadSalesChart(const QString& strType, vb::Chart2D& chart, QWidget& frm, const QString& strFilter)
{
    frmCompanies& w = main();
    try {
        QString suffix;
        if (strFilter.contains(QLatin1String("Who"))) {
            // Runs from the first quote to the last, so that a doubled quote inside the name does
            // not end it: 'O''Brien' gives O''Brien and, after the replacement, O'Brien.
            const qsizetype a = strFilter.indexOf(QLatin1Char('\''));
            const qsizetype b = strFilter.lastIndexOf(QLatin1Char('\''));
            QString person = b > a ? strFilter.mid(a + 1, b - a - 1) : QString();
            person.replace(QStringLiteral("''"), QStringLiteral("'"));
            suffix = QStringLiteral(" for ") + person;
        }
        const bool allCompanies = frm.objectName() == QLatin1String("frmChart");
        QString selection;
        if (allCompanies) {
            const QString source = w.datPrimaryRS->RecordSource();
            const qsizetype where = source.indexOf(QLatin1String("WHERE"));
            const qsizetype order = source.indexOf(QLatin1String("ORDER BY"));
            // The condition is cut out of the main window's SQL text. With no WHERE the position
            // is -1 and the test 0 > 5 fails, so every company is charted; with no ORDER BY the
            // condition runs to the end of the text.
            if (where + 1 > 5) {
                const qsizetype from = where + 6;
                const qsizetype to = order > from ? order - 1 : source.size();
                // The selection's own condition, kept whole inside its parentheses.
                selection = QLatin1Char('(') + source.mid(from, to - from).trimmed() + QStringLiteral(") AND ");
            }
        }
        auto* past = chartPart<QRadioButton>(frm, chart, QStringLiteral("optData(1)"));
        const SalesPeriod period = ChartPeriod(vb::Date(), past && past->isChecked());
        // The period's dates are bound values. The back end totals each sale date, so a
        // chart of every company reads a row per day rather than a row per sale.
        QString sql = QStringLiteral("SELECT SaleDate, SUM(SaleAmount) AS SaleTotal FROM Sales WHERE ") + strFilter + selection
            + (period.pastYear ? QStringLiteral("SaleDate >= ? AND SaleDate <= ?") : QStringLiteral("SaleDate > ? AND SaleDate <= ?"))
            + QStringLiteral(" GROUP BY SaleDate");
        if (allCompanies && !selection.isEmpty()) {
            // Identifiers only: the text inside quoted values stays as it is.
            QString rewritten;
            // Quotes split the statement into parts that lie in turn outside and inside a quoted
            // value. A doubled quote closes and reopens at once with an empty part between, so
            // 'O''Brien' is copied unchanged while the Who before it becomes Sales.Who.
            bool quoted = false;
            qsizetype start = 0;
            const auto rewrite = [](QString part) {
                // The join brings in the Company table. Its own Company.CompanyId has a dot before
                // CompanyId, so the next replacements pass it by. The form with the parenthesis is
                // for a selection that begins with CompanyId, as the selection stands in
                // parentheses.
                part.replace(QStringLiteral(" FROM Sales "),
                             QStringLiteral(" FROM Company INNER JOIN Sales ON Company.CompanyId = Sales.SaleCompanyId "));
                part.replace(QStringLiteral(" CompanyId"), QStringLiteral(" Company.CompanyId"));
                part.replace(QStringLiteral("(CompanyId"), QStringLiteral("(Company.CompanyId"));
                part.replace(QStringLiteral("Who"), QStringLiteral("Sales.Who"));
                return part;
            };
            for (qsizetype i = 0; i <= sql.size(); ++i) {
                if (i == sql.size() || sql[i] == QLatin1Char('\'')) {
                    const QString part = sql.mid(start, i - start);
                    rewritten += quoted ? part : rewrite(part);
                    if (i < sql.size())
                        rewritten += QLatin1Char('\'');
                    quoted = !quoted;
                    start = i + 1;
                }
            }
            sql = rewritten;
        }
        // One place more than the span, so that a month or day number is the index itself; place 0
        // is left unused.
        QList<adodb::Currency> buckets(period.span + 1);
        {
            adodb::Connection cn;
            OpenDataConnection(cn);
            adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, {period.first, period.last});
            auto* noData = chartPart<QLabel>(frm, chart, QStringLiteral("lblNoData"));
            // The no-data text shows, to assistive tools as well, only while no chart is drawn.
            if (noData)
                noData->setVisible(rs.eof());
            if (rs.eof()) {
                chart.hide();
                if (noData)
                    noData->setText(QStringLiteral("There are no ") + gstrTermSales.toLower()
                                    + QStringLiteral(" to chart for the period ") + CrLf + period.caption);
                return;
            }
            for (; !rs.eof(); rs.moveNext()) {
                const QVariant amount = rs.fields(1).value();
                // Many dates share a bucket in a yearly chart, so their totals are added up. A
                // missing or invalid date gives number 0 and is left out.
                const int i = period.bucketOf(dateOf(rs.fields(0).value()));
                if (!amount.isNull() && i >= 1 && i <= period.span)
                    buckets[i] += amount.value<adodb::Currency>();
            }
        }
        chart.xTitle = period.xTitle;
        chart.yTitle = gstrTermSale + QStringLiteral(" Value");
        chart.pointLabels.clear();
        chart.points.clear();
        chart.lineColor = DrawnColour(glngColourSelectBack);
        chart.symbolColor = DrawnColour(glngColourDiaryB);
        chart.chartType = strType == QLatin1String("Bar") ? 2 : 1;
        chart.allowUserChanges = false;
        chart.show();
        chart.xLabelAngle = 90;
        const QString company = w.fieldText(1);
        if (strFilter.startsWith(QLatin1String("Who")) || strFilter.isEmpty())
            chart.headerText = w.tool(QStringLiteral("miChartPrint"), QStringLiteral("miPrintChartAll")).caption() + CrLf + period.caption;
        else
            chart.headerText = company + CrLf + period.caption;
        chart.headerBold = true;
        chart.headerSize = company.size() >= 40 ? 8 : 9;
        adodb::Currency total;
        // Oldest first: from startIndex to the end, then round to the numbers below it. With
        // startIndex 4 and span 12 the order is 4 to 12, then 1 to 3; with startIndex 1 the second
        // loop does nothing.
        for (int i = period.startIndex; i <= period.span; ++i) {
            chart.pointLabels << period.label(i);
            chart.points << buckets[i].toDouble();
            total += buckets[i];
        }
        for (int i = 1; i < period.startIndex; ++i) {
            chart.pointLabels << period.label(i);
            chart.points << buckets[i].toDouble();
            total += buckets[i];
        }
        // The average, exact to the currency's four places.
        const adodb::Currency average = adodb::Currency::fromRaw(total.raw() / period.span);
        if (allCompanies)
            frm.setWindowTitle(QStringLiteral("Chart of ") + w.tool(QStringLiteral("miChartPrint"), QStringLiteral("miPrintChartAll")).caption());
        // The average counts months and days without sales too, as the total is divided by the
        // whole span: 100.00 over 12 months shows 8.33.
        chart.footerText = QStringLiteral("Total ") + gstrTermSales.toLower() + suffix + QStringLiteral(" for the ") + period.periodWord
            + QStringLiteral(": ") + CurrencyText(total) + CrLf + QStringLiteral("Average ") + gstrTermSale.toLower() + suffix
            + QStringLiteral(" per ") + period.unitWord + QStringLiteral(": ") + CurrencyText(average);
        chart.footerBold = true;
        chart.footerSize = 9;
        chart.refresh();
    } catch (const vb::VbError& e) {
        if (vb::TellDataFault(e))
            return;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                   QStringLiteral("Error Loading Chart Data"));
    }
}

} // namespace qv
