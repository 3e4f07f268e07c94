/*
 * Builds the diary's search dialog, finds appointments whose details or location contain the typed
 * text, and takes the user to the chosen one's day. A search fills the results grid with formatted
 * text, and a double-click reads the user and date back out of those cells, so the two must agree
 * on column order and date format. Before moving the calendar, the double-click may switch the
 * diary to show all users, so that the chosen appointment can be seen. Leaving without a choice
 * restores the main window's menus, search button and page.
 */
#include "frmsearchdiary.h"

#include "diarystore.h"
#include "moddiary.h"

#include "customise/colourscheme.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "startup/modglobals.h"
#include "startup/registerdatabase.h"
#include "startup/regioninfo.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace qv;

frmSearchDiary::frmSearchDiary(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchDiary"));
    setWindowTitle(QStringLiteral("Diary Search"));
    // CustomizeWindowHint drops the default title bar buttons, and only the title is asked back,
    // so there is no close button; Escape still closes the dialog through reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Enter the appointment text you wish to search for.  The text can exist in "
                                             "either the Location or Details part of the appointment."),
                              this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout;
    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(QStringLiteral("txtSubject"));
    row->addWidget(txtSubject, 1);
    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // As the default button it also answers Enter in the text box.
    cmdSearch->setDefault(true);
    row->addWidget(cmdSearch);
    layout->addLayout(row);
    ctSearchResults = new vb::GridList(this);
    ctSearchResults->setObjectName(QStringLiteral("ctSearchResults"));
    ctSearchResults->setColumnCount(5);
    const char* headings[] = {"Date", "Time", "User", "Location", "Details"};
    const int widths[] = {150, 110, 90, 120, 220};
    // Grid columns count from 1 while the two arrays count from 0, hence c - 1: column 3 takes
    // "User" and width 90.
    for (int c = 1; c <= 5; ++c) {
        ctSearchResults->setColumnHeading(c, QString::fromLatin1(headings[c - 1]));
        ctSearchResults->setColumnWidth(c, widths[c - 1]);
    }
    ctSearchResults->setTitle(QStringLiteral("Search Results"));
    layout->addWidget(ctSearchResults, 1);
    auto* hint = new QLabel(QStringLiteral("Double-click on a listed appointment to view that day in the diary"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    resize(760, 420);
    connect(cmdSearch, &QPushButton::clicked, this, &frmSearchDiary::cmdSearch_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSearchDiary::cmdCancel_Click);
    connect(ctSearchResults, &QAbstractItemView::doubleClicked, this, &frmSearchDiary::ctSearchResults_DblClick);
    ApplySchemeToForm(*this);
}

// Escape reaches QDialog::reject(), so it is sent through the Cancel handler to restore the main
// window as well. That handler ends with done(), not reject(), which keeps the two from calling
// each other without end.
void frmSearchDiary::reject()
{
    cmdCancel_Click();
}

void frmSearchDiary::cmdSearch_Click()
{
    try {
        adodb::Connection cn = diary::Open();
        // The typed text is a bound value: an apostrophe in it is only text, and the
        // back end's LIKE reads nothing else of it as a pattern but the wildcards added here.
        const QString text = cn.dialect().likePattern(txtSubject->text());
        // Typing dent gives %dent%, which matches the text anywhere in a column. The pattern is
        // bound twice, once for each placeholder.
        const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("SELECT Date, StartTime, EndTime, Who, Location, Detail FROM Diary "
                           "WHERE Detail LIKE ? OR Location LIKE ? ORDER BY Date"),
            adodb::LockType::ReadOnly, {pattern, pattern});
        // Leaving here, before ClearRows, keeps the results of an earlier search on show.
        if (rs.bof() && rs.eof()) {
            vb::MsgBox(QStringLiteral("There are no appointments that match that criteria. Try again."), vb::vbExclamation,
                       QStringLiteral("Nothing Found"));
            return;
        }
        ctSearchResults->ClearRows();
        for (; !rs.eof(); rs.moveNext()) {
            // The order must follow the headings, as ctSearchResults_DblClick reads the date from
            // column 1 and the user from column 3. Start 570 and end 600 show as "09:30 to 10:00".
            const QStringList cells = {
                QLocale::system().toString(rs.fields(0).value().toDate(), gstrDateFormat),
                TimeFromInteger(rs.fields(1).value().toInt()) + QStringLiteral(" to ") + TimeFromInteger(rs.fields(2).value().toInt()),
                rs.fields(3).value().toString(), rs.fields(4).value().toString(), rs.fields(5).value().toString()};
            ctSearchResults->AddRow(cells.join(QLatin1Char(';')));
        }
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(diary::NumberAndDescription(e), vb::vbOKOnly, QStringLiteral("frmSearchContacts"));
    }
}

void frmSearchDiary::ctSearchResults_DblClick()
{
    const int row = ctSearchResults->SelectedRow();
    if (row < 0)
        return;
    frmCompanies& w = frmCompanies::instance();
    const QString user = ctSearchResults->CellText(row, 3);
    // Option 0 shows just the current user and option 2 the users selected in the list. With
    // option 0, a row of another user counts as hidden; with option 1 no row does.
    const bool hidden = (gintDisplayOptions == 0 && user != gstrCurrentUser)
        || (gintDisplayOptions == 2 && !IsCurrentUserSelected(user));
    if (hidden) {
        vb::MsgBox(QStringLiteral("This user is not currently viewed. The diary options will be changed to view "
                                  "appointments for all users."),
                   vb::vbInformation, QStringLiteral("Options Change"));
        StoreSetting(HKEY_CURRENT_USER, QStringLiteral("DisplayOptions"), QStringLiteral("1"));
        // The option is ticked while the old choice is still in force: its handling (which
        // does nothing for the choice already in force) empties the view, builds the user
        // columns again and reloads the day.
        if (gintDiaryViewDays != 5)
            w.optUsers[1]->setChecked(true);
        // Needed even where the button is left alone, in the five-day view, so that the running
        // program agrees with the stored setting.
        gintDisplayOptions = 1;
    }
    // Parsed with the same locale and format that cmdSearch_Click wrote it with; change both
    // together. A date that can't be read leaves the calendar where it is, and the dialog still
    // closes.
    const QDate date = QLocale::system().toDate(ctSearchResults->CellText(row, 1), gstrDateFormat);
    if (date.isValid())
        w.mvwDiary->setSelectedDate(date);
    done(QDialog::Accepted);
}

void frmSearchDiary::cmdCancel_Click()
{
    frmCompanies& w = frmCompanies::instance();
    w.RestoreMenus();
    w.SetSearchPressed(false);
    w.tabPages->setCurrentPage(7);
    done(QDialog::Rejected);
}

// The name must match exactly, case included, and its entry must be highlighted: being in the list
// is not enough.
bool frmSearchDiary::IsCurrentUserSelected(const QString& strUser)
{
    const QListWidget* list = frmCompanies::instance().lstSelectedUsers;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected() && list->item(i)->text() == strUser)
            return true;
    return false;
}
