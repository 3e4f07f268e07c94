// The Tools menu's commands on many companies: the marks for selection, the last-mailed
// dates, the bulk delete's report and the e-mail list.
#include "mainwindowenv.h"
#include "testsupport/fixedclock.h"

#include "mainwindow/bulktools.h"
#include "mainwindow/modmenusandtools.h"
#include "platform/gridlist.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "search/modsearching.h"
#include "startup/regioninfo.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace qvtest;

namespace {

// Runs the commands by tool name through qv::RunMenuChoice and judges them by what they leave
// behind: rows read back with SQL, message boxes, the clipboard and the window's state. The tests
// store their companies before load(), narrow the shown records with filter() where the command
// depends on them, and then run the command. Dialogs and boxes open inside RunMenuChoice, so the
// ModalScript and MsgBoxScript that answer them have to exist before the call. Two scripts for one
// kind of box are kept apart by a block or a handler, so that each counts its own boxes.
class BulkTools : public MainWindowEnv {
protected:
    // Opens a new connection on each call, so the helpers hold none between statements.
    adodb::Connection connect() const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        return cn;
    }
    void exec(const QString& sql, const QVariantList& params = {}) const { connect().execute(sql, params); }
    int count(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn = connect();
        return cn.openRecordset(sql, adodb::LockType::ReadOnly, params).recordCount();
    }
    // Gives the first column of the first row, or an invalid QVariant when no row matches. An
    // invalid one converts to 0, an empty string or an invalid date.
    QVariant value(const QString& sql, const QVariantList& params = {}) const
    {
        // Held in a named variable because the recordset is read in later statements; a temporary
        // from connect() would be destroyed at the end of its own statement.
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset(sql, adodb::LockType::ReadOnly, params);
        return rs.eof() ? QVariant() : rs.fields(0).value();
    }
    // The code passed to addCompany is the first letter and a 1, so "Alpha" gets "A1". The keys of
    // `more` must be column names of Company: they are joined into the SQL text, as a column name
    // cannot be a bound parameter, while the values are bound.
    long company(const QString& name, const QString& town, const QVariantMap& more = {}) const
    {
        const long id = addCompany(name, name.left(1) + "1");
        exec("UPDATE Company SET Town = ? WHERE CompanyId = ?", {town, qlonglong(id)});
        // QVariantMap iterates in key order, so DTG is written before IncludeInNextMailing
        // whatever order the test lists them in.
        for (auto it = more.begin(); it != more.end(); ++it)
            exec("UPDATE Company SET " + it.key() + " = ? WHERE CompanyId = ?", {it.value(), qlonglong(id)});
        return id;
    }
    // An email of "" is stored as an empty string and QVariant() as NULL, which gives the tests
    // two kinds of missing address. The main mark is stored as -1 for true.
    void contact(long companyId, const QString& last, const QVariant& email, bool main = false) const
    {
        exec("INSERT INTO CompanyContacts (CompanyId, LastName, EMailName, MainContact) VALUES (?, ?, ?, ?)",
             {qlonglong(companyId), last, email, main ? -1 : 0});
    }
    // Brings the window to the state of a finished search without opening the search dialog: first
    // the pressed flag, then the record source, then the refresh that loads it. The condition is
    // an SQL expression such as Town = 'York'.
    static void filter(frmCompanies& w, const QString& condition)
    {
        w.SetSearchPressed(true);
        w.datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource(condition));
        w.datPrimaryRS->Refresh();
    }
    // The preparation dialog answered with every contact (0) or main contacts only (1).
    static void prepare(ModalScript& dialogs, int choice)
    {
        // The choice is captured by value because the handler runs when the command opens the
        // dialog, after this function has returned.
        dialogs.expect("frmIncludeMainContact", [choice](QDialog& d) {
            d.findChild<QRadioButton*>(choice == 1 ? "optMain" : "optEvery")->click();
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
    }
    // The campaign dialog saved with `subject`.
    static void saveCampaign(ModalScript& dialogs, const QString& subject)
    {
        // The subject is copied into the handler: a temporary QString made from a literal such as
        // "Spring" is gone by the time the dialog opens.
        dialogs.expect("frmMailingCampaign", [subject](QDialog& d) {
            d.findChild<QLineEdit*>("txtSubject")->setText(subject);
            d.findChild<QPushButton*>("cmdSave")->click();
        });
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(BulkTools, ClearingTheMarksAsksInItsDialogAndStampsOnlyTheMarkedCompanies)
{
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5));
    const long york = company("Alpha", "York", {{"IncludeInNextMailing", -1}, {"DTG", old}});
    const long hull = company("Beta", "Hull", {{"IncludeInNextMailing", -1}, {"DTG", old}});
    const long plain = company("Gamma", "Hull", {{"IncludeInNextMailing", 0}, {"DTG", old}});
    frmCompanies& w = load();
    // Alpha alone is shown, yet Beta in Hull must lose its mark as well: the command clears the
    // whole table, not the filtered records.
    filter(w, "Town = 'York'");
    QString shownTitle;
    ModalScript dialogs;
    // Capturing by reference works here because the handler runs inside RunMenuChoice, while the
    // test's locals still exist.
    dialogs.expect("frmSelectionClear", [&](QDialog& d) {
        shownTitle = d.windowTitle();
        {
            // The first answer is No: the dialog must stay open and the stored mark stay -1, which
            // can be checked only here, while the command is still running. The block ends this
            // script before the one answering Yes begins.
            MsgBoxScript boxes({vb::vbNo});
            d.findChild<QPushButton*>("cmdContinue")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Confirm Clear");
            EXPECT_EQ(boxes.last().prompt, "This will clear every Mark for Selection field for every record. Are you sure?");
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(value("SELECT IncludeInNextMailing FROM Company WHERE CompanyId = ?", {qlonglong(york)}).toInt(), -1);
        }
        MsgBoxScript boxes({vb::vbYes});
        d.findChild<QPushButton*>("cmdContinue")->click();
    });
    // Taken just before the command, so a DTG at or after it was written by this run and cannot be
    // the 2020 stamp.
    const QDateTime before = vb::Now();
    qv::RunMenuChoice("miClearAllMarkedforSelectionFields", 1);
    EXPECT_EQ(shownTitle, "Clear the Mark for Selection Box");
    EXPECT_EQ(w.Tag, "");
    for (long id : {york, hull}) {
        EXPECT_EQ(value("SELECT IncludeInNextMailing FROM Company WHERE CompanyId = ?", {qlonglong(id)}).toInt(), 0);
        EXPECT_GE(value("SELECT DTG FROM Company WHERE CompanyId = ?", {qlonglong(id)}).toDateTime(), before);
    }
    // Gamma had no mark to clear, so its old stamp must survive exactly.
    EXPECT_EQ(value("SELECT DTG FROM Company WHERE CompanyId = ?", {qlonglong(plain)}).toDateTime(), old);
}

TEST_F(BulkTools, TheBulkDeleteReportsItsResultAndDropsTheFilter)
{
    company("Alpha", "York");
    company("Beta", "Hull");
    frmCompanies& w = load();
    filter(w, "Town = 'York'");
    {
        MsgBoxScript boxes({vb::vbNo});
        qv::RunMenuChoice("miDeleteCurrentlyFilteredRecords", 1);
        // The refused question is the first box and the report of the cancelling is the second.
        // The script lists an answer for the question alone.
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, "Cancelled Action");
        EXPECT_EQ(boxes.last().prompt, "Bulk delete cancelled");
        EXPECT_FALSE(w.SearchActive());
    }
    // The cancelled run has already dropped the filter, so it must be set again before the second
    // run.
    filter(w, "Town = 'York'");
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    qv::RunMenuChoice("miDeleteCurrentlyFilteredRecords", 1);
    // Two questions answered Yes, then the report.
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.last().title, "Records Deleted");
    EXPECT_EQ(boxes.last().prompt, "Bulk delete successful");
    // Alpha matched the filter and is gone. The window then stands on Beta, which the York filter
    // would have hidden, so the filter has been dropped here too.
    EXPECT_EQ(count("SELECT * FROM Company"), 1);
    EXPECT_EQ(currentCompany(w), "Beta");
}

TEST_F(BulkTools, ClearLastMailedReachesTheCompanyRecord)
{
    company("Alpha", "York", {{"LastMailedDate", QDate(2024, 1, 1)}});
    load();
    MsgBoxScript boxes({vb::vbYes});
    qv::RunMenuChoice("miClearLastMailed", 1);
    EXPECT_EQ(boxes.shown()[0].title, "Confirm Clear");
    // Tested against NULL, so a company left with an empty string in place of a date would fail as
    // well.
    EXPECT_EQ(count("SELECT * FROM Company WHERE LastMailedDate IS NOT NULL"), 0);
}

TEST_F(BulkTools, TheEMailListTakesTheShownCompaniesContactsWithAnAddress)
{
    // Ash and Eve are main contacts, Bell and Eve share an address, and Cole and Dunn have none,
    // one as an empty string and one as NULL.
    const long york = company("Alpha", "York");
    const long hull = company("Beta", "Hull");
    contact(york, "Ash", "ash@x.org", true);
    contact(york, "Bell", "shared@x.org");
    contact(york, "Cole", "");
    contact(york, "Dunn", QVariant());
    contact(hull, "Eve", "shared@x.org", true);
    frmCompanies& w = load();
    const struct {
        QString filter;
        int choice;
        QString list;
    } cases[] = {
        {"", 0, "ash@x.org;shared@x.org;shared@x.org;"},
        {"", 1, "ash@x.org;shared@x.org;"},
        {"Company.Town = 'York'", 0, "ash@x.org;shared@x.org;"},
        {"Company.Town = 'York'", 1, "ash@x.org;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.filter + QString::number(c.choice)).toStdString());
        // The cases share one window, so each has to set its own filter or remove the one before
        // it.
        if (c.filter.isEmpty())
            w.RestoreAllRecords();
        else
            filter(w, c.filter);
        ModalScript dialogs;
        prepare(dialogs, c.choice);
        // OK closes the notice that the list was generated, and No declines to record it as a mail
        // shot.
        MsgBoxScript boxes({vb::vbOK, vb::vbNo});
        qv::RunMenuChoice("miPrepareEMailList", 1);
        EXPECT_EQ(clipboard(), c.list);
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].title, "E-Mail List Generated");
        EXPECT_EQ(boxes.shown()[0].prompt, "The e-mail list has been generated and copied to the windows clipboard.  "
                                           "Position in the address box of your e-mail program and use the Paste button "
                                           "to add your addresses.");
        EXPECT_EQ(boxes.last().title, "Create Mail Shot");
    }
    // The mail shot was declined in each case, so making the list alone must record nothing.
    EXPECT_EQ(count("SELECT * FROM MailingDetails"), 0);
}

TEST_F(BulkTools, NoAddressEmptiesTheClipboardAndOfflineNothingIsRecorded)
{
    const long york = company("Alpha", "York");
    contact(york, "Ash", "");
    frmCompanies& w = load();
    // Known text put there first, so that an empty clipboard afterwards proves that the command
    // cleared it.
    QGuiApplication::clipboard()->setText("old");
    {
        ModalScript dialogs;
        prepare(dialogs, 0);
        MsgBoxScript boxes;
        qv::RunMenuChoice("miPrepareEMailList", 1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Nothing Found");
        EXPECT_EQ(boxes.last().prompt, "There are no e-mail addresses in your selection. Try again.");
        EXPECT_EQ(clipboard(), "");
    }
    // Added while the window is already open; the next run must pick it up.
    contact(york, "Bell", "b@x.org");
    // From here the program counts as working on the offline copy.
    qv::gstrDataExt = ".ofl";
    // The mail-shot noun as the region file gives it.
    const QString term = std::exchange(qv::gstrTermMailShot, "Mail Shot");
    ModalScript dialogs;
    prepare(dialogs, 0);
    MsgBoxScript boxes;
    qv::RunMenuChoice("miPrepareEMailList", 1);
    EXPECT_EQ(clipboard(), "b@x.org;");
    // The notice of the generated list comes first. The second box tells that nothing will be
    // recorded, where the connected runs ask about a mail shot.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().title, "Working Disconnected");
    EXPECT_EQ(boxes.last().prompt, "As you are disconnected from the network data file, this export will not be "
                                   "recorded as a mail shot campaign");
    EXPECT_EQ(w.Tag, "");
    // The term is a global that outlives the test, so its former value is put back.
    qv::gstrTermMailShot = term;
}

TEST_F(BulkTools, ARecordedMailingGivesEachCompanyOneDetailRowAndItsDate)
{
    // One second before midnight on the last day of February: the mailing must still be dated the
    // 28th.
    const FixedClock clock(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    const long york = company("Alpha", "York");
    const long hull = company("Beta", "Hull");
    for (const char* last : {"Ash", "Bell", "Cole"})
        contact(york, last, QString(last).toLower() + "@x.org");
    contact(hull, "Eve", "eve@x.org");
    // An older mailing of Beta under another campaign. It fixes the highest MailId at 41 and must
    // not keep Beta from getting a row in the new campaign.
    exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (41, ?, 'old')", {qlonglong(hull)});
    frmCompanies& w = load();
    {
        // The campaign dialog cancelled: nothing is written.
        ModalScript dialogs;
        prepare(dialogs, 0);
        dialogs.expect("frmMailingCampaign", [](QDialog& d) { d.findChild<QPushButton*>("cmdCancel")->click(); });
        MsgBoxScript boxes({vb::vbOK, vb::vbYes});
        qv::RunMenuChoice("miPrepareEMailList", 1);
        // The one row is the older mailing stored above.
        EXPECT_EQ(count("SELECT * FROM MailingDetails"), 1);
        EXPECT_EQ(count("SELECT * FROM Company WHERE LastMailedDate IS NOT NULL"), 0);
    }
    ModalScript dialogs;
    prepare(dialogs, 0);
    saveCampaign(dialogs, "Spring");
    MsgBoxScript boxes({vb::vbOK, vb::vbYes});
    qv::RunMenuChoice("miPrepareEMailList", 1);
    // The campaign's id is made during the run, so it is read back here; the cancelled attempt
    // must have left no campaign that could be found first.
    const QString campaign = value("SELECT CampaignId FROM MailCampaign").toString();
    ASSERT_FALSE(campaign.isEmpty());
    // Four addresses but two companies: Alpha's three contacts share one row.
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE CampaignId = ?", {campaign}), 2);
    // Numbering goes on from 41, so Alpha gets 42 and Beta 43.
    EXPECT_EQ(value("SELECT MailId FROM MailingDetails WHERE CampaignId = ? AND CompanyId = ?", {campaign, qlonglong(york)})
                  .toInt(),
              42);
    EXPECT_EQ(value("SELECT MailId FROM MailingDetails WHERE CampaignId = ? AND CompanyId = ?", {campaign, qlonglong(hull)})
                  .toInt(),
              43);
    EXPECT_EQ(value("SELECT LastMailedDate FROM Company WHERE CompanyId = ?", {qlonglong(york)}).toDate(),
              QDate(2026, 2, 28));
    EXPECT_EQ(w.Tag, "");
}

TEST_F(BulkTools, TheEMailListRecordsTheDayAsTheOtherRecordingsDoAndASearchForItFindsIt)
{
    vb::setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    // The destructor gives the real clock back even when a failed ASSERT leaves the test early.
    const struct Clock {
        ~Clock() { vb::setFixedNow({}); }
    } machineClockAfter;
    // Names with accented letters, an ampersand and an apostrophe; an apostrophe put unescaped
    // into SQL text would end the string there.
    const long york = company(QString::fromUtf8("Ångström & Søn's"), "York");
    const long hull = company(QString::fromUtf8("Łódź Import"), "Hull");
    // Mailed that day by an earlier version, which stored the day at midnight.
    const long older = company("Older", "Leeds");
    // Written as literal text, so that the time part is really in the column.
    exec("UPDATE Company SET LastMailedDate = '2026-12-15 00:00:00' WHERE CompanyId = ?", {qlonglong(older)});
    contact(york, "Ash", "ash@x.org");
    contact(hull, "Eve", "eve@x.org");
    const QDateTime stamp(QDate(2020, 1, 1), QTime(9, 0));
    // All three companies start from the same old stamp, so a changed DTG shows which rows the
    // recording wrote.
    exec("UPDATE Company SET DTG = ?", {stamp});
    load();
    ModalScript dialogs;
    prepare(dialogs, 0);
    saveCampaign(dialogs, "Winter");
    MsgBoxScript boxes({vb::vbOK, vb::vbYes});
    qv::RunMenuChoice("miPrepareEMailList", 1);
    ASSERT_EQ(boxes.count(), 2);
    // The day as the export and the labels store it; each written row stamped with the time
    // of the recording, so the merge of an offline copy sees the change.
    const QDateTime recorded(QDate(2026, 12, 15), QTime(10, 0));
    for (long id : {york, hull}) {
        // Joining an empty string makes SQLite return the stored text itself. Reading the column
        // as a date would hide a time part behind the day.
        EXPECT_EQ(value("SELECT LastMailedDate || '' FROM Company WHERE CompanyId = ?", {qlonglong(id)}).toString(),
                  "2026-12-15");
        EXPECT_EQ(value("SELECT DTG FROM Company WHERE CompanyId = ?", {qlonglong(id)}).toDateTime(), recorded);
    }
    // Older has no contact and so was not mailed; its row must not be stamped.
    EXPECT_EQ(value("SELECT DTG FROM Company WHERE CompanyId = ?", {qlonglong(older)}).toDateTime(), stamp);
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE DTG = ?", {recorded}), 2);
    // A Last Mailed search for that day, or for days up to it, finds all three.
    for (const char* typed : {"2026-12-15", "between 2026-12-01 and 2026-12-15", "<=2026-12-15"}) {
        QString condition;
        // Both stored forms have to match. Compared as text, '2026-12-15 00:00:00' sorts after
        // '2026-12-15', so a plain <= on the day would find the two new rows and miss Older.
        qv::SetSearchDate(typed, "LastMailedDate", condition, qv::CurrentDialect(), "Company");
        EXPECT_EQ(count("SELECT * FROM Company WHERE " + condition), 3) << typed;
    }
}

TEST_F(BulkTools, AMailingThatFailsHalfWayIsToldAndKeepsWhatItWrote)
{
    const long york = company("Alpha", "York");
    contact(york, "Ash", "ash@x.org");
    // The trigger refuses just the change of LastMailedDate. The detail row can still be inserted,
    // so the mailing fails between its two writes.
    exec("CREATE TRIGGER NoDates BEFORE UPDATE OF LastMailedDate ON Company BEGIN SELECT RAISE(ABORT, 'refused'); END");
    frmCompanies& w = load();
    ModalScript dialogs;
    prepare(dialogs, 0);
    dialogs.expect("frmMailingCampaign", [](QDialog& d) { d.findChild<QPushButton*>("cmdSave")->click(); });
    MsgBoxScript boxes({vb::vbOK, vb::vbYes});
    qv::RunMenuChoice("miPrepareEMailList", 1);
    // The failure reaches the user as a box under this title, and RunMenuChoice returns normally.
    EXPECT_EQ(boxes.last().title, "menu email");
    // As every recording of a mailing: the company's detail row written before the refusal stays.
    EXPECT_EQ(count("SELECT * FROM MailingDetails"), 1);
    EXPECT_EQ(count("SELECT * FROM Company WHERE LastMailedDate IS NOT NULL"), 0);
    EXPECT_EQ(w.Tag, "");
}

} // namespace
