// The window's geometry (the containers that follow its size, the navigation bar above or
// below the tabs) and the Edit menu's Cut, Copy and Paste.
#include "mainwindowenv.h"
#include "testsupport/fixedclock.h"

#include "mainwindow/elastic.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/adodb/currency.h"
#include "platform/chart.h"
#include "platform/gridlist.h"
#include "testsupport/cutcells.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace qvtest;

using qvtest::cutCells;

namespace {

using Layout = MainWindowEnv;
using Edit = MainWindowEnv;

// What the clipboard holds (an emptied clipboard holds nothing at all).
bool clipboardHasText()
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}
bool clipboardHasImage()
{
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasImage();
}

TEST_F(Layout, ThePagesFillTheWindowAtEverySizeAndEveryListHeadingShowsWhole)
{
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.Show();
    const QList<QWidget*> pages{w.elSummary, w.elCompanies, w.elCalls, w.elMail,
                                w.elRequests, w.elExtra, w.elSales, w.elDiary};
    // The design size first.
    for (const QSize size : {QSize(783, 569), QSize(1200, 900), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        QApplication::sendPostedEvents();
        const double mainHeight = qv::Twips(w.height()) - 700;
        EXPECT_EQ(w.elMain->size(), QSize(w.width(), qv::Pixels(mainHeight)));
        EXPECT_LE(w.tabPages->geometry().right(), w.elMain->width());
        for (int i = 0; i < 8; ++i) {   // the pages of the company mode
            SCOPED_TRACE(pages[i]->objectName().toStdString());
            ASSERT_TRUE(w.tabPages->setCurrentPage(i));
            QApplication::sendPostedEvents();
            // Each page is filled by its container, up to the page tabs' frame at the
            // window's right edge.
            EXPECT_EQ(pages[i]->size(), w.tabPages->page(i)->size());
            EXPECT_GE(pages[i]->mapTo(&w, QPoint(pages[i]->width(), 0)).x(), w.width() - 8);
            EXPECT_LE(pages[i]->mapTo(&w, QPoint(0, pages[i]->height())).y(), w.height());
        }
        for (vb::GridList* list : w.findChildren<vb::GridList*>()) {
            const QFontMetrics fm(list->header()->font());
            for (int c = 1; c <= list->columnCount(); ++c)
                EXPECT_GT(list->ColumnWidth(c), fm.horizontalAdvance(list->ColumnHeading(c)))
                    << list->objectName().toStdString() << " " << list->ColumnHeading(c).toStdString();
        }
    }
    // The page tabs stretch with the main container.
    const int before = w.tabPages->width();
    w.resize(w.width() + 300, w.height());
    EXPECT_GT(w.tabPages->width(), before);
}

// The Sales page at the window's opening size, with long dates, a long reference and a long
// name in its list: the chart stays whole inside the window, the list scrolls sideways and
// shows its cells whole; so too with a larger font (a desktop at 144 dots to the inch).
TEST_F(Layout, TheSalesChartStaysInsideTheWindowWhateverTheListHolds)
{
    const FixedClock clock;
    const long company = addCompany(QString::fromUtf8("Ångström & Søn's"), "AS1");
    {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        const QDate today = vb::Date();
        const struct {
            QDate date;
            const char* reference;
            const char* who;
        } sales[] = {
            {today.addDays(-13), "Geschäftsführer-Référence-0001", "Ms Hélène Łódź-Żółkiewska"},
            {today.addMonths(-3), "INV-2026-0930", "Mr Pádraig Ó Súilleabháin"},
            {today.addDays(-2), "INV-7", "Bob"},
        };
        int key = 0;
        for (const auto& sale : sales)
            cn.execute("INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleComment, SaleReference, "
                       "SaleCompanyId) VALUES (?, ?, ?, ?, 'Delivered to the Łódź warehouse', ?, ?)",
                       {QString("S%1").arg(++key), sale.date,
                        QVariant::fromValue(*adodb::Currency::fromText(QStringLiteral("12500.00"))),
                        QString::fromUtf8(sale.who), QString::fromUtf8(sale.reference), qlonglong(company)});
    }
    frmCompanies& w = load();
    w.Show();
    QApplication::sendPostedEvents();
    const QFont before = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = before;
        font.setPointSizeF(before.pointSizeF() * scale);
        QApplication::setFont(font);
        w.resize(w.openingSizeWithin(QSize(1280, 1024)));
        ASSERT_TRUE(w.tabPages->setCurrentPage(6));
        w.chkSale->click();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(w.ctSales->RowCount(), 3);
        ASSERT_TRUE(w.Chart2d1->isVisible());
        const QRect chart(w.Chart2d1->mapTo(&w, QPoint(0, 0)), w.Chart2d1->size());
        EXPECT_TRUE(w.rect().contains(chart)) << "chart " << chart.x() << "+" << chart.width() << " in a window "
                                              << w.width() << " wide";
        EXPECT_GE(w.Chart2d1->width(), w.Chart2d1->minimumSizeHint().width());
        EXPECT_EQ(cutCells(*w.ctSales), QStringList());
        if (w.ctSales->header()->length() > w.ctSales->viewport()->width())
            EXPECT_TRUE(w.ctSales->horizontalScrollBar()->isVisible());
        w.chkSale->click();
    }
    QApplication::setFont(before);
}

// The Diary page at the window's opening size: the long caption of the check box under the
// side list shows whole inside the window, at the default font and at a larger one.
TEST_F(Layout, TheDiaryPagesCheckBoxShowsItsCaptionWholeInsideTheWindow)
{
    frmCompanies& w = load();
    w.Show();
    QApplication::sendPostedEvents();
    // The window's own font, which its controls take: a desktop at 144 dots to the inch
    // draws it half as large again.
    const QFont before = w.font();
    const QFont boxBefore = w.chkShowExtra->font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = before;
        font.setPointSizeF(before.pointSizeF() * scale);
        w.setFont(font);
        QFont boxFont = boxBefore;
        boxFont.setPointSizeF(boxBefore.pointSizeF() * scale);
        w.chkShowExtra->setFont(boxFont);
        w.resize(w.openingSizeWithin(QSize(1280, 1024)));
        ASSERT_TRUE(w.tabPages->setCurrentPage(7));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(w.chkShowExtra->isVisible());
        const QRect box(w.chkShowExtra->mapTo(&w, QPoint(0, 0)), w.chkShowExtra->size());
        EXPECT_TRUE(w.rect().contains(box)) << "check box " << box.x() << "+" << box.width() << " in a window "
                                            << w.width() << " wide";
        EXPECT_GE(w.chkShowExtra->width(), w.chkShowExtra->sizeHint().width());
    }
    w.setFont(before);
    w.chkShowExtra->setFont(boxBefore);
}

TEST_F(Layout, TheNavigationBarGoesAboveOrBelowTheTabsAndIsStored)
{
    setUser("Buttons", "1");
    frmCompanies& w = load();
    ASSERT_EQ(qv::Twips(w.cmdNavigate[0]->height()), 330);
    // Above: buttons at 0, the counter at 82 twips, the tabs at 363.
    for (QPushButton* b : w.cmdNavigate)
        EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(w.txtCount->y(), qv::Pixels(82));
    EXPECT_EQ(w.tabPages->y(), qv::Pixels(363));
    EXPECT_EQ(user("Buttons"), "1");

    w.AdjustButtons(0);
    const double y = std::nearbyint(qv::Twips(w.tabPages->height()) * 1.005 + 20);
    EXPECT_EQ(w.tabPages->y(), 0);
    for (QPushButton* b : w.cmdNavigate)
        EXPECT_EQ(b->y(), qv::Pixels(y));
    EXPECT_EQ(w.txtCount->y(), qv::Pixels(std::nearbyint(y * 1.01)));
    EXPECT_EQ(user("Buttons"), "0");
}

TEST_F(Layout, ShowFieldsBringsTheRecordBackAndTheCounterGivesUpTheFocus)
{
    frmCompanies& w = load();
    w.Show();
    ASSERT_TRUE(w.txtFields[0]->isHidden());
    w.ShowFields();
    for (int i = 0; i < 18; ++i) {
        EXPECT_FALSE(w.txtFields[i]->isHidden()) << i;
        EXPECT_FALSE(w.lblLabels[i]->isHidden()) << i;
    }
    EXPECT_FALSE(w.ctContacts->isHidden());
    EXPECT_TRUE(w.lblImport->isHidden());

    ASSERT_TRUE(w.tabPages->setCurrentPage(1) && w.txtCount->isVisible());
    QTest::mouseClick(w.txtCount, Qt::LeftButton);
    EXPECT_EQ(w.focusWidget(), w.tabPages->tabBar());
}

TEST_F(Edit, CopyCutAndPasteWorkOnTheBoxThatHadTheFocus)
{
    addCompany("Acme Trading", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    auto* name = static_cast<QLineEdit*>(w.txtFields[1]);
    auto* town = static_cast<QLineEdit*>(w.txtFields[6]);

    name->setSelection(5, 7);
    w.ctlPreviousControl = name;
    qv::mnuEditCopyField();
    EXPECT_EQ(QApplication::clipboard()->text(), "Trading");

    town->setText("Leeds");
    town->setSelection(0, 5);
    w.ctlPreviousControl = town;
    qv::mnuEditPaste();
    EXPECT_EQ(town->text(), "Trading");

    name->setSelection(0, 5);
    w.ctlPreviousControl = name;
    qv::mnuEditCut();
    EXPECT_EQ(name->text(), "Trading");
    EXPECT_EQ(QApplication::clipboard()->text(), "Acme ");

    // Cut with nothing selected leaves the box and an empty text on the clipboard.
    name->deselect();
    qv::mnuEditCut();
    EXPECT_EQ(name->text(), "Trading");
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(Edit, ListsTakeNoTextAndTheSalesPageCopiesTheChart)
{
    addCompany("Acme", "A1");
    setUser("ShowStart", "1");
    frmCompanies& w = load();
    QApplication::clipboard()->setText("kept");
    w.ctlPreviousControl = w.ctContacts;
    qv::mnuEditPaste();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    qv::mnuEditCopyField();
    EXPECT_FALSE(clipboardHasText());

    ASSERT_TRUE(w.tabPages->setCurrentPage(6));
    w.ctlPreviousControl = w.txtFields[1];
    qv::mnuEditCopyField();
    EXPECT_TRUE(clipboardHasImage());
    EXPECT_FALSE(clipboardHasText());

    // A picture alone on the clipboard pastes nothing.
    auto* name = static_cast<QLineEdit*>(w.txtFields[1]);
    w.ctlPreviousControl = name;
    qv::mnuEditPaste();
    EXPECT_EQ(name->text(), "Acme");
}

} // namespace
