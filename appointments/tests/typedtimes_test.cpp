// The times typed into the time lists of every appointment window, each window opened as the
// user opens it: a text that is no time is refused in words, the window open with what was
// typed and nothing written; a time the user means is stored as meant.
#include "apptenv.h"

#include "mainwindow/frmcompanies.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"

#include <QCheckBox>
#include <QTest>

using namespace qvtest;

namespace {

class TypedTimes : public AppointmentEnv {};

// Types into a time list as the user does: what it held selected, then the keys.
void typeInto(vb::TimeCombo& list, const QString& text)
{
    list.setFocus();
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), text);
}

// Each time list of each window (New Single, View/Edit Appointment by a double-click and from
// the Summary page, the rest of a series, New Repeating, the repeating window of New All Day
// with All Day cleared, New Meeting and View/Edit Meeting) given "9:30pm", "12:00 am", "9::5",
// "1:3:" and "14::3" (and a time in the diary's own form): a text that is no time gets the box
// "Incorrect Time Format", the window stays open with the text selected in its list and no row
// changes; "9:30pm" is 21:30 and "12:00 am" midnight, as the call window reads them (as an end,
// midnight comes before any start, and the window says so). Once such a text went on as 00:00
// after a box "Error in TimeToInteger" and the window closed as saved.
TEST_P(TypedTimes, ATextThatIsNoTimeIsRefusedInWordsAndATimeIsStoredAsTheUserMeansIt)
{
    struct Road {
        const char* name;
        std::function<void()> open;
        // The windows the user passes on the way, each with what is done in it, before the one
        // with the time lists.
        QList<std::pair<const char*, std::function<void(QDialog&)>>> before;
        const char* window;
        // What the window needs besides the times to save.
        std::function<void(QDialog&)> fill;
        // The answers to the questions of a save that goes on.
        QList<int> answers;
    };
    const auto menu = [](const char* tool) {
        return [tool] { frmCompanies::instance().tool("miAppointments", tool).action()->trigger(); };
    };
    const auto doubleClick = [this](const char* key) {
        return [this, key] {
            vb::DayView& v = openDiary();
            const int i = v.FindItem(key);
            ASSERT_GT(i, 0) << key;
            QTest::mouseDClick(&v, Qt::LeftButton, Qt::NoModifier, v.ItemRect(i).center());
        };
    };
    const auto fromSummary = [this](const char* key) {
        return [this, key] {
            openDiary();
            frmCompanies& w = frmCompanies::instance();
            w.tabPages->setCurrentPage(0);
            for (int row = 0; row < w.ctApptSum->RowCount(); ++row)
                if (w.ctApptSum->RowData(row) == key)
                    w.ctApptSum->setSelectedRow(row);
            ASSERT_EQ(w.ctApptSum->RowData(w.ctApptSum->SelectedRow()), key);
            emit w.ctApptSum->DblClick();
        };
    };
    const auto untilTwoWeeks = [](QDialog& d) { d.findChild<vb::DatePicker*>("dtpRepeatEnd")->setDate(Monday.addDays(14)); };
    const Road roads[] = {
        {"New Single", menu("miNewSingle"), {}, "frmSingleAppt", {}, {}},
        {"View/Edit Appointment by a double-click", doubleClick("A1"), {}, "frmSingleAppt", {}, {}},
        {"View/Edit Appointment from the Summary page", fromSummary("A1"), {}, "frmSingleAppt", {}, {}},
        {"the rest of a series by a double-click", doubleClick("W0"), {}, "frmSingleAppt", {}, {vb::vbYes}},
        {"New Repeating", menu("miNewRepeating"), {}, "frmRepeatAppt", untilTwoWeeks, {}},
        {"New All Day, repeating, All Day cleared", menu("miNewAllDay"),
         {{"frmAllDay", [](QDialog& d) { d.findChild<QPushButton*>("cmdRepeat")->click(); }}}, "frmRepeatAppt",
         [untilTwoWeeks](QDialog& d) {
             untilTwoWeeks(d);
             d.findChild<QCheckBox*>("chkAllDay")->click();
         },
         {}},
        {"New Meeting", menu("miNewMeeting"), {}, "frmMeeting",
         [](QDialog& d) { chooseUsers(*d.findChild<QListWidget*>("lstUser"), {"Anna", "Bob"}); }, {}},
        {"View/Edit Meeting by a double-click", doubleClick("M1"), {}, "frmMeeting", {}, {vb::vbOK}},
    };
    const struct {
        const char* start;
        const char* end;
        const char* stored;   // "start-end" in minutes, or nullptr where refused
        const char* box;      // the refusal's box
        const char* refused;  // the list it takes the user to
    } cases[] = {
        {"9:30pm", "22:00", "1290-1320", nullptr, nullptr},
        {"12:00 am", "10:00", "0-600", nullptr, nullptr},
        {"9::5", "10:00", nullptr, "Incorrect Time Format", "cboStart"},
        {"1:3:", "10:00", nullptr, "Incorrect Time Format", "cboStart"},
        {"14::3", "15:00", nullptr, "Incorrect Time Format", "cboStart"},
        {"08:15", "9:30pm", "495-1290", nullptr, nullptr},
        {"08:15", "12:00 am", nullptr, "Time Error", nullptr},
        {"08:15", "9::5", nullptr, "Incorrect Time Format", "cboEnd"},
        {"08:15", "1:3:", nullptr, "Incorrect Time Format", "cboEnd"},
        {"08:15", "14::3", nullptr, "Incorrect Time Format", "cboEnd"},
        {"7:5", "08:15", "425-495", nullptr, nullptr},
        {"9 : 30", "10 :00", "570-600", nullptr, nullptr},
    };
    for (const Road& road : roads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ": \"" + c.start + "\" to \"" + c.end + "\"");
            exec("DELETE FROM Reminders");
            exec("DELETE FROM Diary");
            addAppt("A1", "Anna", Monday, 600, 660, "Dentist");
            for (int week = 0; week < 3; ++week)
                addAppt(QString("W%1").arg(week), "Anna", Monday.addDays(7 * week), 600, 660, "Team", "Anna4-1");
            addAppt("M1", "Anna", Monday, 720, 780, "Plan", "Anna7-u");
            addAppt("M2", "Bob", Monday, 720, 780, "Plan", "Anna7-u");
            const QStringList before = rows();

            ModalScript dialogs;
            MsgBoxScript boxes(c.stored ? road.answers : QList<int>{});
            for (const auto& [name, drive] : road.before)
                dialogs.expect(name, drive);
            bool stayed = false;
            QString selected;
            dialogs.expect(road.window, [&](QDialog& d) {
                if (road.fill)
                    road.fill(d);
                d.findChild<QPlainTextEdit*>("txtDetails")->setPlainText("Typed");
                auto* start = d.findChild<vb::TimeCombo*>("cboStart");
                auto* end = d.findChild<vb::TimeCombo*>("cboEnd");
                typeInto(*start, c.start);
                typeInto(*end, c.end);
                ASSERT_EQ(start->currentText(), c.start);
                ASSERT_EQ(end->currentText(), c.end);
                d.findChild<QPushButton*>("cmdCreate")->click();
                stayed = d.isVisible();
                if (c.refused)
                    selected = d.findChild<vb::TimeCombo*>(c.refused)->lineEdit()->selectedText();
                if (stayed)
                    d.findChild<QPushButton*>("cmdCancel")->click();
            });
            road.open();
            EXPECT_EQ(dialogs.pending(), 0);

            if (!c.stored) {
                EXPECT_TRUE(stayed);
                EXPECT_EQ(boxes.count(), 1);
                if (boxes.count() > 0)
                    EXPECT_EQ(boxes.shown().first().title, c.box);
                if (c.refused)
                    EXPECT_EQ(selected, c.refused == QString("cboStart") ? c.start : c.end);
                EXPECT_EQ(rows(), before);
                continue;
            }
            EXPECT_FALSE(stayed);
            for (const vb::MsgBoxCall& box : boxes.shown())
                EXPECT_TRUE(box.title != "Incorrect Time Format" && box.title != "Time Error"
                            && box.title != "Error in TimeToInteger")
                    << box.title.toStdString();
            QStringList typed;
            for (const QString& row : rows("Detail = 'Typed'"))
                typed << row.section(' ', 2, 2);
            typed.removeDuplicates();
            EXPECT_EQ(typed, QStringList{c.stored});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, TypedTimes, ::testing::Values(adodb::Backend::File), backendName);

} // namespace
