// The sales page and the mail-shot page on 100,000 companies with 1,000,000 sales and
// 1,000,000 mail-shot rows (ten of each per company; the sales spread over three years, the
// mail-shot rows over 1,000 mailings).
//
// BM_ShowSalesData: the Sales page of the shown main window filled again for one company, as
//   a move to it does: its sales list and its chart of the past year, until the page is laid
//   out and painted (the chart's labels fitted to its plot). The twin does the same plainly: a
//   shown window of the same size with a tree of the same rows and a Qt Charts chart of the
//   same bars, month labels, header and footer; the rows and the totals per sale date read with
//   the SQLite C API and summed by month; laid out and painted the same way.
// BM_LoadSalesChartAll: the chart window's chart of the past year over the whole company
//   list (a third of the sales); the twin reads the same totals and sums them by month.
// BM_ShowMailingData: fill one company's mail-shot list; the twin reads the same join.
// BM_FindNextMailingNumber: the next mail number as a writer takes it, inside its
//   transaction; the twin asks SQLite for the highest number in a transaction.

#include "benchdata.h"
#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/chart.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "startup/modglobals.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QValueAxis>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace qvbench;

namespace {

constexpr int kCompanies = 100000;
constexpr int kRowsEach = 10;
constexpr int kMailings = 1000;
constexpr int kDaysBack = 3 * 365;
constexpr int kCompany = 54321;   // the company whose lists are filled

QByteArray iso(const QDate& d)
{
    return d.toString(Qt::ISODate).toUtf8();
}

// The companies of the shared file with their sales and mail shots, made once.
QString salesDataFile()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = copyOfDataFileWithCompanies(kCompanies);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    execSql(db, "BEGIN");
    const QDate today = QDate::currentDate();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference, SaleCompanyId, DTG) "
                       "VALUES (?, ?, ?, 'Anna', ?, ?, ?, '2026-01-02 03:04:05')",
                       -1, &st, nullptr);
    for (int c = 1; c <= kCompanies; ++c) {
        for (int k = 0; k < kRowsEach; ++k) {
            const unsigned h = unsigned(c * kRowsEach + k) * 2654435761u;
            const QByteArray key = QString("Anna%1-%2").arg(c).arg(k).toUtf8();
            const QByteArray date = iso(today.addDays(-int(h % kDaysBack)));
            const QByteArray reference = QString("INV-%1").arg(c * kRowsEach + k).toUtf8();
            sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 3, sqlite3_int64(h % 500000) * 100);   // up to 5,000.00
            sqlite3_bind_text(st, 4, k % 3 ? "" : "Paid on delivery; wants the spring catalogue.", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, reference.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, c);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, ?, ?, '2026-01-02 03:04:05')",
                       -1, &st, nullptr);
    for (int m = 0; m < kMailings; ++m) {
        const QByteArray key = QString("Anna%1").arg(m).toUtf8();
        const QByteArray subject = QString("Spring offer %1").arg(m).toUtf8();
        const QByteArray date = iso(today.addDays(-m));
        sqlite3_bind_text(st, 1, key.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, subject.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Each mailing went to a hundredth of the companies; every company is in ten of them.
    sqlite3_prepare_v2(db, "INSERT INTO MailingDetails (MailId, CompanyId, CampaignId, DTG) VALUES (?, ?, ?, '2026-01-02 03:04:05')",
                       -1, &st, nullptr);
    int mailId = 0;
    for (int m = 0; m < kMailings; ++m) {
        const QByteArray key = QString("Anna%1").arg(m).toUtf8();
        for (int c = 1 + m % 100; c <= kCompanies; c += 100) {
            sqlite3_bind_int(st, 1, mailId++);
            sqlite3_bind_int(st, 2, c);
            sqlite3_bind_text(st, 3, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    execSql(db, "COMMIT");
    execSql(db, "ANALYZE");
    sqlite3_close(db);
    return path;
}

// The main window on the file, on company kCompany.
frmCompanies& openWindow()
{
    frmCompanies& w = mainWindowOn(salesDataFile());
    w.datPrimaryRS->Recordset().setBookmark(qlonglong(kCompany));
    return w;
}

sqlite3* openRaw()
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(salesDataFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// The past year's totals per sale date of a statement summed by month, every column read
// as the chart's record set does.
void sumByMonth(sqlite3_stmt* st, const QDate& today, int dateColumn, int amountColumn)
{
    sqlite3_int64 buckets[13] = {};
    const QByteArray first = iso(qv::ChartYearStartDate(today));
    const QByteArray last = iso(today);
    const int n = sqlite3_bind_parameter_count(st);
    sqlite3_bind_text(st, n - 1, first.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, n, last.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        const char* date = reinterpret_cast<const char*>(sqlite3_column_text(st, dateColumn));
        const int month = (date[5] - '0') * 10 + (date[6] - '0');
        buckets[month] += sqlite3_column_int64(st, amountColumn);
    }
    benchmark::DoNotOptimize(buckets);
}

// What the user waits for after a change on screen: the layouts it asked for and the paint.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The main window shown at the size it opens at, on the Sales page of company kCompany.
frmCompanies& shownSalesPage()
{
    frmCompanies& w = openWindow();
    w.optData[1]->setChecked(true);
    w.Show();
    w.resize(w.openingSizeWithin(w.screen()->size()));
    settle();
    if (!w.tabPages->setCurrentPage(6)) {
        std::fprintf(stderr, "The main window refused its Sales page.\n");
        std::abort();
    }
    settle();
    return w;
}

void BM_ShowSalesData(benchmark::State& state)
{
    frmCompanies& w = shownSalesPage();
    for (auto _ : state) {
        qv::ShowSalesData();
        settle();
    }
    state.counters["rows"] = w.ctSales->RowCount();
    state.counters["charted"] = w.Chart2d1->isVisible() ? 1 : 0;
    state.counters["chart_w"] = w.Chart2d1->width();
    state.counters["chart_h"] = w.Chart2d1->height();
    // The twin's window is shown alone.
    w.hide();
    settle();
}
BENCHMARK(BM_ShowSalesData)->Unit(benchmark::kMicrosecond);

// The twin's page: a tree of the company's sales beside a bar chart of the past year.
struct RawSalesPage {
    QWidget window;
    QTreeWidget* list = new QTreeWidget(&window);
    QChart* chart = new QChart;
    QChartView* view = new QChartView(chart, &window);
    QBarCategoryAxis* months = new QBarCategoryAxis;
    QValueAxis* values = new QValueAxis;
    QBarSet* set = new QBarSet(QString());
    QGraphicsTextItem* footer = new QGraphicsTextItem(chart);

    // The month labels in the font the program's chart drew them in, whole and turned.
    RawSalesPage(const QDate& today, const QSize& windowSize, const QSize& chartSize, const QFont& labelFont)
    {
        list->setHeaderLabels({"Date", "Amount", " Reference", "Sales Person"});
        list->setRootIsDecorated(false);
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(list, 3);
        layout->addWidget(view, 2);
        view->setRenderHint(QPainter::Antialiasing);
        chart->legend()->hide();
        chart->setMargins(QMargins(4, 4, 4, 40));
        QFont bold = chart->titleFont();
        bold.setPointSize(9);
        bold.setBold(true);
        chart->setTitleFont(bold);
        footer->setFont(bold);
        QStringList labels;
        const QDate first = qv::ChartYearStartDate(today);
        for (int k = 0; k < 12; ++k)
            labels << QLocale().standaloneMonthName(first.addMonths(k).month(), QLocale::LongFormat);
        months->setCategories(labels);
        months->setTruncateLabels(false);
        months->setLabelsAngle(-90);
        months->setLabelsFont(labelFont);
        months->setTitleText("Month");
        values->setTitleText("Sale Value");
        values->setLabelFormat("%.0f");
        chart->addAxis(months, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        auto* bars = new QBarSeries;
        bars->append(set);
        chart->addSeries(bars);
        bars->attachAxis(months);
        bars->attachAxis(values);
        window.resize(windowSize);
        view->setFixedSize(chartSize);
        window.show();
        settle();
    }
};

void BM_ShowSalesData_RawSqlite(benchmark::State& state)
{
    // The window and its chart of the sizes the main window gives its Sales page.
    frmCompanies& w = shownSalesPage();
    const QSize windowSize = w.size(), chartSize = w.Chart2d1->size();
    QFont labelFont;
    for (QAbstractAxis* axis : w.Chart2d1->findChild<QChartView*>()->chart()->axes(Qt::Horizontal))
        if (qobject_cast<QBarCategoryAxis*>(axis))
            labelFont = axis->labelsFont();
    w.hide();
    const QDate today = QDate::currentDate();
    RawSalesPage page(today, windowSize, chartSize, labelFont);
    const QByteArray first = iso(qv::ChartYearStartDate(today));
    const QByteArray last = iso(today);
    for (auto _ : state) {
        sqlite3* db = openRaw();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Sales WHERE SaleCompanyId = ? ORDER BY SaleDate DESC", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, kCompany);
        page.list->clear();
        QList<QTreeWidgetItem*> items;
        const int date = 1, amount = 2, who = 3, reference = 5;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
            const QDate day = QDate::fromString(text(date), Qt::ISODate);
            items << new QTreeWidgetItem(QStringList{QLocale().toString(day, QLocale::LongFormat),
                                                     QString::number(double(sqlite3_column_int64(st, amount)) / 10000, 'f', 2),
                                                     text(reference), text(who)});
        }
        page.list->addTopLevelItems(items);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "SELECT SaleDate, SUM(SaleAmount) FROM Sales WHERE SaleCompanyId = ? AND SaleDate >= ? AND SaleDate <= ? "
                           "GROUP BY SaleDate",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, kCompany);
        sqlite3_bind_text(st, 2, first.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, last.constData(), -1, SQLITE_TRANSIENT);
        double buckets[13] = {};
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* day = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            buckets[(day[5] - '0') * 10 + (day[6] - '0')] += double(sqlite3_column_int64(st, 1)) / 10000;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        QList<qreal> points;
        double total = 0, high = 0;
        for (int k = 0; k < 12; ++k) {
            const double y = buckets[qv::ChartYearStartDate(today).addMonths(k).month()];
            points << y;
            total += y;
            high = std::max(high, y);
        }
        page.set->remove(0, page.set->count());
        page.set->append(points);
        page.values->setRange(0, high);
        page.values->applyNiceNumbers();
        page.chart->setTitle(QStringLiteral("Company %1<br>Past year").arg(kCompany));
        page.footer->setHtml(QStringLiteral("<div align=center>Total sales for the past year: %1<br>Average sale per month: %2</div>")
                                 .arg(total, 0, 'f', 2)
                                 .arg(total / 12, 0, 'f', 2));
        page.footer->setTextWidth(page.chart->size().width());
        page.footer->setPos(0, page.chart->size().height() - page.footer->boundingRect().height());
        settle();
    }
    state.counters["rows"] = page.list->topLevelItemCount();
    state.counters["charted"] = page.view->isVisible() ? 1 : 0;
    state.counters["chart_w"] = page.view->width();
    state.counters["chart_h"] = page.view->height();
}
BENCHMARK(BM_ShowSalesData_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_LoadSalesChartAll(benchmark::State& state)
{
    openWindow();
    // The chart window's parts that the chart reads: its name, the period and the label.
    QWidget frm;
    frm.setObjectName("frmChart");
    auto* year = new QRadioButton(&frm);
    year->setObjectName("optData(1)");
    year->setChecked(true);
    auto* noData = new QLabel(&frm);
    noData->setObjectName("lblNoData");
    vb::Chart2D chart(&frm);
    for (auto _ : state)
        qv::LoadSalesChart("Bar", chart, frm, QString());
    double total = 0;
    for (double p : chart.points)
        total += p;
    state.counters["total"] = total;
}
BENCHMARK(BM_LoadSalesChartAll)->Unit(benchmark::kMillisecond);

void BM_LoadSalesChartAll_RawSqlite(benchmark::State& state)
{
    salesDataFile();
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        sqlite3* db = openRaw();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT SaleDate, SUM(SaleAmount) FROM Sales WHERE SaleDate >= ? AND SaleDate <= ? GROUP BY SaleDate", -1, &st, nullptr);
        sumByMonth(st, today, 0, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_LoadSalesChartAll_RawSqlite)->Unit(benchmark::kMillisecond);

void BM_ShowMailingData(benchmark::State& state)
{
    frmCompanies& w = openWindow();
    for (auto _ : state)
        qv::ShowMailingData();
    state.counters["rows"] = w.ctMailShots->RowCount();
}
BENCHMARK(BM_ShowMailingData)->Unit(benchmark::kMicrosecond);

void BM_ShowMailingData_RawSqlite(benchmark::State& state)
{
    salesDataFile();
    for (auto _ : state) {
        sqlite3* db = openRaw();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT MailCampaign.CampaignId, MailCampaign.Subject, MailCampaign.MailDate, MailingDetails.MailId "
                           "FROM MailCampaign INNER JOIN MailingDetails ON MailCampaign.CampaignId = MailingDetails.CampaignId "
                           "WHERE MailingDetails.CompanyId = ? ORDER BY MailCampaign.MailDate DESC",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, kCompany);
        benchmark::DoNotOptimize(readAllRows(st));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_ShowMailingData_RawSqlite)->Unit(benchmark::kMicrosecond);

void BM_FindNextMailingNumber(benchmark::State& state)
{
    openWindow();
    long next = 0;
    for (auto _ : state) {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        cn.beginTrans();
        next = qv::FindNextMailingNumber(cn);
        cn.rollbackTrans();
    }
    state.counters["next"] = double(next);
}
BENCHMARK(BM_FindNextMailingNumber)->Unit(benchmark::kMicrosecond);

void BM_FindNextMailingNumber_RawSqlite(benchmark::State& state)
{
    salesDataFile();
    for (auto _ : state) {
        sqlite3* db = openRaw();
        execSql(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT MAX(MailId) FROM MailingDetails", -1, &st, nullptr);
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + 1);
        sqlite3_finalize(st);
        execSql(db, "ROLLBACK");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_FindNextMailingNumber_RawSqlite)->Unit(benchmark::kMicrosecond);

} // namespace

