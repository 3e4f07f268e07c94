// Every window of both programs, opened with the default font, shows each of its texts
// whole: no label, button, option, check box, group caption, tab, column heading or list
// cell is narrower than its text needs, none reaches past the edge of what holds it, and a
// wrapping label is as high as its lines. One table lists the windows and how a user opens
// them; each window is checked as it is shown, on every page of its tab strips.
#include "mainwindowenv.h"

#include "converter/frmconvert.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/currency.h"
#include "platform/chart.h"
#include "platform/clock.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/frmconnect.h"
#include "startup/frmlogonmysql.h"
#include "startup/frmsplash.h"
#include "sync/frmsynchro.h"
#include "exchange/frmexportprogress.h"
#include "testsupport/dialogscript.h"
#include "testsupport/fixedclock.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QSet>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <functional>

using namespace qvtest;

namespace {

QString plain(QString text)
{
    // A mnemonic's ampersand takes no room; a doubled one shows as one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest line of a text in a font.
int textWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

QString pathOf(const QWidget* w, const QWidget* window)
{
    QStringList names;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            names.prepend(p->objectName());
    return names.join(QLatin1Char('/'));
}

// True when a widget scrolls inside a list or scroll area: its room is what it scrolls in.
bool scrolls(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// A rectangle of w that must lie inside every widget that holds it, up to the window.
void checkInside(const QWidget* w, const QRect& part, const QWidget* window, const QString& what, QStringList& faults)
{
    if (scrolls(w, window))
        return;
    QRect r = part;
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        if (!p->rect().contains(r)) {
            faults << QStringLiteral("%1: past the edge of %2 (%3,%4 %5x%6 in %7x%8)")
                          .arg(what, p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                               : p->objectName())
                          .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                          .arg(p->width()).arg(p->height());
            return;
        }
        if (p == window)
            return;
    }
}

// A list's headings show whole and its cells show whole: a list narrower than its columns
// scrolls sideways; only a cell wider than the whole list may be cut, and then its tooltip
// holds its whole text.
void checkList(const QTreeView* list, const QWidget* window, const QString& name, QStringList& faults)
{
    const QHeaderView* header = list->header();
    const int margin = list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QAbstractItemModel* model = list->model();
    const QFontMetrics fm(list->font());
    const bool scrolls = list->horizontalScrollBar()->isVisible();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const QString heading = model->headerData(c, Qt::Horizontal).toString();
        const int room = header->sectionSize(c);
        const int need = textWidth(QFontMetrics(header->font()), heading.trimmed()) + 2 * margin;
        if (!heading.trimmed().isEmpty() && need > room)
            faults << QStringLiteral("%1: heading \"%2\" needs %3, has %4").arg(name, heading).arg(need).arg(room);
        if (header->sectionViewportPosition(c) + room > list->viewport()->width() + 1 && !scrolls)
            faults << QStringLiteral("%1: column \"%2\" past the list's edge").arg(name, heading);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = model->data(index).toString();
            if (text.isEmpty())
                continue;
            const int cell = textWidth(fm, text) + 2 * cellMargin
                + (model->data(index, Qt::CheckStateRole).isValid()
                       ? list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 4 : 0);
            if (cell > room && room < list->viewport()->width())
                faults << QStringLiteral("%1: cell \"%2\" needs %3, has %4").arg(name, text).arg(cell).arg(room);
        }
    }
    // A title above the headings shows whole.
    if (auto* grid = qobject_cast<const vb::GridList*>(list); grid && !grid->title().isEmpty()) {
        const QRect need = QFontMetrics(header->font())
                               .boundingRect(QRect(0, 0, header->viewport()->width() - 8, 100000), Qt::TextWordWrap,
                                             grid->title());
        // The title band and, under it, a line of headings.
        if (need.height() + 6 + QFontMetrics(header->font()).height() + 4 > header->height())
            faults << QStringLiteral("%1: title \"%2\" not whole").arg(name, grid->title());
    }
    Q_UNUSED(window);
}

// The texts of the window's visible controls that do not show whole.
QStringList clippedTexts(QWidget* window)
{
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        const QString name = pathOf(w, window);
        const QFontMetrics fm(w->font());
        // A box lower than a line of its text within its frame cuts the text; any control
        // below its least size is squeezed. The frameless editor inside a drop-down or a
        // spin box is measured by the box around it.
        const bool editorOfABox = qobject_cast<QLineEdit*>(w)
                                  && (qobject_cast<QComboBox*>(w->parentWidget())
                                      || qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
        if (editorOfABox)
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            const int need = fm.height() + 4;
            if (w->height() < need)
                faults << QStringLiteral("%1: box needs %2 high, has %3").arg(name).arg(need).arg(w->height());
        } else if (w->height() < w->minimumHeight() || w->width() < w->minimumWidth()) {
            faults << QStringLiteral("%1: needs at least %2x%3, has %4x%5")
                          .arg(name).arg(w->minimumWidth()).arg(w->minimumHeight()).arg(w->width()).arg(w->height());
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString text = l->text();
            if (text.trimmed().isEmpty() || l->pixmap().cacheKey() != 0)
                continue;
            if (text.contains(QChar(0x2026)))
                faults << QStringLiteral("%1: \"%2\" is elided").arg(name, text);
            const QSize hint = l->sizeHint();
            if (l->wordWrap()) {
                // The lines must fit the height, and the longest word the width.
                const int need = l->heightForWidth(l->width());
                if (need > l->height())
                    faults << QStringLiteral("%1: \"%2\" needs %3 high at %4 wide, has %5")
                                  .arg(name, text).arg(need).arg(l->width()).arg(l->height());
            } else if (hint.width() > l->width() || hint.height() > l->height() + 2) {
                faults << QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
                              .arg(name, text).arg(hint.width()).arg(hint.height()).arg(l->width()).arg(l->height());
            }
            const QRect textRect = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                                      QSize(qMin(hint.width(), l->width()), qMin(hint.height(), l->height())),
                                                      l->rect());
            checkInside(l, textRect, window, QStringLiteral("%1 \"%2\"").arg(name, text), faults);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString text = plain(b->text());
            if (text.trimmed().isEmpty())
                continue;
            if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            int need;
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
                need = b->sizeHint().width();
            else
                need = textWidth(fm, text) + 8 + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
            if (need > b->width())
                faults << QStringLiteral("%1: \"%2\" needs %3, has %4").arg(name, text).arg(need).arg(b->width());
            checkInside(b, QRect(0, 0, qMin(need, b->width()), b->height()), window,
                        QStringLiteral("%1 \"%2\"").arg(name, text), faults);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString text = plain(g->title());
            if (text.isEmpty())
                continue;
            const int need = textWidth(fm, text) + 16;
            if (need > g->width())
                faults << QStringLiteral("%1: caption \"%2\" needs %3, has %4").arg(name, text).arg(need).arg(g->width());
            checkInside(g, QRect(0, 0, qMin(need, g->width()), fm.height()), window,
                        QStringLiteral("%1 \"%2\"").arg(name, text), faults);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                const QString text = plain(tabs->tabText(i));
                const QRect r = tabs->tabRect(i);
                if (textWidth(fm, text) + 8 > r.width() || !tabs->rect().contains(r))
                    faults << QStringLiteral("%1: tab \"%2\" not whole (%3 wide at %4, strip %5)")
                                  .arg(name, text).arg(r.width()).arg(r.x()).arg(tabs->width());
                else
                    checkInside(tabs, r, window, QStringLiteral("%1 tab \"%2\"").arg(name, text), faults);
            }
        } else if (auto* list = qobject_cast<QTreeView*>(w); list && !list->isHeaderHidden()) {
            checkList(list, window, name, faults);
        }
    }
    return faults;
}

// Checks the window as shown, then each further page of its tab strips.
QStringList checkWindow(QWidget* window)
{
    QCoreApplication::processEvents();
    QStringList faults = clippedTexts(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString& f : clippedTexts(tabs->widget(i)))
                faults << QStringLiteral("[page %1] %2").arg(plain(tabs->tabText(i)), f);
        }
        tabs->setCurrentIndex(was);
    }
    faults.removeDuplicates();
    return faults;
}

// A drawn chart's texts that a user does not see whole: a label of the x axis that is
// hidden or reaches past the chart's view, the footer's lines past it, or the view's
// texts past the edge of what holds the chart.
QStringList chartFaults(vb::Chart2D& chart, const QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    QStringList faults;
    auto* view = chart.findChild<QChartView*>();
    if (!view || !chart.isVisible())
        return {name + QStringLiteral(": no chart drawn")};
    const QRect seen = view->viewport()->rect();
    // A text's lines, as drawn, inside the view and inside what holds the chart.
    const auto shown = [&](const QGraphicsTextItem* item) {
        QRectF lines;
        const QTextDocument* doc = item->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QPointF at = doc->documentLayout()->blockBoundingRect(b).topLeft();
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                lines |= b.layout()->lineAt(i).naturalTextRect().translated(at);
        }
        const QRect r = view->mapFromScene(item->mapToScene(lines)).boundingRect();
        checkInside(view->viewport(), r, window, name + QStringLiteral(" text"), faults);
        return seen.contains(r);
    };
    QSet<QString> labels;
    bool footer = false;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QString plainText = text->toPlainText();
        if (plainText.startsWith(QStringLiteral("Total "))) {
            footer = true;
            if (!shown(text))
                faults << QStringLiteral("%1: footer \"%2\" not whole in the chart's view").arg(name, plainText);
        } else if (text->rotation() != 0 && chart.pointLabels.contains(plainText)) {
            if (shown(text))
                labels << plainText;
            else
                faults << QStringLiteral("%1: label \"%2\" past the chart's view").arg(name, plainText);
        }
    }
    if (!footer)
        faults << name + QStringLiteral(": no footer shown");
    for (const QString& label : std::as_const(chart.pointLabels))
        if (!labels.contains(label))
            faults << QStringLiteral("%1: no label \"%2\" under its bar").arg(name, label);
    return faults;
}

class WindowText : public MainWindowEnv {
protected:
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        // Today is the program's, fixed for the test: the rows of "today" stay today's.
        clock.emplace();
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        for (const char* who : {"Ann", "Bob", "Cy"})
            cn.execute(QStringLiteral("INSERT INTO DiaryUsers (Who) VALUES (?)"), {QString::fromLatin1(who)});
        company = addCompany("Harbourside Engineering Supplies", "HES1");
        addContact(company, "Margaret", "Fotheringham");
        const QDate day(2024, 2, 1);
        const QString longText = "Asked for the revised price list and a visit from the engineer in the "
                                 "second week of the month, after the stock take is finished";
        cn.execute("INSERT INTO Calls (CompanyId, CallDate, CallTime, Subject, Actioned, Inbound, Who) "
                   "VALUES (?, ?, ?, ?, 0, 'Y', 'Anna')",
                   {qlonglong(company), vb::Date(), QDateTime(QDate(1899, 12, 30), QTime(9, 0)), longText});
        cn.execute("INSERT INTO Requests (CompanyId, Date, Time, Subject, Actioned) VALUES (?, ?, ?, ?, 0)",
                   {qlonglong(company), day, QDateTime(QDate(1899, 12, 30), QTime(10, 30)), longText});
        // A contact due for a call, of nobody ("Unknown" in the calls-due list).
        cn.execute("INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, BusinessPhone, NextCallDate) "
                   "VALUES (?, 'Mrs', 'Philippa', 'Wetherington-Smythe', '+44 (0)1632 960 123', ?)",
                   {qlonglong(company), vb::Date().addDays(-3)});
        // The longest long date of a year: a Wednesday in September.
        cn.execute("INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference, "
                   "SaleCompanyId) VALUES ('S0', ?, ?, 'Anna', 'First order', 'INV-2026-0930', ?)",
                   {QDate(2026, 9, 30), QVariant::fromValue(*adodb::Currency::fromText(QStringLiteral("12500.00"))),
                    qlonglong(company)});
        for (int d = 1; d <= 31; ++d)
            cn.execute("INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference, "
                       "SaleCompanyId) VALUES (?, ?, ?, 'Anna', ?, 'INV-2024-0001', ?)",
                       {QStringLiteral("S%1").arg(d), vb::Date().addDays(-d + 1),
                        QVariant::fromValue(*adodb::Currency::fromText(QStringLiteral("12500.00"))),
                        longText, qlonglong(company)});
        cn.execute("INSERT INTO Diary (KeyId, StartTime, EndTime, Detail, Date, Who, AllDay, PrivateAppt) "
                   "VALUES ('K1', ?, ?, 'Visit Harbourside', ?, 'Anna', 0, 0)",
                   {QDateTime(QDate(1899, 12, 30), QTime(9, 0)), QDateTime(QDate(1899, 12, 30), QTime(10, 30)),
                    vb::Date()});
        setUser("ShowStart", "1");
    }

    // Every window that opens while `open` runs is checked as it is shown, then closed
    // (with Cancel, or by the driver queued for it under its name, which may open more).
    QStringList opened(const std::function<void()>& open,
                       const QMap<QString, std::function<void(QDialog&)>>& drivers = {})
    {
        QStringList faults;
        QStringList seen;
        vb::setModalHook([&](QDialog& d) {
            seen << d.objectName();
            for (const QString& f : checkWindow(&d))
                faults << d.objectName() + ": " + f;
            if (auto it = drivers.constFind(d.objectName()); it != drivers.cend())
                it.value()(d);
            else
                d.reject();
            return int(QDialog::Rejected);
        });
        MsgBoxScript boxes;
        open();
        QCoreApplication::processEvents();
        // Windows shown without a modal loop.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &frmCompanies::instance() && qobject_cast<QDialog*>(top)) {
                seen << top->objectName();
                for (const QString& f : checkWindow(top))
                    faults << top->objectName() + ": " + f;
                top->close();
            }
        ModalScript::failUnscripted();
        if (seen.isEmpty())
            faults << "no window opened";
        return faults;
    }

    long company = 0;
    std::optional<FixedClock> clock;
};

void click(QDialog& d, const char* name)
{
    auto* b = d.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// The main window at its opening size shows every tab and a contacts list with room to
// double-click, fits a 1280 x 1024 screen, and shows every page's texts whole.
TEST_F(WindowText, TheMainWindowShowsEveryPageWhole)
{
    frmCompanies& w = load();
    w.Show();
    QCoreApplication::processEvents();
    // The window is given the size it opens with on the test screen, 1280 x 1024 pixels
    // (fewer of the window's own at a larger text size).
    const QSize screen = w.screen()->size();
    w.resize(w.openingSizeWithin(screen));
    QCoreApplication::processEvents();
    EXPECT_LE(w.frameGeometry().width(), screen.width());
    EXPECT_LE(w.frameGeometry().height(), screen.height() - 40);
    const struct {
        int page;
        const char* name;
        const char* option = nullptr; // clicked on the page before it is checked
    } pages[] = {{0, "Summary"},   {1, "Contacts"}, {2, "Calls"},
                 {3, "Mail Shots"}, {4, "Requests"}, {5, "Extra"},
                 // The chart of the company's sales by day, and the comments shown.
                 {6, "Sales", "chkSale"},
                 {7, "Diary"},      {7, "Diary for all users", "optUsers(1)"},
                 {7, "Diary with the calls due", "optShow(1)"},
                 {8, "Planner"}};
    MsgBoxScript boxes;
    for (const auto& p : pages) {
        ASSERT_TRUE(w.tabPages->setCurrentPage(p.page)) << p.name;
        if (p.option) {
            auto* option = w.findChild<QAbstractButton*>(p.option);
            ASSERT_NE(option, nullptr) << p.option;
            option->click();
        }
        QCoreApplication::processEvents();
        const QStringList faults = checkWindow(&w);
        EXPECT_TRUE(faults.isEmpty()) << p.name << " (window " << w.width() << "x" << w.height() << "):\n"
                                      << faults.join('\n').toStdString();
        if (p.option && QByteArray(p.option) == "optUsers(1)") {
            // A small office's three diary users side by side at the opening size (the
            // users here are Anna, Ann, Bob and Cy: three of them in sight, whole).
            auto* day = w.findChild<vb::DayView*>("ctAppt");
            ASSERT_NE(day, nullptr);
            ASSERT_EQ(day->ColumnCount(), 4);
            int inSight = 0;
            for (int c = 1; c <= day->ColumnCount(); ++c) {
                const QRect r = day->ColumnHeaderRect(c);
                if (!r.isEmpty() && r.right() < day->width())
                    ++inSight;
            }
            EXPECT_GE(inSight, 3) << "the day view is " << day->width() << " pixels wide (it asks for "
                                  << day->sizeHint().width() << "), the window " << w.width();
        }
        if (p.page == 1) {
            auto* contacts = w.findChild<vb::GridList*>("ctContacts");
            ASSERT_NE(contacts, nullptr);
            const int rows = contacts->RowCount();
            const QRect last = rows ? contacts->visualRect(contacts->model()->index(rows - 1, 0)) : QRect();
            EXPECT_GE(contacts->viewport()->height() - last.bottom(), 3 * contacts->fontMetrics().height())
                << "no room to double-click under the contacts";
        }
    }
}

// On a screen with room the window opens as tall as the screen allows, less its frame and
// the desktop's panels, and the record page gives the height it does not need to the
// contacts list.
TEST_F(WindowText, TheWindowOpensAsTallAsTheScreenAllowsForTheContacts)
{
    frmCompanies& w = load();
    w.Show();
    ASSERT_TRUE(w.tabPages->setCurrentPage(1));
    QCoreApplication::processEvents();
    const QSize screen(1280, 1024);
    const QSize opening = w.openingSizeWithin(screen);
    EXPECT_EQ(opening.height(), 1024 - 48);
    EXPECT_LE(opening.width(), 1280 - 16);

    auto* contacts = w.findChild<vb::GridList*>("ctContacts");
    ASSERT_NE(contacts, nullptr);
    w.resize(opening.width(), opening.height() - 40);
    QCoreApplication::processEvents();
    const int shorter = contacts->height(), shorterPages = w.tabPages->height();
    w.resize(opening);
    QCoreApplication::processEvents();
    EXPECT_GT(w.tabPages->height(), shorterPages);
    EXPECT_EQ(contacts->height() - shorter, w.tabPages->height() - shorterPages);
}

// The dialogs, each opened as a user opens it on the page it belongs to.
TEST_F(WindowText, EveryDialogShowsItsTextsWhole)
{
    frmCompanies& w = load();
    w.Show();
    using Drivers = QMap<QString, std::function<void(QDialog&)>>;
    const auto ok = [](const char* button) { return [button](QDialog& d) { click(d, button); }; };
    const struct Row {
        const char* what;
        int page;
        const char* tool;
        Drivers drivers;
    } rows[] = {
        {"main search", 1, "AStandard/miBSearch", {}},
        {"call search", 2, "AOthers/miBSearch", {}},
        {"mail-shot search", 3, "AMailing/miBSearch", {}},
        {"request search", 4, "AOthers/miBSearch", {}},
        {"sales search", 6, "ASales/miBSearch", {}},
        {"diary search", 7, "ADiary/miBSearch", {}},
        {"new contact", 1, "miAddnewcontact", {}},
        {"new call", 2, "miBAddNew", {}},
        {"new mail shot", 3, "miBAddNew", {}},
        {"new request", 4, "miBAddNew", {}},
        {"new sale", 6, "miBAddNew", {}},
        {"new appointment", 7, "miNewSingle", {}},
        {"new all-day appointment", 7, "miNewAllDay", {}},
        {"new repeating appointment", 7, "miNewRepeating", {}},
        {"new meeting", 7, "miNewMeeting", {}},
        {"new task", 7, "miAddTask", {}},
        {"options", 1, "miOptions", {}},
        {"clear the marks", 1, "miClearAllMarkedforSelectionFields", {}},
        {"all companies report", 1, "miAllCompaniesCompany", {{"frmReportOptions", ok("cmdContinue")}}},
        {"contacts report", 1, "miAllContacts", {}},
        {"calls report", 2, "miAllCalls", {}},
        {"requests report", 4, "miAllRequests", {}},
        {"sales print", 6, "miSalesPrint", {}},
        {"calls due", 1, "miCallsDue", {{"frmCallsMake", ok("cmdContinue")}}},
        {"labels", 1, "miAllCompaniesLabels", {}},
        {"sales chart", 6, "miPrintChartAll", {}},
        {"about", 1, "miAboutQuorvia", {}},
    };
    QStringList faults;
    for (const Row& r : rows) {
        if (w.tabPages->currentPage() != r.page) {
            MsgBoxScript boxes;
            if (r.page == 8 || r.page == 7)
                w.tabPages->setCurrentPage(7);
            ASSERT_TRUE(w.tabPages->setCurrentPage(r.page)) << r.what;
        }
        // A tool of a toolbar band is clicked as the user clicks it (the Search tool stays
        // down while its window is open); a menu item runs its command.
        const QStringList tool = QString::fromLatin1(r.tool).split('/');
        const auto open = [&] {
            if (tool.size() == 2)
                w.tool(tool[0], tool[1]).action()->trigger();
            else
                qv::RunMenuChoice(tool[0], r.page);
        };
        for (const QString& f : opened(open, r.drivers))
            faults << QStringLiteral("%1: %2").arg(QString::fromLatin1(r.what), f);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The Sales page's chart and the chart window of every company, over the past year and the
// past month: the footer's total and average lines show whole, and every bar has its date.
// A day's sales of thousands, and of millions, whose longer values on the value axis leave
// the plot less room for the days. Today is 15 January 2027: a past month of 31 days, 16 to
// 31 December and 1 to 15 January.
TEST_F(WindowText, TheSalesChartsShowTheirFootersAndADateUnderEveryBar)
{
    const QDate today(2027, 1, 15);
    vb::setFixedNow(QDateTime(today, QTime(10, 0)));
    const struct Clock {
        ~Clock() { vb::setFixedNow({}); }
    } machineClockAfter;
    adodb::Connection cn;
    qv::OpenDataConnection(cn);
    // The fixture's sale on each of the past 31 days falls on each day of that month.
    for (int d = 1; d <= 31; ++d)
        cn.execute("UPDATE Sales SET SaleDate = ? WHERE SaleKeyId = ?", {today.addDays(1 - d), QStringLiteral("S%1").arg(d)});
    frmCompanies& w = load();
    w.Show();
    QCoreApplication::processEvents();
    // As the program opens on a 1280 x 1024 screen: 1100 x 976 at 96 dots an inch.
    w.resize(w.openingSizeWithin(w.screen()->size()));
    ASSERT_TRUE(w.tabPages->setCurrentPage(6));
    QStringList faults;
    // The page opened on the past year of the fixture's 12,500.00 a day; each later click
    // changes the period and reads the sales again.
    for (const char* daily : {"12500.00", "1250000.00"}) {
        cn.execute("UPDATE Sales SET SaleAmount = ? WHERE SaleReference = 'INV-2024-0001'",
                   {QVariant::fromValue(*adodb::Currency::fromText(QString::fromLatin1(daily)))});
        for (const int period : {1, 2}) {
            const QString name = (period == 1 ? QStringLiteral("past year") : QStringLiteral("past month"))
                + QStringLiteral(", %1 a day").arg(QString::fromLatin1(daily));
            w.optData[period]->click();
            EXPECT_EQ(w.Chart2d1->pointLabels.size(), period == 1 ? 12 : 31) << name.toStdString();
            faults << chartFaults(*w.Chart2d1, &w, QStringLiteral("Sales page, ") + name);
            ModalScript windows;
            windows.expect("frmChart", [&](QDialog& d) {
                auto* chart = d.findChild<vb::Chart2D*>("Chart2d1");
                faults << chartFaults(*chart, &d, QStringLiteral("chart window, ") + name);
                d.reject();
            });
            w.cmdAllChart->click();
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The windows of start-up, the disconnected working and the Converter.
TEST_F(WindowText, TheOtherProgramsWindowsShowTheirTextsWhole)
{
    const struct Row {
        const char* what;
        std::function<QDialog*()> make;
    } rows[] = {
        {"splash", [] { return static_cast<QDialog*>(new frmSplash); }},
        {"server log-on", [] { return static_cast<QDialog*>(new frmLogonMySQL); }},
        {"export progress", [] { return static_cast<QDialog*>(new frmExportProgress); }},
        {"synchronisation", [] { return static_cast<QDialog*>(new frmSynchro); }},
        {"converter", [] { return static_cast<QDialog*>(new qvconv::frmConvert); }},
    };
    QStringList faults;
    // The synchronisation window, with no disconnected copy to merge, says so.
    MsgBoxScript boxes;
    for (const Row& r : rows) {
        std::unique_ptr<QDialog> d(r.make());
        d->show();
        for (const QString& f : checkWindow(d.get()))
            faults << QStringLiteral("%1: %2").arg(QString::fromLatin1(r.what), f);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The calendar import window while it imports: the busy line takes the explanation's place
// in the window as it was shown, which neither shrinks nor cuts a text, through the box of a
// colleague's long save and through the closing box; after the import that the save stopped,
// the explanation is back whole.
TEST_F(WindowText, TheCalendarImportWindowKeepsItsSizeAndTextsWholeWhileItImports)
{
    frmCompanies& w = load();
    w.Show();
    const QString path = tmp.filePath("calendar.ics");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString day = vb::Date().addDays(1).toString("yyyyMMdd");
    file.write(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a1\r\nDTSTART:" + day + "T090000\r\nDTEND:"
                + day + "T100000\r\nSUMMARY:Ångström & Søn's\r\nLOCATION:Łódź\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                   .toUtf8());
    file.close();

    QStringList faults;
    QDialog* window = nullptr;
    QSize shown;
    MsgBoxScript boxes;
    boxes.whileShown([&](const vb::MsgBoxCall& box) {
        const QString busy = window->findChild<QLabel*>("lblImport")->text();
        for (const QString& f : checkWindow(window))
            faults << box.title + ": " + f;
        if (window->size() != shown)
            faults << QStringLiteral("%1: %2x%3, shown at %4x%5")
                          .arg(box.title).arg(window->width()).arg(window->height()).arg(shown.width()).arg(shown.height());
        EXPECT_EQ(busy, "Importing from Outlook. Please wait...") << box.title.toStdString();
    });
    ModalScript modals;
    DialogScript dialogs;
    dialogs.choose(path);
    modals.expect("frmOutlookImport", [&](QDialog& d) {
        window = &d;
        shown = d.size();
        faults << checkWindow(&d);
        {
            LongSave colleague(dataFile);
            click(d, "cmdImport");
        }
        for (const QString& f : checkWindow(&d))
            faults << "after the stopped import: " + f;
        EXPECT_EQ(d.size(), shown);
        click(d, "cmdImport");
    });
    w.tool("miAppointments", "miImportfromOutlook").action()->trigger();
    QStringList titles;
    for (const vb::MsgBoxCall& box : boxes.shown())
        titles << box.title;
    EXPECT_EQ(titles, QStringList({"Data File Busy", "Import Appointments From Outlook"}));
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
