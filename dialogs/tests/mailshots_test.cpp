// Mail shots: the company's list, the next mail number, the single mail-shot and campaign
// dialogs, and deleting mail shots for one company or for all.
#include "dialogsenv.h"

#include "dialogs/modmailing.h"
#include "platform/gridlist.h"
#include "testsupport/dialogscript.h"
#include "testsupport/longsave.h"

#include <QRadioButton>
#include <QThread>
#include <QRegularExpression>
#include <QLabel>
#include <QTest>

using namespace qvtest;

namespace {

// Adds to the dialog fixture the rows and settings that mail shots need. A mailing is one
// MailCampaign row with a text key, plus a MailingDetails row for each company that received it,
// and the helpers write the two separately so that a test can combine them freely. Neither helper
// fills DTG, so a stamp found later was put there by the code under test.
class MailShots : public DialogTest {
protected:
    // The subject is a variant so that a mailing can be stored with no subject at all, by passing
    // an empty one.
    void campaign(const QString& key, const QDate& date, const QVariant& subject)
    {
        exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate) VALUES (?, ?, ?)", {key, subject, date});
    }
    void detail(long mailId, long companyId, const QString& key)
    {
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)",
             {qlonglong(mailId), qlonglong(companyId), key});
    }
    // Opens a connection of its own for each call, so it sees what has been committed and nothing
    // that another session still holds open.
    long next()
    {
        adodb::Connection cn = connect();
        return qv::FindNextMailingNumber(cn);
    }
    void SetUp() override
    {
        DialogTest::SetUp();
        qv::gstrTermMailShot = "Mail Shot";
        qv::gstrTermMailShots = "Mail Shots";
    }
    void TearDown() override
    {
        // A key source may refer to local variables of the test that set it, so it is taken away
        // before the next test could call it.
        qv::setMailKeySource({});
        DialogTest::TearDown();
    }
};

// The list shows only this company's mailings, while the next number is taken over all companies:
// with 3, 41, 7 and 8 in use it is 42, and 0 when there are none.
TEST_F(MailShots, TheListShowsTheCompanysMailShotsNewestFirstAndNumbersFollowTheHighest)
{
    frmCompanies& w = start();
    const long other = addCompany("Other", "O1");
    EXPECT_EQ(next(), 0);
    campaign("C1", {2026, 1, 5}, "Spring offer");
    campaign("C2", {2026, 2, 5}, QVariant());
    campaign("Anna12-f", {2026, 2, 5}, "Letter");
    detail(3, company, "C1");
    detail(41, company, "C2");
    detail(7, company, "Anna12-f");
    detail(8, other, "C1");
    qv::ShowMailingData();
    vb::GridList& list = *w.ctMailShots;
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.CellText(2, 1), "5 January 2026");
    EXPECT_EQ(list.CellText(2, 2), "Spring offer");
    // A row's data is the campaign key and the mail number with "#@#@#" between them. The dialogs
    // for editing take this text as their argument.
    EXPECT_EQ(list.RowData(2), "C1#@#@#3");
    // Two mailings share the date 5 February, so their order in the list is not fixed. They are
    // sorted before the comparison.
    QStringList both{list.RowData(0), list.RowData(1)};
    both.sort();
    EXPECT_EQ(both, (QStringList{"Anna12-f#@#@#7", "C2#@#@#41"}));
    EXPECT_EQ(next(), 42);
}

TEST_F(MailShots, ANewSingleMailShotIsStoredWithItsDetailRowAndItsKeyHandedBack)
{
    frmCompanies& w = start();
    // The highest number belongs to another company, so the new mail shot must get 10 and not
    // start from this company's own rows.
    detail(9, company + 100, "Elsewhere");
    ModalScript dialogs;
    QString key;
    dialogs.expect("frmNewMail", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Record Individual Mail Shot Details");
        EXPECT_EQ(child<QLineEdit>(d, "txtDate")->text(), "15 March 2026");
        key = child<QLineEdit>(d, "txtCampaignId")->text();
        {
            // The subject is still empty here, so the first save is refused with a message and the
            // dialog stays open.
            MsgBoxScript boxes;
            child<QPushButton>(d, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Error");
        }
        // A file chosen for the subject is stored as its full path; Cancel keeps the subject.
        DialogScript files;
        // The answer for the file dialog is prepared before the double click that opens it.
        files.choose("/home/anna/letter.odt");
        QTest::mouseDClick(child<QLineEdit>(d, "txtSubject"), Qt::LeftButton);
        files.cancel();
        QTest::mouseDClick(child<QLineEdit>(d, "txtSubject"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(d, "txtSubject")->text(), "/home/anna/letter.odt");
        child<QPushButton>(d, "cmdSave")->click();
    });
    qv::ShowSingleMailShotDialog();
    // The key is built from the user name, up to six hex digits and the ending "-f", which marks a
    // single mail shot.
    EXPECT_TRUE(QRegularExpression("^Anna[0-9A-F]{1,6}-f$").match(key).hasMatch()) << key.toStdString();
    // The dialog hands the new key back through the main window's Tag.
    EXPECT_EQ(w.Tag, key);
    EXPECT_EQ(value("MailCampaign", "CampaignId", key, "Subject").toString(), "/home/anna/letter.odt");
    EXPECT_EQ(value("MailCampaign", "CampaignId", key, "DTG").toDateTime(), FixedNow);
    EXPECT_EQ(value("MailingDetails", "CampaignId", key, "MailId").toLongLong(), 10);
    EXPECT_EQ(value("MailingDetails", "CampaignId", key, "CompanyId").toLongLong(), company);
    EXPECT_EQ(value("MailingDetails", "CampaignId", key, "DTG").toDateTime(), FixedNow);
}

TEST_F(MailShots, AMailNumberThatCannotBeReadIsSaidOnceAndNothingIsWritten)
{
    start();
    // With the table renamed, reading the highest number fails. The name is put back below before
    // the rows are counted.
    exec("ALTER TABLE MailingDetails RENAME TO MailingDetailsAway");
    ModalScript dialogs;
    // The script of boxes spans the whole life of the dialog, so a second message about the same
    // failure would be counted too.
    MsgBoxScript boxes;
    dialogs.expect("frmNewMail", [&](QDialog& d) {
        child<QLineEdit>(d, "txtSubject")->setText("Letter");
        child<QPushButton>(d, "cmdSave")->click();
        EXPECT_TRUE(d.isVisible());   // the details stay for another try
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowSingleMailShotDialog();
    exec("ALTER TABLE MailingDetailsAway RENAME TO MailingDetails");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().prompt.startsWith("Error ")) << boxes.last().prompt.toStdString();
    // The middle of the message is the database's own wording, so only its beginning and its end
    // are compared.
    EXPECT_TRUE(boxes.last().prompt.endsWith(") in procedure FindNextMailingNumber")) << boxes.last().prompt.toStdString();
    EXPECT_EQ(count("SELECT * FROM MailCampaign"), 0);
    EXPECT_EQ(count("SELECT * FROM MailingDetails"), 0);
}

TEST_F(MailShots, EditingTouchesOnlyThisCompanysRowOfTheMailing)
{
    frmCompanies& w = start();
    const long other = addCompany("Other", "O1");
    campaign("C1", {2026, 1, 5}, "Spring offer");
    detail(3, company, "C1");
    detail(3, other, "C1");   // the same number given to another company
    qv::ShowMailingData();
    ModalScript dialogs;
    dialogs.expect("frmMailingCampaign", [&](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "txtSubject")->text(), "Spring offer");
        child<QLineEdit>(d, "txtSubject")->setText("Summer offer");
        child<QLineEdit>(d, "txtDate")->setText("6 January 2026");
        child<QPushButton>(d, "cmdSave")->click();
    });
    // Tag is emptied first to show that editing hands no key back; only new mail shots do.
    w.Tag.clear();
    qv::ShowCampaignDialog(w.ctMailShots->RowData(0));
    EXPECT_EQ(w.Tag, "");
    EXPECT_EQ(value("MailCampaign", "CampaignId", "C1", "Subject").toString(), "Summer offer");
    EXPECT_EQ(value("MailCampaign", "CampaignId", "C1", "MailDate").toDate(), QDate(2026, 1, 6));
    EXPECT_EQ(value("MailCampaign", "CampaignId", "C1", "DTG").toDateTime(), FixedNow);
    // Both detail rows began without a stamp, so the ones that have one now were touched by this
    // save.
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE DTG IS NOT NULL AND CompanyId = ?", {qlonglong(company)}), 1);
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE DTG IS NOT NULL AND CompanyId = ?", {qlonglong(other)}), 0);
}

// The merge of an offline copy finds changed rows by their stamps: a new subject or date of
// a single mail shot stamps the mail shot as well as its detail row.
TEST_F(MailShots, ASingleMailShotsNewSubjectOrDateStampsTheMailShot)
{
    frmCompanies& w = start();
    campaign("Anna1-f", {2026, 1, 5}, "Letter");
    detail(4, company, "Anna1-f");
    const struct {
        const char* box;
        const char* typed;
        const char* column;
        const char* stored;
    } cases[] = {{"txtSubject", "Second letter", "Subject", "Second letter"},
                 {"txtDate", "6 January 2026", "MailDate", "2026-01-06"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // Both stamps are cleared in each round, otherwise the second case could pass on those of
        // the first.
        exec("UPDATE MailCampaign SET DTG = NULL");
        exec("UPDATE MailingDetails SET DTG = NULL");
        // The list is filled again, since the row data passed to the dialog is read from it.
        qv::ShowMailingData();
        ModalScript dialogs;
        dialogs.expect("frmNewMail", [&](QDialog& d) {
            child<QLineEdit>(d, c.box)->setText(c.typed);
            child<QPushButton>(d, "cmdSave")->click();
        });
        qv::ShowSingleMailShotDialog(w.ctMailShots->RowData(0));
        const QVariant stored = value("MailCampaign", "CampaignId", "Anna1-f", c.column);
        // The column may come back as text or as a date; a date is put into ISO form, so that both
        // cases compare with the same kind of string.
        EXPECT_EQ(stored.typeId() == QMetaType::QString ? stored.toString() : stored.toDate().toString(Qt::ISODate),
                  c.stored);
        EXPECT_EQ(value("MailCampaign", "CampaignId", "Anna1-f", "DTG").toDateTime(), FixedNow);
        EXPECT_EQ(value("MailingDetails", "CampaignId", "Anna1-f", "DTG").toDateTime(), FixedNow);
    }
}

TEST_F(MailShots, ACampaignRefusesTheBackslashAndRetriesClashingKeysUpToItsLimit)
{
    frmCompanies& w = start();
    campaign("Taken", {2026, 1, 1}, "old");
    int drawn = 0;
    // The first two draws give a key that is already stored and the third a free one, so the
    // dialog must draw again twice before it hands back "Fresh".
    qv::setMailKeySource([&](const QString&) { return ++drawn < 3 ? QString("Taken") : QString("Fresh"); });
    ModalScript dialogs;
    dialogs.expect("frmMailingCampaign", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Record Mail Shot Details");
        // The first line wraps onto a second and shows whole.
        auto* info = child<QLabel>(d, "lblMailShotInfo");
        EXPECT_GE(info->height(), info->heightForWidth(info->width()));
        MsgBoxScript boxes;
        // The text is typed key by key, as the refusal happens while typing. The C++ literal ends
        // in a single backslash, which is left out, so "News" remains.
        QTest::keyClicks(child<QLineEdit>(d, "txtSubject"), "News\\");
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Illegal character");
        EXPECT_EQ(child<QLineEdit>(d, "txtSubject")->text(), "News");
        child<QPushButton>(d, "cmdSave")->click();
    });
    w.Tag.clear();
    qv::ShowCampaignDialog();
    EXPECT_EQ(w.Tag, "Fresh");
    // The row waits for the recording, which stores it with its first companies.
    EXPECT_EQ(count("SELECT * FROM MailCampaign WHERE CampaignId = 'Fresh'"), 0);
    {
        QList<qv::MailedCompany> one;
        qv::AddMailedCompany(one, qlonglong(company), "A1", "Acme");
        adodb::Connection cn = connect();
        // Answers the question that RecordCompaniesAsMailing asks; it opens the campaign dialog
        // itself, so the dialog's script is set before the call.
        MsgBoxScript yes({vb::vbYes});
        dialogs.expect("frmMailingCampaign", [&](QDialog& d) {
            child<QLineEdit>(d, "txtSubject")->setText("News");
            child<QPushButton>(d, "cmdSave")->click();
        });
        EXPECT_EQ(qv::RecordCompaniesAsMailing(cn, one, "Record?", "Conflict"), qv::MailingRecorded::Done);
    }
    EXPECT_EQ(value("MailCampaign", "CampaignId", "Fresh", "Subject").toString(), "News");
    EXPECT_EQ(value("MailCampaign", "CampaignId", "Fresh", "DTG").toDateTime(), FixedNow);
    EXPECT_EQ(value("MailingDetails", "CampaignId", "Fresh", "CompanyId").toLongLong(), company);

    // Every key taken: 3000 attempts, then nothing saved and no key handed back.
    qv::setMailKeySource([&](const QString&) { return QString("Taken"); });
    w.Tag.clear();
    MsgBoxScript boxes;
    dialogs.expect("frmMailingCampaign", [&](QDialog& d) {
        child<QLineEdit>(d, "txtSubject")->setText("Again");
        child<QPushButton>(d, "cmdSave")->click();
        // Running out of keys closes the dialog, unlike the failed mail number above, where it
        // stays for another try.
        EXPECT_FALSE(d.isVisible());
    });
    qv::ShowCampaignDialog();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Nothing Saved");
    EXPECT_EQ(w.Tag, "");
    // The two rows are "Taken" and "Fresh"; the attempt that found no key added none.
    EXPECT_EQ(count("SELECT * FROM MailCampaign"), 2);

    // Cancel writes nothing.
    dialogs.expect("frmMailingCampaign", [&](QDialog& d) { child<QPushButton>(d, "cmdCancel")->click(); });
    qv::ShowCampaignDialog();
    EXPECT_EQ(w.Tag, "");
}

// Two mailings are set up, one shared with another company and one a linked file. Removing the
// shared one for this company takes away its detail row only; removing it for all takes the other
// company's row and the campaign as well.
TEST_F(MailShots, DeletingForOneCompanyLeavesTheMailingAndForAllRemovesIt)
{
    frmCompanies& w = start();
    const long other = addCompany("Other", "O1");
    campaign("C1", {2026, 1, 5}, "Spring offer");
    campaign("L1-f", {2026, 1, 6}, "C:\\docs\\a.odt");
    detail(3, company, "C1");
    detail(3, other, "C1");
    detail(4, company, "L1-f");
    qv::ShowMailingData();
    // The newest comes first, so the linked file of 6 January is row 0 and the campaign of 5
    // January row 1.
    w.ctMailShots->setSelectedRow(0);   // the linked file
    ModalScript dialogs;
    dialogs.expect("frmDeleteMailShotOptions", [&](QDialog& d) {
        EXPECT_EQ(child<QRadioButton>(d, "optSingle")->text(),
                  "Delete this link to the listed file. This only deletes the link, not the file");
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowDeleteMailShotOptions();
    w.ctMailShots->setSelectedRow(1);   // the campaign
    dialogs.expect("frmDeleteMailShotOptions", [&](QDialog& d) {
        EXPECT_EQ(child<QRadioButton>(d, "optSingle")->text(), "Delete this mail shot for this record only");
        // Neither option is clicked, so Continue acts on the one already chosen, which removes the
        // mail shot for this company only.
        child<QPushButton>(d, "cmdContinue")->click();
    });
    qv::ShowDeleteMailShotOptions();
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE CampaignId = 'C1'"), 1);
    EXPECT_EQ(count("SELECT * FROM MailCampaign"), 2);
    EXPECT_EQ(w.ctMailShots->RowCount(), 1);

    dialogs.expect("frmDeleteMailShots", [&](QDialog& d) {
        auto* list = child<vb::GridList>(d, "ctDeleteMail");
        ASSERT_EQ(list->RowCount(), 1);   // the linked file is not offered
        {
            MsgBoxScript boxes;
            child<QPushButton>(d, "cmdDelete")->click();
            EXPECT_EQ(boxes.last().title, "Nothing Selected");
        }
        list->setSelectedRow(0);
        {
            MsgBoxScript boxes({vb::vbNo});
            child<QPushButton>(d, "cmdDelete")->click();
            EXPECT_EQ(boxes.last().prompt, "Cancelled");
        }
        MsgBoxScript boxes({vb::vbYes});
        child<QPushButton>(d, "cmdDelete")->click();
        // More than one box may have been shown by the end of the delete, so the question is
        // looked for as the first of them.
        EXPECT_EQ(boxes.shown().first().title, "Confirm Delete");
        EXPECT_EQ(child<QPushButton>(d, "cmdCancel")->text(), "&Close");
        EXPECT_EQ(list->RowCount(), 0);
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowDeleteMailShots();
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE CampaignId = 'C1'"), 0);
    EXPECT_EQ(count("SELECT * FROM MailCampaign WHERE CampaignId = 'C1'"), 0);
}

TEST_F(MailShots, AFileChosenHereIsALinkAndACampaignSubjectWithASlashIsNot)
{
    frmCompanies& w = start();
    struct Case {
        QString key, subject;
        bool link;
    };
    // A link needs both signs: a key ending in "-f" and a subject that is a full path. "Ann3-f"
    // has only the ending and "C2" only a subject that begins like a path, so both count as plain
    // mail shots.
    const QList<Case> cases{
        {"Ann1-f", "/home/ann/letter.txt", true},   // chosen through the file dialog
        {"Ann2-f", "C:\\docs\\x.doc", true},        // recorded on Windows
        {"Ann3-f", "Thank-you letter", false},
        {"C1", "Spring/Summer", false},
        {"C2", "/Spring", false},                 // a campaign's subject is never a path
    };
    long mailId = 1;
    for (const Case& c : cases) {
        campaign(c.key, {2026, 1, 5}, c.subject);
        detail(mailId++, company, c.key);
    }
    qv::ShowMailingData();
    vb::GridList& list = *w.ctMailShots;
    ASSERT_EQ(list.RowCount(), cases.size());
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString subject = list.CellText(row, 2);
        // All the mailings have the same date, so a row's position says nothing about its case; it
        // is found by its subject, which must be different in each case.
        const Case& c = *std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.subject == subject; });
        SCOPED_TRACE(subject.toStdString());
        list.setSelectedRow(row);
        ModalScript dialogs;
        dialogs.expect("frmDeleteMailShotOptions", [&](QDialog& d) {
            EXPECT_EQ(child<QRadioButton>(d, "optSingle")->text(),
                      c.link ? "Delete this link to the listed file. This only deletes the link, not the file"
                             : "Delete this mail shot for this record only");
            // Cancel keeps all rows in place, which the loop over the list depends on.
            child<QPushButton>(d, "cmdCancel")->click();
        });
        qv::ShowDeleteMailShotOptions();
    }
    // The list of every mailing offers the mail shots, never the links.
    ModalScript dialogs;
    dialogs.expect("frmDeleteMailShots", [&](QDialog& d) {
        auto* all = child<vb::GridList>(d, "ctDeleteMail");
        QStringList offered;
        for (int row = 0; row < all->RowCount(); ++row)
            offered << all->CellText(row, 2);
        offered.sort();
        EXPECT_EQ(offered, (QStringList{"/Spring", "Spring/Summer", "Thank-you letter"}));
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowDeleteMailShots();
}

using MailNumbersOnServer = DialogBackendTest;

// The first session takes number 0 and keeps its transaction open, while the second asks for a
// number in another thread. The second has to wait for the commit; reading at once, it would also
// get 0.
TEST_P(MailNumbersOnServer, TwoSessionsRecordingAtOnceGetDistinctNumbers)
{
    start();
    // The two sessions stand for two desktops' recordings.
    const adodb::WriteOffTheSaveRoad desktops("two desktops' recordings");
    adodb::Connection first = connect();
    adodb::Connection second = connect();
    first.beginTrans();
    const long a = qv::FindNextMailingNumber(first);
    first.execute("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, 'X')", {qlonglong(a), qlonglong(company)});
    // The second session waits for the first to finish before it reads the highest number:
    // the first commits once that wait has been told (a wait as long as the fuse).
    qvtest::WaitsTold told;
    const qvtest::LockWaitFor longWait(qvtest::Fuse);
    // The results cross threads, so they are atomic. The start value of -1 can not be mistaken for
    // a number that was given out.
    std::atomic<long> b{-1};
    std::atomic<bool> read{false};
    std::thread other([&] {
        adodb::Connection cn;
        qv::OpenDataConnection(cn);
        cn.beginTrans();
        b = qv::FindNextMailingNumber(cn);
        read = true;
        cn.commitTrans();
    });
    // The loop ends when the second session is reported waiting, or when it has read its number
    // without waiting. The latter keeps the test from hanging and lets the check of the number
    // fail instead.
    while (told.calls == 0 && !read)
        QThread::msleep(10);
    // The commit must come before the join, as the other thread is waiting for it.
    first.commitTrans();
    other.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b.load(), 1);
    (void)second;
}

INSTANTIATE_TEST_SUITE_P(BackEnds, MailNumbersOnServer, ::testing::Values(adodb::Backend::MySql), backendName);

} // namespace
