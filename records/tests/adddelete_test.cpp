// The Add New and Delete commands by page and by the control that had the focus.
#include "recordenv.h"

#include "platform/chart.h"
#include "platform/dayview.h"

#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include "platform/weekcalendar.h"

#include <QDialog>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>

using namespace qvtest;

namespace {

// Checks what the Add New and Delete commands do for the page shown and the control remembered in
// ctlPreviousControl. Both are driven by tables: a row sets the page, then the control, calls
// ProcessAddNew or ProcessDelete, and compares the window or message box that came up with the
// expected one. Windows that open are closed again by closeDialog, which presses cmdClose or,
// where a window has none, cmdCancel. The tests run against real rows, so they can also show that
// no company row was begun and nothing was deleted.
void closeDialog(QDialog& d)
{
    auto* close = d.findChild<QPushButton*>("cmdClose");
    (close ? close : d.findChild<QPushButton*>("cmdCancel"))->click();
}

// Expected result of one Add New: either dialog or box is filled, never both. A row with a dialog
// also requires that no message box came up, and the other way round.
struct Outcome {
    QString dialog;   // the window shown, or ""
    QString box;      // the prompt of the box shown, or ""
    // Compared only when box is filled. Left empty, it stands for the title "Quorvia", which the
    // loop puts in.
    QString title;
};

// The current user is a diary user, as the log-on leaves it: the diary page can show them.
class Dispatch : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        // Inserted after the base set-up and before a test calls load(), so the window finds the
        // user there when it loads.
        exec("INSERT INTO DiaryUsers (Who) VALUES (?)", {qv::gstrCurrentUser});
    }
};

TEST_F(Dispatch, AddNewOpensWhatBelongsToThePageAndTheFocusedList)
{
    // With a company present, Add New on the contacts list opens frmNewContact. Without one it
    // asks for details first, as the next test shows.
    addCompany("Acme", "A1");
    frmCompanies& w = load();
    w.lstUser->addItems({"All Users", "Anna"});
    // Page 7 has five rows because the remembered control decides the outcome there. Pages 3 and 6
    // come once connected and once offline, where a refusal replaces the window.
    const struct {
        int page;
        QWidget* focused;
        bool offline;
        Outcome outcome;
    } cases[] = {
        {0, nullptr, false, {"", "Cannot add here", "Error Adding"}},
        {1, w.ctContacts, false, {"frmNewContact", "", ""}},
        {5, w.ctContacts, false, {"frmNewContact", "", ""}},
        {2, nullptr, false, {"frmNewCall", "", ""}},
        {3, nullptr, false, {"frmNewMail", "", ""}},
        {3, nullptr, true,
         {"", "You cannot add or edit mail shot details while running disconnected from the network", "Not Allowed"}},
        {4, nullptr, false, {"frmNewRequest", "", ""}},
        {6, nullptr, false, {"frmNewSales", "", ""}},
        {6, nullptr, true, {"", "You cannot add or edit sale details while running disconnected from the network",
                            "Not Allowed"}},
        {7, w.ctAppt, false, {"frmAppointmentType", "", ""}},
        {7, w.ctWeek, false, {"frmAppointmentType", "", ""}},
        {7, w.ctCalls, false,
         {"", "You are currently looking at the Calls to Make and and to add a new call edit the \r\nContact information "
              "on the Records page.", ""}},
        {7, w.ctTasks, false, {"frmNewTask", "", ""}},
        {7, w.txtFields[1], false, {"", "You need to click on the appointment section or task section first", ""}},
        {8, nullptr, false, {"frmAppointmentType", "", ""}},
    };
    for (const auto& c : cases) {
        // Set afresh for each row, so an offline row cannot affect the one after it.
        qv::gstrDataExt = c.offline ? ".ofl" : ".dat";
        w.tabPages->setCurrentPage(c.page);
        // Set after the page, so that whatever changing the page does to the remembered control is
        // overwritten.
        w.ctlPreviousControl = c.focused;
        ModalScript dialogs;
        if (!c.outcome.dialog.isEmpty())
            dialogs.expect(c.outcome.dialog, closeDialog);
        MsgBoxScript boxes;
        w.ProcessAddNew();
        // The whole list is compared, so a second window fails the row as much as a missing one.
        // For page 3 offline the list must be empty and the box count 1.
        EXPECT_EQ(dialogs.shown(), c.outcome.dialog.isEmpty() ? QStringList() : QStringList{c.outcome.dialog})
            << "page " << c.page;
        if (c.outcome.box.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0) << "page " << c.page;
        } else {
            // An assertion that stops the test, since last() below needs a box to look at.
            ASSERT_EQ(boxes.count(), 1) << "page " << c.page;
            EXPECT_EQ(boxes.last().prompt, c.outcome.box);
            EXPECT_EQ(boxes.last().title, c.outcome.title.isEmpty() ? "Quorvia" : c.outcome.title);
        }
        // Adding a contact, call or task must not leave the company recordset in the middle of an
        // add.
        EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::None) << "page " << c.page;
    }
    qv::gstrDataExt = ".dat";

    // On the company and extra-fields pages anything else adds a company.
    for (int page : {1, 5}) {
        w.tabPages->setCurrentPage(page);
        w.ctlPreviousControl = w.txtFields[6];
        w.ProcessAddNew();
        EXPECT_EQ(w.datPrimaryRS->Recordset().editMode(), adodb::EditMode::Add) << page;
        // Ends the add begun here. Otherwise the pass for page 5 would start with an empty new row
        // still pending.
        w.UndoChanges();
    }
    // No control remembered.
    w.tabPages->setCurrentPage(1);
    // Even on page 1, where a text field would start a new company, having no remembered control
    // gives the message seen on page 7.
    w.ctlPreviousControl = nullptr;
    MsgBoxScript boxes;
    w.ProcessAddNew();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "You need to click on the appointment section or task section first");
}

TEST_F(Dispatch, AddNewWithTheContactsListFocusedAndNoCompanyAsksForDetails)
{
    frmCompanies& w = load();
    w.ctlPreviousControl = w.ctContacts;
    MsgBoxScript boxes;
    w.ProcessAddNew();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Enter some record or address details first");
    EXPECT_EQ(boxes.last().title, "No Details Entered");
}

TEST_F(Dispatch, DeleteRefusesWhatCannotBeDeletedWhereItIs)
{
    const long id = addCompany("Acme", "A1");
    addContact(id, "Ann", "Ash");
    addContact(id, "Bob", "Brown");
    frmCompanies& w = load();
    w.tabPages->setCurrentPage(1);
    // Switched on first so that both contacts can be selected together, which the first row of the
    // table relies on.
    w.ctContacts->setMultiSelect(true);
    w.ctContacts->setListSelect(0, true);
    w.ctContacts->setListSelect(1, true);

    // The company has contacts but no calls, requests or sales, so pages 2, 4 and 6 answer that
    // there is nothing to delete.
    const struct {
        int page;
        QWidget* focused;
        QString box;
        QString title;
    } cases[] = {
        {1, w.ctContacts, "You can only delete one contact at a time", "Delete Cancelled"},
        {0, nullptr, "You cannot delete here", "Quorvia"},
        {2, nullptr, "There is nothing to delete", "Delete Cancelled"},
        {4, nullptr, "There is nothing to delete", "Delete Cancelled"},
        {6, w.Chart2d1, "To delete a sale entry you need to select the sale first.", "Quorvia"},
        {6, w.ctSales, "There is nothing to delete", "Delete Cancelled"},
        {7, w.ctCalls,
         "You are currently looking at the Calls to Make and these need deleting in the \r\nContact information on the "
         "Records page.",
         "No Task or Appointment Selected"},
        {7, w.ctTasks, "You have not selected a task to delete", "Select a Task"},
        {7, w.txtFields[1],
         "To delete a task you need to select the task first.\r\nTo delete an appointment you must select it in 1-day or "
         "5-day view.",
         "No Task or Appointment Selected"},
    };
    for (const auto& c : cases) {
        w.tabPages->setCurrentPage(c.page);
        w.ctlPreviousControl = c.focused;
        MsgBoxScript boxes;
        w.ProcessDelete(false);
        ASSERT_EQ(boxes.count(), 1) << "page " << c.page;
        EXPECT_EQ(boxes.last().prompt, c.box) << "page " << c.page;
        EXPECT_EQ(boxes.last().title, c.title);
    }
    // Counted after all nine refusals: both contacts and the company must still be stored.
    EXPECT_EQ(count("SELECT * FROM CompanyContacts"), 2);
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
}

} // namespace
