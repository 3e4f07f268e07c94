// The calls-due dialog and its report, read back from the pages.
#include "printenv.h"

#include "platform/clock.h"
#include "platform/modal.h"
#include "printing/callsdue.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;
using qv::frmCallsMake;
using qv::frmCallsMakePreviewDate;

namespace {

// The clock stands at 13 December 2026 for every test, so the dialog's default week and the
// expected conditions can be written as plain dates. Tests add contacts with due() and go through
// the dialog with proceed().
class CallsDue : public PrintEnv {
protected:
    void SetUp() override
    {
        PrintEnv::SetUp();
        // A skip or fatal failure in the base SetUp ends only that method, so it has to be checked
        // again here before the database and main window are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        vb::setFixedNow(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        // The current user's calls, as stored: the main window reads it as it loads.
        setUser("DisplayOptions", "0");
        frmCompanies::instance();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skipped or failed SetUp, so nothing here relies
        // on what SetUp made. The null date-time replaces the fixed one, which would otherwise
        // carry over into later tests.
        vb::setFixedNow(QDateTime());
        PrintEnv::TearDown();
    }
    // The date argument wins over any NextCallDate already in the values.
    void due(long company, const QDate& date, const QVariantMap& values)
    {
        QVariantMap v = values;
        v["NextCallDate"] = date;
        addContact(company, v);
    }
    // Filled while the preview is open. If no preview opens, the texts stay empty and the
    // comparisons in the tests fail.
    struct Seen {
        QString filter, tag, text;
    };
    // Continue with the choices made; what the preview saw, as text.
    Seen proceed(frmCallsMake& dialog)
    {
        Seen seen;
        ModalScript windows;
        // The click below returns only after the preview has closed, so its handler must be
        // registered first. The filter, the Tag and the pages are read inside the handler, before
        // reject() ends the preview.
        windows.expect("frmCallsMakePreviewDate", [&](QDialog& d) {
            seen = {qv::gstrReportFilter, dialog.Tag, words(pdfText(pdfOf(static_cast<frmCallsMakePreviewDate&>(d))))};
            d.reject();
        });
        dialog.cmdContinue->click();
        return seen;
    }
};

TEST_P(CallsDue, TheConditionAndTitleForEachChoice)
{
    addUsers({"O'Neil"});
    setUser("UserList", "Anna;O'Neil");
    const long acme = addCompany("Acme Ltd");
    // The due dates sit on the edges of the ranges: the day before today, today, the last day of
    // the week and the day after it. The made-up surnames occur in no heading, so finding one in
    // the text means that its row was printed.
    due(acme, QDate(2026, 12, 12), {{"LastName", "Zmissed"}, {"Who", "Anna"}});
    due(acme, QDate(2026, 12, 13), {{"LastName", "Ztoday"}, {"Who", "O'Neil"}});
    due(acme, QDate(2026, 12, 20), {{"LastName", "Zlater"}});
    due(acme, QDate(2026, 12, 21), {{"LastName", "Ztoolate"}, {"Who", "Zed"}});
    // A deleted user's contact is left to no one with the empty text: the current user's too.
    due(acme, QDate(2026, 12, 19), {{"LastName", "Zfreed"}, {"Who", ""}});
    // These are compared character by character, spacing included. The apostrophe in O'Neil
    // appears doubled in the condition, as SQL needs inside a quoted text.
    const QString mine = " WHERE (Who Is Null OR Who = '' OR Who = 'Anna') AND";
    const QString all = " WHERE";
    const QString selected = " WHERE ( Who = 'Anna' OR Who = 'O''Neil') AND";
    // One row for each pairing of the three display options with missed or upcoming calls. For
    // option 0 and upcoming calls, Ztoday falls in the week but is O'Neil's, so only Zfreed (empty
    // Who) and Zlater (no Who) are left.
    const struct {
        int display;
        bool missed;
        QString filter;
        const char* header;
        QStringList shown;
    } rows[] = {
        {0, true, mine + " NextCallDate <'2026-12-13'", "Calls to Make for Anna - Missed Calls at 13 December 2026", {"Zmissed"}},
        {1, true, all + " NextCallDate <'2026-12-13'", "Calls to Make for All Users - Missed Calls at 13 December 2026",
         {"Zmissed"}},
        {2, true, selected + " NextCallDate <'2026-12-13'",
         "Calls to Make for Selected Users - Missed Calls at 13 December 2026", {"Zmissed"}},
        {0, false, mine + " NextCallDate >='2026-12-13'AND NextCallDate <='2026-12-20'",
         "Calls to Make for Anna - Upcoming Calls from 13 Dec 26 to 20 Dec 26", {"Zfreed", "Zlater"}},
        {1, false, all + " NextCallDate >='2026-12-13'AND NextCallDate <='2026-12-20'",
         "Calls to Make for All Users - Upcoming Calls from 13 Dec 26 to 20 Dec 26", {"Ztoday", "Zfreed", "Zlater"}},
        {2, false, selected + " NextCallDate >='2026-12-13'AND NextCallDate <='2026-12-20'",
         "Calls to Make for Selected Users - Upcoming Calls from 13 Dec 26 to 20 Dec 26", {"Ztoday"}},
    };
    for (const auto& r : rows) {
        qv::gintDisplayOptions = r.display;
        // A new dialog for each row starts again on upcoming calls and the default week, so a row
        // that chose missed calls does not affect the next.
        frmCallsMake dialog;
        EXPECT_EQ(dialog.windowTitle(), "Calls Due");
        EXPECT_EQ(dialog.dtpStart->date(), QDate(2026, 12, 13));
        // The end is seven days after the fixed today: 13 + 7 = 20 December.
        EXPECT_EQ(dialog.dtpEnd->date(), QDate(2026, 12, 20));
        if (r.missed)
            dialog.optMissed->click();
        // Missed calls are those before today, so the start date has no part in the condition and
        // is disabled.
        EXPECT_EQ(dialog.dtpStart->isEnabled(), !r.missed);
        const Seen seen = proceed(dialog);
        EXPECT_EQ(seen.filter, r.filter);
        EXPECT_TRUE(seen.text.startsWith(QString(r.header) + " Page 1")) << seen.text.toStdString();
        // Comparing the two answers checks both ways: a listed name must be printed and an
        // unlisted one must not.
        for (const char* name : {"Zmissed", "Ztoday", "Zfreed", "Zlater", "Ztoolate"})
            EXPECT_EQ(seen.text.contains(name), r.shown.contains(name)) << r.header << " " << name;
        EXPECT_TRUE(dialog.isHidden());
    }
}

TEST_P(CallsDue, TheRowsUnderOneHeadingPerDate)
{
    const long acme = addCompany("Acme Ltd");
    const long beta = addCompany("Beta plc");
    // With both a business and a home number the row shows B and the business one; the next
    // contact has a home number only and shows H.
    due(acme, QDate(2026, 12, 14), {{"Title", "Mr"}, {"FirstName", "John"}, {"LastName", "Smith"}, {"BusinessPhone", "0113 1"},
                                     {"HomePhone", "0113 2"}, {"MobilePhone", "07700 1"}, {"Who", "Anna"},
                                     {"NextCallComment", "Renewal"}});
    due(beta, QDate(2026, 12, 14), {{"FirstName", "Home"}, {"LastName", "Only"}, {"HomePhone", "0113 3"},
                                     {"NextCallComment", "Quote"}});
    // An empty Who prints the same "unknown" words as the missing one above, and a contact without
    // numbers gets neither B nor H.
    due(beta, QDate(2026, 12, 15), {{"LastName", "Nophone"}, {"Who", ""}});
    qv::gintDisplayOptions = 1;
    frmCallsMake dialog;
    const Seen seen = proceed(dialog);
    // Texts that wrap in their column are given as separate pieces, such as "Who to make call" and
    // "unknown.", because the rest of the line comes between them.
    EXPECT_TRUE(PrintEnv::inOrder(seen.text,
                                  {"B = Business phone number H = Home phone number", "Calls Due on 14 December 2026",
                                   "Name Phone Mobile Company/Mailing Who to Make Call /", "Name Reason",
                                   "Mr John Smith B 0113 1 07700 1 Acme Ltd Anna. Renewal",
                                   "Home Only H 0113 3 Beta plc Who to make call", "unknown.", "Quote",
                                   "Calls Due on 15 December 2026", "Name Phone", "Nophone Beta plc Who to make call", "unknown."}))
        << seen.text.toStdString();
    // Three contacts but two dates: the second contact of 14 December goes under the heading
    // already printed.
    EXPECT_EQ(seen.text.count("Calls Due on"), 2);
}

TEST_P(CallsDue, WrongDatesAndNothingToPrintKeepTheDialogOpen)
{
    frmCallsMake dialog;
    // Shown here because the later isVisible() check would fail on a dialog that had never been
    // shown.
    dialog.show();
    // One day after the default end of 20 December, the smallest range that is the wrong way
    // round.
    dialog.dtpStart->setDate(QDate(2026, 12, 21));
    {
        MsgBoxScript boxes;
        ModalScript windows;
        dialog.cmdContinue->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Wrong Dates");
        EXPECT_EQ(boxes.last().prompt, "The Start Date should be the same as, or earlier than, the End Date");
        // The script expects no window, so an empty list shows that the date check stopped the
        // command before a preview.
        EXPECT_TRUE(windows.shown().isEmpty());
    }
    // The dates are valid again, but this test adds no contacts, so Continue now gets past the
    // date check and finds no rows.
    dialog.dtpStart->setDate(QDate(2026, 12, 13));
    {
        MsgBoxScript boxes;
        dialog.cmdContinue->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Calls Due");
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_P(CallsDue, ACurrentUserWithAnApostrophe)
{
    // An apostrophe would end the quoted name in the SQL condition if it were not doubled; the
    // contact of Anna shows that the condition still selects by user.
    qv::gstrCurrentUser = "O'Neil";
    const long acme = addCompany("Acme Ltd");
    due(acme, QDate(2026, 12, 12), {{"LastName", "Mine"}, {"Who", "O'Neil"}});
    due(acme, QDate(2026, 12, 12), {{"LastName", "Other"}, {"Who", "Anna"}});
    frmCallsMake dialog;
    dialog.optMissed->click();
    MsgBoxScript boxes;
    const Seen seen = proceed(dialog);
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(seen.text.startsWith("Calls to Make for O'Neil - Missed Calls at 13 December 2026"));
    EXPECT_TRUE(seen.text.contains("Mine"));
    EXPECT_FALSE(seen.text.contains("Other"));
}

// Each test runs on both backends, since the conditions the dialog writes are SQL that both have
// to accept.
INSTANTIATE_TEST_SUITE_P(Backends, CallsDue, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql), backendName);

} // namespace
