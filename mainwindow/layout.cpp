// The geometry of the main window: the containers follow the window when it is resized,
// the navigation bar sits above or below the page tabs and shows on the company pages,
// and the company page's fields come back when there are companies to show. Measures are
// reckoned in twips and placed in pixels through the one conversion of elastic.h.
#include "frmcompanies.h"

#include "customise/modappearance.h"

#include "elastic.h"

#include "appointments/tasksorcalls.h"
#include "platform/dayview.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "startup/registerdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>

#include <cmath>

namespace {

// To the nearest whole twip, halves to the even neighbour.
long roundTwips(double twips)
{
    return std::lrint(std::nearbyint(twips));
}

void setTopTwips(QWidget* w, double top)
{
    w->move(w->x(), qv::Pixels(double(roundTwips(top))));
}

// Resizes a container when the size is one it can take; otherwise it keeps its size.
void resizeTwips(QWidget* w, double widthTwips, double heightTwips)
{
    const int width = qv::Pixels(widthTwips);
    const int height = qv::Pixels(heightTwips);
    if (width < 0 || height < 0)
        return;
    w->resize(width, height);
}

} // namespace

void frmCompanies::Form_Resize()
{
    // Each step on its own: a step that fails leaves the others to run.
    const double scaleWidth = qv::Twips(width());
    const double scaleHeight = qv::Twips(height());
    const double mainHeight = scaleHeight - 700;
    resizeTwips(elMain, scaleWidth, mainHeight);
    // The page containers fill their pages: the page tabs, which follow elMain, size them.
    try {
        qv::modAppearance::ResizeCols();
    } catch (...) {
    }
    try {
        qv::ShowTasksOrCalls();
    } catch (...) {
    }
}

QSize frmCompanies::openingSize() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return openingSizeWithin(s ? s->availableSize() : QSize());
}

QSize frmCompanies::openingSizeWithin(const QSize& available) const
{
    // The designed size was measured for a narrower font. The page tabs follow elMain,
    // which follows the window's inner size less its bottom strip, so the window needs
    // the tabs' share of it: every tab whole on the strip, and each page's least size.
    QSize tabs = tabPages->minimumSizeHint();
    tabs.setWidth(qMax(tabs.width(), tabPages->tabBar()->sizeHint().width()));
    for (int i = 0; i < tabPages->count(); ++i) {
        QSize page = tabPages->page(i)->minimumSizeHint();
        // The diary's one-day view needs only one column to work, but a small office's
        // users are meant to be seen side by side: its page asks for the room the view
        // would like, three user columns.
        if (ctAppt && tabPages->page(i)->isAncestorOf(ctAppt))
            page.rwidth() += qMax(0, ctAppt->sizeHint().width() - ctAppt->minimumSizeHint().width());
        tabs = tabs.expandedTo(page + QSize(0, tabPages->tabBar()->sizeHint().height()));
    }
    const double shareWidth = double(tabPages->width()) / qMax(1, elMain->width());
    const double shareHeight = double(tabPages->height()) / qMax(1, elMain->height());
    const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    QSize need(int(std::ceil(tabs.width() / shareWidth)) + 2,
               int(std::ceil(tabs.height() / shareHeight)) + qv::Pixels(700) + menu);
    need = need.expandedTo(QSize(qv::Pixels(11745), qv::Pixels(8535)));
    // The pages' least sizes leave their lists no more than their headings: where the
    // screen has room, the window opens wide enough for the lists' texts and the chart too.
    need = need.expandedTo(QSize(1100, 820));
    // Within the screen, with room for the window's frame and the desktop's panels; as tall
    // as the screen allows, the height the pages do not need going to their lists (the
    // record page's contacts list).
    if (available.isValid()) {
        const QSize room = available - QSize(16, 48);
        need.setHeight(qMax(need.height(), room.height()));
        need = need.boundedTo(room);
    }
    return need;
}

void frmCompanies::SizeElasticControls()
{
    for (qv::ElasticContainer* el :
         {elCalls, elMail, elCompanies, elDiary, elExtra, elSales, elMain, elRequests, elPlanner, elSummary})
        el->setChildLayoutMode(7);
}

void frmCompanies::AdjustButtons(int intPosition)
{
    // Moving the bar must not stretch anything.
    elMain->setChildLayoutMode(0);
    if (intPosition != 0) {
        const double h = qv::Twips(cmdNavigate[0]->height());
        for (QPushButton* b : cmdNavigate)
            setTopTwips(b, 0);
        setTopTwips(txtCount, h * 0.25);
        setTopTwips(tabPages, h * 1.1);
    } else {
        setTopTwips(tabPages, 0);
        const double y = double(roundTwips(qv::Twips(tabPages->height()) * 1.005 + 20));
        for (QPushButton* b : cmdNavigate)
            setTopTwips(b, y);
        setTopTwips(txtCount, y * 1.01);
    }
    elMain->setChildLayoutMode(7);
    qv::StoreSetting(qv::HKEY_CURRENT_USER, QStringLiteral("Buttons"), QString::number(intPosition));
}

void frmCompanies::HideNavButtons()
{
    for (QPushButton* b : cmdNavigate)
        b->setVisible(false);
    txtCount->setVisible(false);
}

void frmCompanies::ShowNavButtons()
{
    for (QPushButton* b : cmdNavigate)
        b->setVisible(true);
    txtCount->setVisible(true);
}

void frmCompanies::ShowFields()
{
    for (int i = 0; i < 18; ++i) {
        txtFields[i]->setVisible(true);
        lblLabels[i]->setVisible(true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{chkInclude, chkNeverMail, chkIndiComp, cboStatus, cboCategory,
                                                      ctContacts, chkShowContactExtras, picGo})
        w->setVisible(true);
    lblImport->setVisible(false);
}

void frmCompanies::txtCount_Click()
{
    tabPages->setFocus();
}
