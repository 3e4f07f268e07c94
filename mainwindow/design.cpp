// The design of the main window: its controls with their names, captions and places.
// Measures of the window, the navigation bar and the page containers are in twips, as
// the layout gives them; each page's content is arranged by a layout inside its
// container, its labels the buddies of their boxes and its tab order the reading order.
#include "frmcompanies.h"

#include "elastic.h"
#include "menulayout.h"

#include "platform/accessible.h"
#include "platform/datacontrol.h"
#include "platform/commondialog.h"
#include "platform/dayview.h"
#include "platform/chart.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/monthplanner.h"
#include "platform/pagecontrol.h"
#include "platform/textshaping.h"
#include "platform/weekcalendar.h"
#include "startup/regioninfo.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

using qv::IndexedName;
using qv::TwipsRect;

namespace {

// Sets the object name and hands back the same pointer in its own type, so a control can be made,
// named and stored in one expression. The names are more than labels: PrepareListSelectedIDs, for
// one, tells the lists apart by them.
template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A grid list with its columns, headings and title as designed.
vb::GridList* gridList(QWidget* parent, const QString& name, const QStringList& headings,
                       const QString& title = QString())
{
    auto* g = named(new vb::GridList(parent), name);
    g->setColumnCount(int(headings.size()));
    // The grid numbers its columns from 1 while the headings count from 0, so headings[0] goes to
    // column 1. For ctContacts that is "Main", the column whose ticks MailingContactsCount reads.
    for (int c = 0; c < headings.size(); ++c)
        g->setColumnHeading(c + 1, headings[c]);
    g->setTitle(title);
    return g;
}

// Makes a label and passes it with its box to vb::nameByLabel, which ties the two together.
// Without a name the label keeps an empty object name. The text may be empty too, as for the
// user-defined fields, whose captions are not known at design time.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent, const QString& name = QString())
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    vb::nameByLabel(l, buddy);
    return l;
}

// A page of the page control: a holder for the page's elastic container, which fills
// the page whatever the window's size, so no empty strip shows beside the page.
qv::ElasticContainer* pageContainer(QWidget* holder, const QString& name)
{
    auto* el = named(new qv::ElasticContainer(holder), name);
    // The designed size is given before the layout exists; from then on the layout sets the
    // container's size from the holder's, with no margin around it.
    el->setGeometry(TwipsRect(0, 0, 11400, 6720));
    auto* fill = new QVBoxLayout(holder);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(el);
    return el;
}

} // namespace

// Builds the window from the outside in: menu, navigation bar, page containers, then the pages'
// contents and the timers. It must run once for a window, because the control lists such as
// cmdNavigate and txtFields are appended to without being cleared, and a second run would shift
// what their indexes mean.
void frmCompanies::design()
{
    setObjectName(QStringLiteral("frmCompanies"));
    // Twips are 1440 to the inch, so 11745 by 8535 is a window of about 8.2 by 5.9 inches.
    resize(qv::Pixels(11745), qv::Pixels(8535));

    barMenu = named(new vb::MenuBar(this), QStringLiteral("barMenu"));
    barMenu->build(qv::MenuBands(), qv::MenuTools());
    setMenuWidget(barMenu);

    datPrimaryRS = named(new vb::DataControl(this), QStringLiteral("datPrimaryRS"));

    auto* central = named(new QWidget(this), QStringLiteral("centralWidget"));
    setCentralWidget(central);
    elMain = named(new qv::ElasticContainer(central), QStringLiteral("elMain"));
    elMain->setGeometry(TwipsRect(15, 0, 11715, 7290));

    // The navigation bar: four record buttons and the record counter.
    const char* navCaptions[] = {"F&irst", "&Previous", "&Next", "&Last"};
    // The places are set by hand, not by a layout. The last button ends at 4365 + 1095 = 5460,
    // which leaves 165 twips before the record counter at 5625; a wider button or a longer caption
    // has to fit in that.
    const int navLeft[] = {1080, 2160, 3270, 4365};
    const int navTop[] = {45, 60, 60, 60};
    for (int i = 0; i < 4; ++i) {
        auto* b = named(new QPushButton(QString::fromLatin1(navCaptions[i]), elMain), IndexedName("cmdNavigate", i));
        b->setGeometry(TwipsRect(navLeft[i], navTop[i], 1095, 330));
        // The position in the list is the button's meaning: 0 first, 1 previous, 2 next, 3 last.
        // Reordering the captions would therefore change which button does what.
        cmdNavigate.append(b);
    }
    txtCount = named(new QLineEdit(QStringLiteral("No Records"), elMain), QStringLiteral("txtCount"));
    txtCount->setGeometry(TwipsRect(5625, 105, 4935, 240));
    // Without a frame and read-only, the box looks like a label, yet its text can still be
    // selected and copied, and the keyboard can reach it.
    txtCount->setFrame(false);
    txtCount->setReadOnly(true);
    txtCount->setAccessibleName(QStringLiteral("Record counter"));
    QFont countFont = txtCount->font();
    countFont.setBold(true);
    txtCount->setFont(countFont);
    vb::FollowTextShaping(*txtCount);

    // The pages end at 30 + 11670 = 11700, just inside elMain's width of 11715, and at 435 + 6750
    // = 7185, inside its height of 7290. The top of 435 clears the navigation buttons, which reach
    // down to 60 + 330 = 390.
    tabPages = named(new vb::PageControl(elMain), QStringLiteral("tabPages"));
    // Inside the main container, so its right edge follows the window's.
    tabPages->setGeometry(TwipsRect(30, 435, 11670, 6750));
    const QString captions[] = {"QuickFind", "Contacts", "Calls", "Mail Shots", "Requests",
                                "Extra", "Sales", "Diary", "Planner"};
    const QString containers[] = {"elSummary", "elCompanies", "elCalls", "elMail", "elRequests",
                                  "elExtra", "elSales", "elDiary", "elPlanner"};
    // Holds the addresses of the member pointers, so that the loop can fill the members
    // themselves. The three arrays run in step by index: a new page needs an entry at the same
    // place in each of them and a higher loop bound, and inserting one before "Contacts" would
    // also move the page opened by setCurrentPage(1).
    qv::ElasticContainer** els[] = {&elSummary, &elCompanies, &elCalls, &elMail, &elRequests,
                                    &elExtra, &elSales, &elDiary, &elPlanner};
    for (int i = 0; i < 9; ++i) {
        auto* holder = new QWidget;
        *els[i] = pageContainer(holder, containers[i]);
        tabPages->addPage(holder, captions[i]);
    }
    // These calls come after the loop because each takes its container as the parent of its
    // controls, and the pointers are set there.
    designSummary(elSummary);
    designCompany(elCompanies);
    designCalls(elCalls);
    designMail(elMail);
    designRequests(elRequests);
    designExtra(elExtra);
    designSales(elSales);
    designDiary(elDiary);
    designPlanner(elPlanner);
    // The window opens on the company record page, with its toolbar.
    tabPages->setCurrentPage(1);
    // Focus given to the page control as a whole goes to its tab bar, where the arrow keys change
    // the page.
    tabPages->setFocusProxy(tabPages->tabBar());

    tmrReminder = named(new QTimer(this), QStringLiteral("tmrReminder"));
    // Neither timer is started here. This one repeats once a minute when it runs.
    tmrReminder->setInterval(60000);
    tmrRefresh = named(new QTimer(this), QStringLiteral("tmrRefresh"));
    tmrRefresh->setInterval(50);
    // One start gives one timeout. Starting it again within the 50 milliseconds begins the wait
    // anew, so a burst of starts ends in a single refresh.
    tmrRefresh->setSingleShot(true);
}

void frmCompanies::designSummary(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    lblSummary = named(new QLabel(QStringLiteral("Summary for today"), page), QStringLiteral("lblSummary"));
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);
    left->addWidget(lblSummary);
    ctApptSum = gridList(page, QStringLiteral("ctApptSum"), {"Time", "Details"}, QStringLiteral("Appointments"));
    // The three lists share the column's height by their stretch factors 2, 1 and 1: of 400 pixels
    // the appointments get about 200 and the two call lists about 100 each.
    left->addWidget(ctApptSum, 2);
    ctTodayCallSum = gridList(page, QStringLiteral("ctTodayCallSum"), {"Contact", "Telephone", "Due"},
                              QStringLiteral("Calls Due Today"));
    left->addWidget(ctTodayCallSum, 1);
    ctOverdueCallSum = gridList(page, QStringLiteral("ctOverdueCallSum"), {"Contact", "Telephone"},
                                QStringLiteral("Calls Overdue"));
    left->addWidget(ctOverdueCallSum, 1);
    chkShowStart = named(new QCheckBox(QStringLiteral("Show this page at startup"), page), QStringLiteral("chkShowStart"));
    left->addWidget(chkShowStart);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* letters = new QGridLayout;
    // Indexes 0 to 25 are the letters A to Z, 26 is "0-9" and 27 is "All". They fill two rows of
    // fourteen: index 13, N, ends the first row, index 14, O, has 14 / 14 = 1 and 14 % 14 = 0 and
    // so starts the second, and "All" comes last at row 1, column 13.
    for (int i = 0; i < 28; ++i) {
        const QString caption = i < 26 ? QString(QChar('A' + i)) : (i == 26 ? QStringLiteral("0-9") : QStringLiteral("All"));
        auto* l = named(new QLabel(caption, page), IndexedName("lblAlpha", i));
        l->setAlignment(Qt::AlignCenter);
        vb::announceAsButton(l);   // a letter is clicked
        lblAlpha.append(l);
        letters->addWidget(l, i / 14, i % 14);
    }
    right->addLayout(letters);
    auto* modes = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* o = named(new QRadioButton(i == 0 ? QStringLiteral("Find Records") : QStringLiteral("Find Contacts"), page),
                        IndexedName("optCompanies", i));
        optCompanies.append(o);
        modes->addWidget(o);
    }
    // Both radio buttons have the page as parent, so Qt lets one of them be checked at a time.
    // Starting on "Find Contacts" agrees with the result list's first heading, the contact name.
    optCompanies[1]->setChecked(true);
    modes->addStretch();
    right->addLayout(modes);
    ctQuickList = gridList(page, QStringLiteral("ctQuickList"),
                           {"Contact Name (Double-click to view record)", "Record Name (if any)"},
                           QStringLiteral("QuickFind Results"));
    right->addWidget(ctQuickList, 1);
    layout->addLayout(right, 1);
}

void frmCompanies::designCompany(QWidget* page)
{
    // These captions are numbered differently from the boxes, although the loop below makes one of
    // each for the same i. Caption 0, "Reference:", belongs to txtFields[11], and caption 10,
    // "Website:", to txtFields[0]. The Row lists further down make the pairs; matching them by
    // index would mislabel the record.
    const char* labelCaptions[] = {"Reference:", "Company", "Department:", "Address:", "Town/City:", "County:",
                                   "Postal Code:", "Country:", "Phone:", "Fax:", "Website:", "Status:",
                                   "Category:", "Employees:", "Referred By:", "Last Mailed:", "First Contacted:",
                                   "Notes:"};
    // In the order of txtFields, not of the captions: entry 0 is the website's tip and entry 11,
    // "A unique reference", is the reference's.
    const char* tips[] = {"Double-click here to go to this website in your browser",
                          "This field is optional",
                          "This field is optional",
                          "", "", "", "", "", "",
                          "This field is optional",
                          "This field is optional",
                          "A unique reference",
                          "Can be a number or an entry such as 25+",
                          "When the company became a customer, or when you became aware of them",
                          "How did you first find out about this company",
                          "This field is optional",
                          "This field is optional",
                          "General notes"};
    for (int i = 0; i < 18; ++i) {
        QWidget* box = nullptr;
        // The notes are the one multi-line box among the eighteen, which is why the list holds
        // plain QWidget pointers: code that reads a text has to treat index 17 as a QTextEdit and
        // the others as QLineEdit.
        if (i == 17) {
            auto* notes = new QTextEdit(page);
            // Pasted text loses its formatting, so the notes stay plain text.
            notes->setAcceptRichText(false);
            // Tab moves on to the next control instead of being typed into the notes; otherwise
            // the tab order set at the end of this function would stop here.
            notes->setTabChangesFocus(true);
            // A bar that is always there keeps the text's width steady, so lines do not wrap anew
            // when the notes outgrow the box.
            notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Six lines of notes, scrolled beyond that: the page's height to spare goes to
            // the contacts list beneath.
            notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 6
                                  + 2 * (notes->frameWidth() + int(notes->document()->documentMargin())));
            box = notes;
        } else {
            box = new QLineEdit(page);
        }
        box->setObjectName(IndexedName("txtFields", i));
        box->setToolTip(QString::fromLatin1(tips[i]));
        txtFields.append(box);
        lblLabels.append(named(new QLabel(QString::fromLatin1(labelCaptions[i]), page), IndexedName("lblLabels", i)));
    }
    // Status and category are the two captioned rows whose box is a combo box and not an entry of
    // txtFields. Being editable, they accept a value that is not in their list.
    cboStatus = named(new QComboBox(page), QStringLiteral("cboStatus"));
    cboStatus->setEditable(true);
    cboStatus->setToolTip(QStringLiteral("Double-click to add/edit your own status values"));
    cboCategory = named(new QComboBox(page), QStringLiteral("cboCategory"));
    cboCategory->setEditable(true);
    cboCategory->setToolTip(QStringLiteral("Double-click to add/edit your own category values"));
    picGo = named(new QToolButton(page), QStringLiteral("picGo"));
    picGo->setText(QStringLiteral("Go"));
    picGo->setToolTip(QStringLiteral("Go to this website in your browser"));

    // Labels and their boxes in reading order: the record's identity and address on the
    // left, its telephone numbers and details on the right.
    struct Row {
        // An index into lblLabels, or -1 for a row without a caption, as the second and third
        // address lines have.
        int label;
        QWidget* box;
    };
    // Ten rows against nine in the right column. The rows placed beneath both columns take their
    // number from this list's size, so it has to stay at least as long as the other.
    const QList<Row> leftColumn = {{0, txtFields[11]}, {1, txtFields[1]}, {2, txtFields[2]}, {3, txtFields[3]},
                                   {-1, txtFields[4]}, {-1, txtFields[5]}, {4, txtFields[6]}, {5, txtFields[7]},
                                   {6, txtFields[8]}, {7, txtFields[9]}};
    const QList<Row> rightColumn = {{8, txtFields[15]}, {9, txtFields[16]}, {10, txtFields[0]}, {11, cboStatus},
                                    {12, cboCategory}, {13, txtFields[12]}, {14, txtFields[14]}, {15, txtFields[10]},
                                    {16, txtFields[13]}};
    auto* fields = new QGridLayout;
    // Puts captions in the given grid column and boxes in the next one, so column 0 fills grid
    // columns 0 and 1, and column 2 fills 2 and 3. The buddy set here lets a caption's shortcut
    // key move the focus to its box.
    const auto place = [&](const QList<Row>& rows, int column) {
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].label >= 0) {
                lblLabels[rows[r].label]->setBuddy(rows[r].box);
                fields->addWidget(lblLabels[rows[r].label], r, column);
            }
            // The website's cell holds the box and the Go button side by side, so it gets a small
            // layout of its own in place of the box alone.
            if (rows[r].box == txtFields[0]) {
                auto* site = new QHBoxLayout;
                site->addWidget(txtFields[0]);
                site->addWidget(picGo);
                fields->addLayout(site, r, column + 1);
            } else {
                fields->addWidget(rows[r].box, r, column + 1);
            }
        }
    };
    place(leftColumn, 0);
    place(rightColumn, 2);
    // Must follow the creation of the labels, since it reads the address caption from
    // lblLabels[3].
    NameAddressLines();

    chkInclude = named(new QCheckBox(QStringLiteral("Mark for selection"), page), QStringLiteral("chkInclude"));
    chkInclude->setToolTip(QStringLiteral("Used for ad-hoc selection of records when searching"));
    chkNeverMail = named(new QCheckBox(QStringLiteral("Never Mail"), page), QStringLiteral("chkNeverMail"));
    chkIndiComp = named(new QCheckBox(QStringLiteral("Individual"), page), QStringLiteral("chkIndiComp"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkInclude);
    checks->addWidget(chkNeverMail);
    checks->addWidget(chkIndiComp);
    checks->addStretch();
    // The left column fills rows 0 to 9, so the check boxes take row 10 across all four grid
    // columns and the notes take row 11, their box spanning the three columns beside the caption.
    fields->addLayout(checks, int(leftColumn.size()), 0, 1, 4);
    lblLabels[17]->setBuddy(txtFields[17]);
    // Aligned to the top so that the caption stands beside the first line of the notes and not
    // halfway down the box.
    fields->addWidget(lblLabels[17], int(leftColumn.size()) + 1, 0, Qt::AlignTop);
    fields->addWidget(txtFields[17], int(leftColumn.size()) + 1, 1, 1, 3);

    lblImport = named(new QLabel(QStringLiteral("There are currently no records entered.  You can either add new "
                                                "records by clicking on the Add New button on the toolbar, or select "
                                                "File, Import Data from the Menu Bar above.  See Help for more details."),
                                 page),
                      QStringLiteral("lblImport"));
    lblImport->setWordWrap(true);
    // A hidden widget takes no room in its layout, so the contacts list moves up to the fields
    // until this text is shown.
    lblImport->hide();

    ctContacts = gridList(page, QStringLiteral("ctContacts"),
                          {"Main", "Name", "Job Title", "Business Phone", "Fax", "Mobile", "Home"},
                          QStringLiteral("Contacts Details    (Double-click here to add a new contact - Double-click "
                                         "on contact in list to edit contact"));
    // Room for a few contacts and, under them, the empty area a double-click adds one in.
    ctContacts->setMinimumHeight(ctContacts->header()->sizeHint().height() + ctContacts->RowHeight() * 5
                                 + ctContacts->fontMetrics().lineSpacing() * 3 + 2 * ctContacts->frameWidth());
    chkShowContactExtras = named(new QCheckBox(QStringLiteral("Show extra details of Contacts"), page),
                                 QStringLiteral("chkShowContactExtras"));

    // The key and the last-change stamp of the current company: bound, never shown.
    txtCompanyId = named(new QLineEdit(page), QStringLiteral("txtCompanyId"));
    // Neither this box nor txtDTG is put in a layout, so without hide() they would appear in the
    // page's top corner. The text still counts while hidden: the contact commands take an empty
    // txtCompanyId to mean that no company is shown.
    txtCompanyId->hide();
    txtDTG = named(new QLineEdit(page), QStringLiteral("txtDTG"));
    txtDTG->hide();

    // The page scrolls when the window is lower than it needs (a small screen, larger text):
    // the boxes keep their height rather than be squeezed over each other.
    auto* scroller = named(new QScrollArea(page), QStringLiteral("scrRecord"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The body follows the size of the visible area as long as its least size fits; below that it
    // stops shrinking and scroll bars appear.
    scroller->setWidgetResizable(true);
    auto* body = named(new QWidget(scroller), QStringLiteral("fraRecord"));
    auto* layout = new QVBoxLayout(body);
    // The fields were created as children of the page. Adding their layout to the body's makes Qt
    // move them under the body, so they scroll with it; the two hidden boxes are in no layout and
    // stay on the page.
    layout->addLayout(fields);
    layout->addWidget(lblImport);
    // The one entry with a stretch factor, so the contacts list takes the height the fields and
    // check boxes leave over.
    layout->addWidget(ctContacts, 1);
    layout->addWidget(chkShowContactExtras);
    scroller->setWidget(body);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroller);

    // The tab order follows the reading order: down the left column, down the right one,
    // then the check boxes, the notes and the contacts.
    QList<QWidget*> order;
    for (const Row& r : leftColumn)
        order << r.box;
    for (const Row& r : rightColumn) {
        order << r.box;
        // The Go button is not in the Row lists, so it is slipped in here right after the website
        // box and before the status.
        if (r.box == txtFields[0])
            order << picGo;
    }
    order << chkInclude << chkNeverMail << chkIndiComp << txtFields[17] << ctContacts << chkShowContactExtras;
    // Links neighbours in sequence, first txtFields[11] to txtFields[1], then that to
    // txtFields[2]. Qt needs the pairs in this order, because each call moves the second widget to
    // just behind the first and a later call could otherwise undo an earlier one.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmCompanies::NameAddressLines()
{
    // Works on a copy of the text, so the label keeps its shortcut mark and colon on screen. The &
    // has to go because it would otherwise become part of the spoken name.
    QString address = lblLabels[3]->text().remove(QLatin1Char('&')).trimmed();
    if (address.endsWith(QLatin1Char(':')))
        address.chop(1);
    txtFields[4]->setAccessibleName(address + QStringLiteral(" line 2"));
    txtFields[5]->setAccessibleName(address + QStringLiteral(" line 3"));
}

void frmCompanies::designCalls(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // The object name is one of the three that PrepareListSelectedIDs accepts, so it must stay the
    // same in both places.
    ctCallDetails = gridList(page, QStringLiteral("ctCallDetails"),
                             {"Date", "Time", "Who handled call", "Subject", "Outbound?", "Actioned"},
                             QStringLiteral("Call Details    (Double-click here to add a new call - Double-click on "
                                            "call in list to edit call"));
    // With the only stretch in the column, the list takes the spare height and the row of controls
    // beneath keeps its own.
    layout->addWidget(ctCallDetails, 1);
    auto* row = new QHBoxLayout;
    chkShowCallDetailExtras = named(new QCheckBox(QStringLiteral("Show Call Notes"), page),
                                    QStringLiteral("chkShowCallDetailExtras"));
    cmdCallsDeleteActioned = named(new QPushButton(QStringLiteral("De&lete Actioned Calls"), page),
                                   QStringLiteral("cmdCallsDeleteActioned"));
    row->addWidget(chkShowCallDetailExtras);
    // Pushes the delete button to the far right, away from the check box.
    row->addStretch();
    row->addWidget(cmdCallsDeleteActioned);
    layout->addLayout(row);
}

void frmCompanies::designMail(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    ctMailShots = gridList(page, QStringLiteral("ctMailShots"), {"Date", "Mail Shot Details"},
                           QStringLiteral("Mail Shot History  (Double-click on an entry to edit it)"));
    layout->addWidget(ctMailShots, 1);
}

void frmCompanies::designRequests(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // PrepareListSelectedIDs looks for this object name as well, and takes the rows' cargo as the
    // request keys.
    ctRequestDetails = gridList(page, QStringLiteral("ctRequestDetails"), {"Date", "Time", "Subject", "Actioned"},
                                QStringLiteral("Request Details    (Double-click here to add a new request - "
                                               "Double-click on request in list to edit request"));
    layout->addWidget(ctRequestDetails, 1);
    auto* row = new QHBoxLayout;
    chkShowRequestDetailExtras = named(new QCheckBox(QStringLiteral("Show Request Notes"), page),
                                       QStringLiteral("chkShowRequestDetailExtras"));
    cmdRQSDeleteActioned = named(new QPushButton(QStringLiteral("De&lete Actioned Requests"), page),
                                 QStringLiteral("cmdRQSDeleteActioned"));
    row->addWidget(chkShowRequestDetailExtras);
    row->addStretch();
    row->addWidget(cmdRQSDeleteActioned);
    layout->addLayout(row);
}

void frmCompanies::designExtra(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* fields = new QGridLayout;
    // Thirty label and box pairs in three columns and ten rows, filled across and then down;
    // each is shown when a user-defined field is bound to it. A field holds 255 characters.
    for (int i = 0; i < 30; ++i) {
        auto* box = named(new QLineEdit(page), IndexedName("txtUserDefined", i));
        // Stops typing and pasting at the length a field can hold, instead of leaving a longer
        // text to be dealt with when the record is saved.
        box->setMaxLength(255);
        auto* label = buddyLabel(QString(), box, page, IndexedName("lblUserdefined", i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->hide();
        label->hide();
        txtUserDefined.append(box);
        lblUserdefined.append(label);
        // Three pairs to a row need six grid columns. Box 7 has 7 / 3 = 2 and 7 % 3 = 1, so its
        // label goes to row 2, column 2 and the box to column 3; the last, 29, ends in row 9,
        // columns 4 and 5.
        fields->addWidget(label, i / 3, (i % 3) * 2);
        fields->addWidget(box, i / 3, (i % 3) * 2 + 1);
    }
    layout->addLayout(fields);
    layout->addStretch();
    cmdAdjust.append(named(new QPushButton(QStringLiteral("Add/Change &User Fields"), page), IndexedName("cmdAdjust", 0)));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cmdAdjust[0]);
    layout->addLayout(row);
}

void frmCompanies::designSales(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    lblSale = named(new QLabel(QStringLiteral("Sale Details\n(Double-click here to add a new sale\nDouble-click on "
                                              "sale in list to edit sale)"),
                               page),
                    QStringLiteral("lblSale"));
    ctSales = gridList(page, QStringLiteral("ctSales"), {"Date", "Amount", " Reference", "Sales Person"});
    // The grid is made without a title of its own, so this label above it serves as its heading
    // and gives it its name.
    vb::nameByLabel(lblSale, ctSales);
    left->addWidget(lblSale);
    left->addWidget(ctSales, 1);
    auto* sortRow = new QHBoxLayout;
    chkSale = named(new QCheckBox(QStringLiteral("Show Sale Comments"), page), QStringLiteral("chkSale"));
    // The caption has to agree with the order the list starts in, which is set at the end of this
    // function.
    lblSort = named(new QLabel(QStringLiteral("Sorted by date"), page), QStringLiteral("lblSort"));
    cmdSort = named(new QPushButton(QStringLiteral("Change sort order"), page), QStringLiteral("cmdSort"));
    sortRow->addWidget(chkSale);
    sortRow->addStretch();
    sortRow->addWidget(lblSort);
    sortRow->addWidget(cmdSort);
    left->addLayout(sortRow);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    // The no-data label lies under the chart, which covers it while shown.
    auto* chartArea = new QGridLayout;
    lblNoData = named(new QLabel(page), QStringLiteral("lblNoData"));
    lblNoData->setAlignment(Qt::AlignCenter);
    lblNoData->setWordWrap(true);
    Chart2d1 = named(new vb::Chart2D(page), QStringLiteral("Chart2d1"));
    // Its width follows its points: room for their turned labels side by side where the
    // window has it, the labels made smaller where it has not.
    Chart2d1->setMinimumHeight(qv::Pixels(2400));
    // Paints the chart's background, so that the label beneath does not show through it.
    Chart2d1->setAutoFillBackground(true);
    Chart2d1->hide();
    chartArea->addWidget(lblNoData, 0, 0);
    // Both widgets share cell 0, 0, which a grid layout allows. The chart lies on top because it
    // was created after the label, so swapping the two creations would let the label cover the
    // chart.
    chartArea->addWidget(Chart2d1, 0, 0);
    right->addLayout(chartArea, 1);
    // The two group boxes are the parents of their own radio buttons, so choosing a chart type
    // leaves the date range alone and the other way round.
    auto* fraType = named(new QGroupBox(QStringLiteral("Chart Type"), page), QStringLiteral("fraType"));
    auto* typeRow = new QHBoxLayout(fraType);
    for (int i = 0; i < 2; ++i) {
        optChart.append(named(new QRadioButton(i == 0 ? QStringLiteral("Bar") : QStringLiteral("Line"), fraType),
                              IndexedName("optChart", i)));
        typeRow->addWidget(optChart[i]);
    }
    optChart[0]->setChecked(true);
    auto* fraRange = named(new QGroupBox(QStringLiteral("Date Range"), page), QStringLiteral("fraRange"));
    auto* rangeRow = new QHBoxLayout(fraRange);
    // The date range is kept under 1 and 2, unlike optChart, which starts at 0: 1 is the past year
    // and 2 the past month, and there is no entry 0.
    for (int i = 1; i <= 2; ++i) {
        optData.insert(i, named(new QRadioButton(i == 1 ? QStringLiteral("Past Year") : QStringLiteral("Past Month"), fraRange),
                                IndexedName("optData", i)));
        rangeRow->addWidget(optData[i]);
    }
    optData[1]->setChecked(true);
    right->addWidget(fraType);
    right->addWidget(fraRange);
    cmdAllChart = named(new QPushButton(QStringLiteral("Show All Chart"), page), QStringLiteral("cmdAllChart"));
    right->addWidget(cmdAllChart);
    right->addStretch();
    // The chart shares the page with the list, room for its turned month names.
    layout->addLayout(right, 2);
    // The sales list starts in date order (sort column 1, ascending).
    ctSales->setColumnSortsByValue(2, true);
    // Set by name at run time, so a misspelt name would compile and simply leave the wanted
    // property unset; readers must use exactly this spelling.
    ctSales->setProperty("SortDirection", 0);
}

void frmCompanies::designDiary(QWidget* page)
{
    // The columns above, and under them a row for the side list's check box.
    auto* pageLayout = new QVBoxLayout(page);
    auto* layout = new QHBoxLayout;
    pageLayout->addLayout(layout, 1);
    auto* left = new QVBoxLayout;
    mvwDiary = named(new QCalendarWidget(page), QStringLiteral("mvwDiary"));
    // The calendar's table of days is read by the month and year it shows.
    const auto nameMonth = [this](int year, int month) {
        // The standalone form is the month's name as it is written without a day, which differs
        // from the form inside a date in some languages. The result reads like "March 2024".
        const QString shown = QLocale().standaloneMonthName(month) + QLatin1Char(' ') + QString::number(year);
        mvwDiary->setAccessibleName(shown);
        // The name looked up is one Qt gives a part inside its calendar. If no such part is found
        // the pointer is null and the step is skipped, leaving that view with its usual name.
        if (auto* days = mvwDiary->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview")))
            days->setAccessibleName(shown);
    };
    // Its arrows are read by what they do.
    for (const auto& [arrow, name] : {std::pair{"qt_calendar_prevmonth", "Previous month"}, std::pair{"qt_calendar_nextmonth", "Next month"}})
        if (auto* button = mvwDiary->findChild<QWidget*>(QLatin1String(arrow)))
            button->setAccessibleName(QString::fromLatin1(name));
    connect(mvwDiary, &QCalendarWidget::currentPageChanged, mvwDiary, nameMonth);
    // The signal comes only when the shown page changes, so the month on show at the start has to
    // be named by a direct call.
    nameMonth(mvwDiary->yearShown(), mvwDiary->monthShown());
    left->addWidget(mvwDiary);
    auto* fraUsers = named(new QGroupBox(QStringLiteral("Show information for"), page), QStringLiteral("fraUsers"));
    auto* usersLayout = new QVBoxLayout(fraUsers);
    const char* userCaptions[] = {"Current User &Only", "All &Users", "&Selected Users Only"};
    for (int i = 0; i < 3; ++i) {
        // The position in optUsers is the choice: 0 the current user, 1 all users, 2 those
        // selected in the list below. None of the three is checked here.
        optUsers.append(named(new QRadioButton(QString::fromLatin1(userCaptions[i]), fraUsers), IndexedName("optUsers", i)));
        usersLayout->addWidget(optUsers[i]);
    }
    left->addWidget(fraUsers);
    lstSelectedUsers = named(new QListWidget(page), QStringLiteral("lstSelectedUsers"));
    // A click switches one user on or off and leaves the others as they are, with no Ctrl key
    // needed.
    lstSelectedUsers->setSelectionMode(QAbstractItemView::MultiSelection);
    lstSelectedUsers->setToolTip(QStringLiteral("Click to select multiple users"));
    left->addWidget(buddyLabel(QStringLiteral("Select users below"), lstSelectedUsers, page, QStringLiteral("lblSelectedUsers")));
    left->addWidget(lstSelectedUsers, 1);
    // Added without a stretch factor, so this column keeps about its preferred width, and the room
    // to spare goes to the views and the side lists in the proportion 2 to 1.
    layout->addLayout(left);

    // The day view and, in its place, the week calendar.
    ctAppt = named(new vb::DayView(page), QStringLiteral("ctAppt"));
    ctAppt->setToolTip(QStringLiteral("Create an appointment by selecting time and type the required text"));
    // Three users side by side before the side list has more than its least width.
    ctAppt->setSizePolicy(QSizePolicy::MinimumExpanding, ctAppt->sizePolicy().verticalPolicy());
    ctWeek = named(new vb::WeekCalendar(page), QStringLiteral("ctWeek"));
    // Both views sit in the same layout with equal stretch. While one is hidden the other gets the
    // whole height; showing both together would split it between them.
    ctWeek->hide();
    auto* views = new QVBoxLayout;
    lblDay = named(new QLabel(page), QStringLiteral("lblDay"));
    views->addWidget(lblDay);
    views->addWidget(ctAppt, 1);
    views->addWidget(ctWeek, 1);
    layout->addLayout(views, 2);

    auto* side = new QVBoxLayout;
    // The two options sit in a box of their own: radio buttons exclude each other across
    // everything below their parent, and the users' options are below the page too.
    auto* fraShow = named(new QWidget(page), QStringLiteral("fraShow"));
    // One above the other: side by side they would take the width the day view's five days need.
    auto* showRow = new QVBoxLayout(fraShow);
    showRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        optShow.append(named(new QRadioButton(i == 0 ? QStringLiteral("Tasks To Do") : QStringLiteral("Calls Due Today"), fraShow),
                             IndexedName("optShow", i)));
        showRow->addWidget(optShow[i]);
    }
    // Has to agree with the lists below: the tasks list starts visible and the calls list is
    // hidden.
    optShow[0]->setChecked(true);
    optShow[1]->setToolTip(QStringLiteral("Calls Due for All Users"));
    side->addWidget(fraShow);
    ctTasks = gridList(page, QStringLiteral("ctTasks"), {"Who", "Description", "Priority", "Agreed", "Done"},
                       QStringLiteral("Tasks To Do"));
    ctCalls = gridList(page, QStringLiteral("ctCalls"), {"Who", "Contact", "Phone", "Due Date"},
                       QStringLiteral("Calls Due Today"));
    // The two lists take turns in the same place, so whatever shows one needs to hide the other.
    ctCalls->hide();
    // The lists take the third of the width the day view leaves them, scrolling sideways when
    // their columns need more: the users' columns of the day view come first.
    for (vb::GridList* list : {ctTasks, ctCalls})
        list->setSizePolicy(QSizePolicy::Ignored, list->sizePolicy().verticalPolicy());
    side->addWidget(ctTasks, 1);
    side->addWidget(ctCalls, 1);
    chkShowExtra = named(new QCheckBox(QStringLiteral("Show extra details of tasks - Double-click entry above to edit task"),
                                       page),
                         QStringLiteral("chkShowExtra"));
    layout->addLayout(side, 1);
    // Its long caption takes the width of the day view and the side list together, ending
    // under the list it belongs to, so it shows whole at a larger desktop font too.
    pageLayout->addWidget(chkShowExtra, 0, Qt::AlignRight);
}

void frmCompanies::designPlanner(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* navRow = new QHBoxLayout;
    const char* navCaptions[] = {"&Previous Year", "&Next Year"};
    for (int i = 0; i < 2; ++i)
        cmdNav.append(named(new QPushButton(QString::fromLatin1(navCaptions[i]), page), IndexedName("cmdNav", i)));
    // The buttons go to the two ends of the row with the stretch between them; index 0 is the
    // previous year and index 1 the next.
    navRow->addWidget(cmdNav[0]);
    navRow->addStretch();
    navRow->addWidget(cmdNav[1]);
    left->addLayout(navRow);
    Label2 = named(new QLabel(QStringLiteral("Point to day for details or double click on day to go to that day in the diary."), page),
                   QStringLiteral("Label2"));
    left->addWidget(Label2);
    ctPlan = named(new vb::MonthPlanner(page), QStringLiteral("ctPlan"));
    left->addWidget(ctPlan, 1);
    layout->addLayout(left, 3);

    auto* side = new QVBoxLayout;
    lstUser = named(new QListWidget(page), QStringLiteral("lstUser"));
    lblSelect = buddyLabel(QStringLiteral("Select a user"), lstUser, page, QStringLiteral("lblSelect"));
    side->addWidget(lblSelect);
    side->addWidget(lstUser, 1);
    const char* decodeCaptions[] = {" ", " ", " = All Day Appointment", " = Timed Appointment",
                                    "Click on colour bar below to change value",
                                    "Click on a user in the list above to see their colour decode"};
    // Six labels in three pairs: 0 and 1 are the colour bars, 2 and 3 the meanings beside them, 4
    // and 5 the hints. The index decides the settings, so background filling goes to the bars and
    // word wrap to the hints.
    for (int i = 0; i < 6; ++i) {
        auto* label = named(new QLabel(QString::fromLatin1(decodeCaptions[i]), page), IndexedName("lblDecode", i));
        // Without this a label leaves its background unpainted, and a colour given to its palette
        // would not be seen.
        label->setAutoFillBackground(i < 2);
        label->setWordWrap(i >= 4);
        lblDecode.append(label);
    }
    // The hints come last in the array but are placed first, since the text of number 4 speaks of
    // the colour bar below it.
    side->addWidget(lblDecode[4]);
    side->addWidget(lblDecode[5]);
    // Pairs each bar with the label two places on: 0 with " = All Day Appointment" and 1 with " =
    // Timed Appointment".
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        // The bars carry just a blank as text, so a fixed size is what makes them wide enough to
        // see and to click.
        lblDecode[i]->setFixedSize(40, 16);
        row->addWidget(lblDecode[i]);
        row->addWidget(lblDecode[i + 2], 1);
        side->addLayout(row);
    }
    lblFrozen = named(new QLabel(QStringLiteral("Detail Frozen"), page), QStringLiteral("lblFrozen"));
    side->addWidget(lblFrozen);
    lblDetails = named(new QLabel(QStringLiteral("Detail appointment"), page), QStringLiteral("lblDetails"));
    side->addWidget(lblDetails);
    txtDetail = named(new QTextEdit(page), QStringLiteral("txtDetail"));
    // The text can be selected and scrolled but not typed over; it changes through code alone.
    txtDetail->setReadOnly(true);
    vb::nameByLabel(lblDetails, txtDetail);
    txtDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    side->addWidget(txtDetail, 1);
    dlgColour = new vb::CommonDialog(page);
    // By the convention of the Visual Basic control, this turns Cancel into an error instead of a
    // quiet return, so code that opens the colour dialog has to expect one.
    dlgColour->CancelError = true;
    layout->addLayout(side, 1);
}
