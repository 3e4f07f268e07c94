// The ways into the dialogs: the appointment type chooser, the menu commands, and the way
// from a contact's appointment back to its company.
#include "apptenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/datacontrol.h"

using namespace qvtest;

namespace {

// Opens the appointment dialogs through the type chooser and through the menu commands, and
// follows a contact's appointment back to its company. Handlers are queued in the order the
// windows should appear, before the call that opens them, and each closes its window so that the
// call can return. The appointment dialogs are only cancelled here, so the rows the last test
// needs are written by the test itself.
class Entries : public AppointmentEnv {};

TEST_P(Entries, TheChooserHandsOverToTheChosenDialogAndCancelOpensNone)
{
    frmCompanies& w = frmCompanies::instance();
    openDiary();
    w.tabPages->setCurrentPage(8);
    ModalScript dialogs;
    const char* captions[] = {"Create Single Appointment", "Single All Day Appointment", "Add Repeating Appointment",
                              "Create Single Meeting"};
    const char* names[] = {"frmSingleAppt", "frmAllDay", "frmRepeatAppt", "frmMeeting"};
    for (int option = 0; option < 4; ++option) {
        // Stays empty if the dialog never opens, so the caption check fails then too.
        QString shown;
        dialogs.expect("frmAppointmentType", [&](QDialog& chooser) {
            EXPECT_EQ(chooser.windowTitle(), "Select Appointment Type");
            auto* opt = chooser.findChild<QRadioButton*>(QString("optType(%1)").arg(option));
            // A failure leaves only this handler, ahead of the click through the pointer; the test
            // itself goes on.
            ASSERT_NE(opt, nullptr);
            // The first option must be preselected at each opening, even after an earlier round
            // chose another.
            EXPECT_EQ(chooser.findChild<QRadioButton*>("optType(0)")->isChecked(), true);
            opt->click();
            chooser.findChild<QPushButton*>("cmdContinue")->click();
        });
        dialogs.expect(names[option], [&](QDialog& d) {
            EXPECT_FALSE(qobject_cast<QDialog*>(w.findChild<QDialog*>("frmAppointmentType"))->isVisible());
            shown = d.windowTitle();
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
        w.ProcessAddNew();
        EXPECT_EQ(shown, captions[option]);
    }
    dialogs.expect("frmAppointmentType", [](QDialog& chooser) { chooser.findChild<QPushButton*>("cmdCancel")->click(); });
    MsgBoxScript boxes;
    w.ProcessAddNew();
    // Four rounds of chooser and dialog, then the cancelled chooser: 4 * 2 + 1 = 9.
    EXPECT_EQ(dialogs.shown().size(), 9);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(keys().isEmpty());
}

TEST_P(Entries, TheNewCommandsOpenTheirDialogsWithoutAMessage)
{
    openDiary();
    ModalScript dialogs;
    // One script spans the four commands, so the count at the end covers them all.
    MsgBoxScript boxes;
    const struct {
        const char* tool;
        const char* dialog;
    } commands[] = {{"miNewSingle", "frmSingleAppt"},
                    {"miNewAllDay", "frmAllDay"},
                    {"miNewRepeating", "frmRepeatAppt"},
                    {"miNewMeeting", "frmMeeting"}};
    for (const auto& c : commands) {
        dialogs.expect(c.dialog, [](QDialog& d) { d.findChild<QPushButton*>("cmdCancel")->click(); });
        qv::RunMenuChoice(c.tool, 7);
    }
    EXPECT_EQ(dialogs.shown(), (QStringList{"frmSingleAppt", "frmAllDay", "frmRepeatAppt", "frmMeeting"}));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_P(Entries, ViewContactGoesToTheCompanyOfTheAppointmentsContact)
{
    // A second company gives the final check its meaning: with Acme alone, the right record could
    // be current without any move.
    const long other = addCompany("Other Ltd");
    const long acme = addCompany("Acme O'Brien");
    exec("INSERT INTO CompanyContacts (CompanyId, FirstName, LastName) VALUES (?, 'Lou', 'Loose')", {qlonglong(acme)});
    const QString contact = column("SELECT ContactId FROM CompanyContacts").value(0);
    // The contact's id stands before ZZZ, so id 5 would give 5ZZZAnna1F. The three keys after it
    // each miss this in their own way: a name before ZZZ, no ZZZ at all, and a number that no
    // contact has.
    addAppt(contact + "ZZZAnna1F", "Anna", Monday, 600, 660, "Renewal");
    addAppt("AnnaZZZ12", "Anna", Monday, 700, 760, "Not a contact");
    addAppt("Anna77", "Anna", Monday, 800, 860, "Own");
    addAppt("999999ZZZAnna2", "Anna", Monday, 900, 960, "Gone");
    frmCompanies& w = frmCompanies::instance();
    vb::DayView& v = openDiary();
    Q_UNUSED(other);
    const struct {
        QString key;
        const char* box;
    } refused[] = {{"AnnaZZZ12", "This appointment is not associated with any contact"},
                   {"Anna77", "This appointment is not associated with any contact"},
                   {"999999ZZZAnna2", "This contact has been deleted."}};
    for (const auto& r : refused) {
        v.setSelectedItem(v.FindItem(r.key));
        // A fresh script each round keeps the count at 1 per refusal instead of adding up.
        MsgBoxScript boxes;
        qv::RunMenuChoice("miViewContact", 7);
        ASSERT_EQ(boxes.count(), 1) << r.key.toStdString();
        EXPECT_EQ(boxes.last().prompt, r.box);
        EXPECT_EQ(boxes.last().title, "No Contact");
        EXPECT_EQ(w.tabPages->currentPage(), 7);
    }
    v.setSelectedItem(v.FindItem(contact + "ZZZAnna1F"));
    MsgBoxScript boxes;
    qv::RunMenuChoice("miViewContact", 7);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(w.tabPages->currentPage(), 1);
    vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
    EXPECT_EQ(rs.fields("CompanyId").value().toLongLong(), acme);
    EXPECT_EQ(rs.filter(), "");
    // Both companies are still there with no filter set, so the command moved to Acme and did not
    // narrow the records to it.
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_TRUE(w.windowTitle().endsWith("Acme O'Brien")) << w.windowTitle().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, Entries, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
