// A new call, request, sale, contact or mail shot saved again after the answer to its first
// save was lost, with the server killed and started again between the two saves: what the
// dialog holds at the second Save is stored, once, under the key the first save stored it
// with, in place, so that what another desktop hung on it stays; another desktop's row at the
// number the first save's row had, or the first save's row another desktop changed, is never
// taken for it nor written over: the user is told what is stored, and the dialog stays.
#include "dialogsenv.h"

#include "dialogs/modmailing.h"
#include "dialogs/recorddialogs.h"
#include "platform/adodb/connection.h"
#include "platform/gridlist.h"
#include "records/tests/relayenv.h"
#include "testsupport/roadtrace.h"
#include "testsupport/saveagain.h"

#include <QCoreApplication>
#include <QRadioButton>

#include <tuple>

using namespace qvtest;

namespace {

struct Road {
    const char* window;
    void (*show)();
    const char* table;
    const char* key;
    const char* textColumn;
    const char* textBox;   // a note box, or (none) the subject line
    // Another desktop's row, but for its key and text.
    QVariantMap neighbour;
    // What another desktop hangs on the row (its key bound), where anything can hang on it.
    const char* addTo;
};

class ServerRestarted : public OnRelay<DialogsEnv, ::testing::TestWithParam<SavedAgain>> {};

TEST_P(ServerRestarted, ANewEntrySavedAgainStoresWhatTheDialogHoldsOnceAndNeverTakesAnotherDesktopsRowForIt)
{
    const SavedAgain how = GetParam();
    start();
    const QVariantMap ofAcme{{"CompanyId", qlonglong(company)}};
    const Road roads[] = {
        {"frmNewCall", [] { qv::ShowCallDialog(); }, "Calls", "CallId", "Notes", "txtNote", ofAcme, nullptr},
        {"frmNewRequest", [] { qv::ShowRequestDialog(); }, "Requests", "RequestId", "Notes", "txtNote", ofAcme, nullptr},
        {"frmNewSales", [] { qv::ShowSaleDialog(); }, "Sales", "SaleKeyId", "SaleComment", "txtNote",
         {{"SaleCompanyId", qlonglong(company)}}, nullptr},
        {"frmNewContact", [] { qv::ShowContactDialog(); }, "CompanyContacts", "ContactId", "Notes", "txtContactNote", ofAcme,
         nullptr},
        {"frmNewMail", [] { qv::ShowSingleMailShotDialog(); }, "MailCampaign", "CampaignId", "Subject", nullptr, {},
         "INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (990, 990, ?)"},
    };
    int n = 0;
    for (const Road& r : roads) {
        QV_ROAD(r.window);
        const QString first = QStringLiteral("Call Łódź about the order %1").arg(++n);
        const QString changed = first + QStringLiteral(" AND the invoice 4711");
        const QString last = how == SavedAgain::ChangedText ? changed : first;
        const QString other = QStringLiteral("Ó Súilleabháin's own %1").arg(n);
        const auto setText = [&](QDialog& d, const QString& text) {
            if (r.textBox)
                child<QPlainTextEdit>(d, r.textBox)->setPlainText(text);
            else
                child<QLineEdit>(d, "txtSubject")->setText(text);
        };
        QVariant sentKey;
        bool closed = false;
        MsgBoxScript boxes;
        ModalScript dialogs;
        dialogs.expect(r.window, [&](QDialog& d) {
            if (auto* lastName = d.findChild<QLineEdit*>("txtLastName"))
                lastName->setText("Ångström & Søn");
            setText(d, first);
            server.arm(how, first);
            child<QPushButton>(d, "cmdSave")->click();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
            ASSERT_TRUE(d.isVisible());
            sentKey = server.held(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(r.key, r.table, r.textColumn), {first});
            if (how != SavedAgain::NeverReached) {
                EXPECT_TRUE(sentKey.isValid());
            }
            server.killAndRestart();
            if (how == SavedAgain::OtherDesktopsRow) {
                QVariantMap row = r.neighbour;
                row.insert(r.key, sentKey);
                row.insert(r.textColumn, other);
                QStringList marks(row.size(), "?");
                server.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(r.table, row.keys().join(", "), marks.join(", ")),
                            row.values());
            }
            if (how == SavedAgain::OtherDesktopChanges)
                server.exec(QStringLiteral("UPDATE %1 SET %2 = ?, DTG = '2026-03-15 09:00:00' WHERE %3 = ?")
                                .arg(r.table, r.textColumn, r.key),
                            {other, sentKey});
            if (how == SavedAgain::OtherDesktopAdds && r.addTo)
                server.exec(r.addTo, {sentKey});
            if (how == SavedAgain::ChangedText)
                setText(d, changed);
            QCoreApplication::processEvents();
            child<QPushButton>(d, "cmdSave")->click();
            if (toldWhatIsStored(how)) {
                // Nothing written, what is stored named, the dialog still open; the next Save
                // stores the dialog's entry as one of its own.
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
                EXPECT_TRUE(boxes.last().prompt.contains(other)) << boxes.last().prompt.toStdString();
                ASSERT_TRUE(d.isVisible());
                EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1").arg(r.table)), 1);
                child<QPushButton>(d, "cmdSave")->click();
                EXPECT_EQ(boxes.count(), 2) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            } else {
                EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            }
            closed = !d.isVisible();
            if (d.isVisible())
                d.reject();
        });
        r.show();
        EXPECT_TRUE(closed);
        const QString ours = QStringLiteral("SELECT %1 FROM %2 WHERE CAST(%3 AS BINARY) = CAST(? AS BINARY)")
                                 .arg(r.key, r.table, r.textColumn);
        EXPECT_EQ(count(ours, {last}), 1);
        if (how == SavedAgain::ChangedText) {
            EXPECT_EQ(count(ours, {first}), 0);
        }
        if (storedUnderFirstKey(how)) {
            // Brought to what the dialog holds, under the key it was stored with.
            EXPECT_EQ(value(r.table, r.key, sentKey, r.textColumn).toString(), last);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1").arg(r.table)), 1);
        }
        if (how == SavedAgain::OtherDesktopAdds && r.addTo) {
            EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE MailId = 990 AND CampaignId = ?", {sentKey}), 1);
            exec("DELETE FROM MailingDetails WHERE MailId = 990");
        }
        if (toldWhatIsStored(how)) {
            // The other desktop's row as it wrote it, beside the dialog's own.
            EXPECT_EQ(value(r.table, r.key, sentKey, r.textColumn).toString(), other);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1").arg(r.table)), 2);
            exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(r.table, r.key), {sentKey});
        }
        if (QString(r.table) == "MailCampaign") {
            EXPECT_EQ(count("SELECT * FROM MailingDetails d JOIN MailCampaign c ON c.CampaignId = d.CampaignId "
                            "WHERE c.Subject = ?",
                            {last}),
                      1);
        }
        QCoreApplication::processEvents();
    }
}

// A stored call, request, sale or contact changed in its dialog, the answer to its save lost
// (or its commit never reaching the server): saved again it is no conflict with itself and
// stores what the dialog holds; another desktop's change in between is told, and stays.
TEST_P(ServerRestarted, AChangedEntrySavedAgainIsNoConflictWithItself)
{
    const SavedAgain how = GetParam();
    start();
    struct Road {
        const char* window;
        void (*show)(const QString&);
        const char* table;
        const char* key;
        const char* textColumn;
        const char* textBox;
        QString insert;
    };
    const Road roads[] = {
        {"frmNewCall", &qv::ShowCallDialog, "Calls", "CallId", "Notes", "txtNote",
         "INSERT INTO Calls (CompanyId, CallDate, CallTime, Notes) VALUES (?, '2026-03-01', '1899-12-30 09:00:00', 'Kept')"},
        {"frmNewRequest", &qv::ShowRequestDialog, "Requests", "RequestId", "Notes", "txtNote",
         "INSERT INTO Requests (CompanyId, Date, Time, Notes) VALUES (?, '2026-03-01', '1899-12-30 09:00:00', 'Kept')"},
        {"frmNewSales", &qv::ShowSaleDialog, "Sales", "SaleKeyId", "SaleComment", "txtNote",
         "INSERT INTO Sales (SaleCompanyId, SaleDate, SaleKeyId, SaleComment) VALUES (?, '2026-03-01', 'Anna1F', 'Kept')"},
        {"frmNewContact", &qv::ShowContactDialog, "CompanyContacts", "ContactId", "Notes", "txtContactNote",
         "INSERT INTO CompanyContacts (CompanyId, LastName, Notes) VALUES (?, 'Ó Súilleabháin', 'Kept')"},
    };
    // Where the save never reached the server: held back at its first statement, or at its
    // commit (the statement reached the server, which lost it when it was killed).
    const int heldBackAt = how == SavedAgain::NeverReached ? 2 : 1;
    int n = 0;
    for (const Road& r : roads)
        for (int atCommit = 0; atCommit < heldBackAt; ++atCommit) {
            QV_ROAD(std::string(r.window) + (atCommit ? ", commit held back" : ", first statement held back"));
            exec(r.insert, {qlonglong(company)});
            const QVariant key = connect()
                                     .openRecordset(QStringLiteral("SELECT %1 FROM %2").arg(r.key, r.table), adodb::LockType::ReadOnly)
                                     .fields(0)
                                     .value();
            const QString first = QStringLiteral("Call Łódź about the order %1").arg(++n);
            const QString last = how == SavedAgain::ChangedText ? first + QStringLiteral(" AND the invoice 4711") : first;
            MsgBoxScript boxes;
            bool closed = false;
            ModalScript dialogs;
            dialogs.expect(r.window, [&](QDialog& d) {
                auto* note = child<QPlainTextEdit>(d, r.textBox);
                note->setPlainText(first);
                server.arm(how, atCommit ? QString() : first);
                child<QPushButton>(d, "cmdSave")->click();
                ASSERT_EQ(boxes.count(), 1);
                EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
                ASSERT_TRUE(d.isVisible());
                server.killAndRestart();
                if (toldWhatIsStored(how))
                    server.exec(QStringLiteral("UPDATE %1 SET %2 = 'Bob''s own change', DTG = '2026-03-15 09:00:00' WHERE %3 = ?")
                                    .arg(r.table, r.textColumn, r.key),
                                {key});
                note->setPlainText(last);
                QCoreApplication::processEvents();
                child<QPushButton>(d, "cmdSave")->click();
                closed = !d.isVisible();
                if (d.isVisible())
                    d.reject();
            });
            r.show(key.toString());
            if (toldWhatIsStored(how)) {
                EXPECT_EQ(boxes.count(), 2);
                EXPECT_EQ(value(r.table, r.key, key, r.textColumn).toString(), "Bob's own change");
            } else {
                EXPECT_TRUE(closed);
                EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
                EXPECT_EQ(value(r.table, r.key, key, r.textColumn).toString(), last);
            }
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM %1").arg(r.table)), 1);
            exec(QStringLiteral("DELETE FROM %1").arg(r.table));
            QCoreApplication::processEvents();
        }
}

// A mail shot deleted from the list of every mailing, the answer to the deletion's commit lost
// and the server killed and started again: the next Delete of it finds it done where its rows
// are gone (gone from the list, no box but the question), deletes it where the first never
// reached the server, and where another desktop changed it meanwhile names that change and
// deletes nothing. Another desktop's mail shot of the same subject stays.
using DeletedAgain = ServerRestarted;

TEST_P(DeletedAgain, AMailShotDeletionWhoseAnswerWasLostIsMetByTheNextDelete)
{
    const SavedAgain how = GetParam();
    start();
    const long other = addCompany("Ó Súilleabháin & Søn's", "O1");
    const QString subject = QStringLiteral("Ångström & Søn's spring letter, Łódź");
    for (const auto& [key, mailId, who] : {std::tuple{"Anna1-m", 1, company}, std::tuple{"Bob1-m", 2, other}}) {
        exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES (?, ?, '2026-03-02', '2026-03-02 09:00:00')",
             {key, subject});
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)", {mailId, qlonglong(who), key});
    }
    const QString changed = QStringLiteral("Ó Súilleabháin's summer letter");
    MsgBoxScript boxes({vb::vbYes, vb::vbOK, vb::vbYes, vb::vbOK});
    ModalScript dialogs;
    dialogs.expect("frmDeleteMailShots", [&](QDialog& d) {
        auto* list = child<vb::GridList>(d, "ctDeleteMail");
        const auto pick = [&] {
            for (int row = 0; row < list->RowCount(); ++row)
                if (list->RowData(row) == "Anna1-m") {
                    list->setSelectedRow(row);
                    return true;
                }
            return false;
        };
        ASSERT_TRUE(pick());
        // Done by the server but its answer lost, or never reaching it.
        server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
        child<QPushButton>(d, "cmdDelete")->click();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        server.killAndRestart();
        if (how == SavedAgain::OtherDesktopChanges)
            server.exec("UPDATE MailCampaign SET Subject = ?, DTG = '2026-03-15 09:00:00' WHERE CampaignId = 'Anna1-m'", {changed});
        QCoreApplication::processEvents();
        // The list still offers it, as it was read before the first Delete.
        ASSERT_TRUE(pick());
        child<QPushButton>(d, "cmdDelete")->click();
        EXPECT_EQ(boxes.shown()[2].title, "Confirm Delete");
        if (how == SavedAgain::OtherDesktopChanges) {
            ASSERT_EQ(boxes.count(), 4);
            EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
            EXPECT_TRUE(boxes.last().prompt.contains("MailCampaign Anna1-m: Subject holds \"" + changed + "\" where it held \""
                                                     + subject + "\" when this window deleted it"))
                << boxes.last().prompt.toStdString();
            EXPECT_TRUE(pick());
        } else {
            EXPECT_EQ(boxes.count(), 3) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_FALSE(pick());
        }
        child<QPushButton>(d, "cmdCancel")->click();
    });
    qv::ShowDeleteMailShots();
    const int kept = how == SavedAgain::OtherDesktopChanges ? 1 : 0;
    EXPECT_EQ(count("SELECT * FROM MailCampaign WHERE CampaignId = 'Anna1-m'"), kept);
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE CampaignId = 'Anna1-m'"), kept);
    // The other desktop's mail shot of the same subject, and its row, stay.
    EXPECT_EQ(count("SELECT * FROM MailCampaign WHERE CampaignId = 'Bob1-m' AND CAST(Subject AS BINARY) = CAST(? AS BINARY)",
                    {subject}),
              1);
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE CampaignId = 'Bob1-m'"), 1);
}

// A mail shot deleted for this company only, the answer to the deletion's commit lost and the
// server killed and started again: the next Continue finds this company's row gone (done, no
// box), deletes it where the first never reached the server, and where another desktop changed
// the row meanwhile names that change and deletes nothing. The mail shot itself and another
// company's row of it stay.
TEST_P(DeletedAgain, AMailShotDeletedForThisCompanyOnlyWhoseAnswerWasLostIsMetByTheNextContinue)
{
    const SavedAgain how = GetParam();
    start();
    const long other = addCompany("Ó Súilleabháin & Søn's", "O1");
    const QString subject = QStringLiteral("Ångström & Søn's spring letter, Łódź");
    exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate, DTG) VALUES ('Anna1-m', ?, '2026-03-02', '2026-03-02 09:00:00')",
         {subject});
    for (const auto& [mailId, who] : {std::pair{1, company}, std::pair{2, other}})
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId, DTG) VALUES (?, ?, 'Anna1-m', '2026-03-02 09:00:00')",
             {mailId, qlonglong(who)});
    frmCompanies& w = frmCompanies::instance();
    qv::ShowMailingData();
    ASSERT_EQ(w.ctMailShots->RowCount(), 1);
    w.ctMailShots->setSelectedRow(0);
    MsgBoxScript boxes;
    ModalScript dialogs;
    dialogs.expect("frmDeleteMailShotOptions", [&](QDialog& d) {
        child<QRadioButton>(d, "optSingle")->setChecked(true);
        server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
        child<QPushButton>(d, "cmdContinue")->click();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
        ASSERT_TRUE(d.isVisible());
        server.killAndRestart();
        if (how == SavedAgain::OtherDesktopChanges)
            server.exec("UPDATE MailingDetails SET DTG = '2026-03-15 09:00:00' WHERE MailId = 1");
        QCoreApplication::processEvents();
        child<QPushButton>(d, "cmdContinue")->click();
        if (how == SavedAgain::OtherDesktopChanges) {
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
            EXPECT_TRUE(boxes.last().prompt.contains("MailingDetails") && boxes.last().prompt.contains("when this window deleted it"))
                << boxes.last().prompt.toStdString();
            EXPECT_TRUE(d.isVisible());
            child<QPushButton>(d, "cmdCancel")->click();
        } else {
            EXPECT_EQ(boxes.count(), 1) << boxes.last().title.toStdString() << ": " << boxes.last().prompt.toStdString();
            EXPECT_FALSE(d.isVisible());
        }
    });
    qv::ShowDeleteMailShotOptions();
    EXPECT_EQ(dialogs.pending(), 0);
    const int kept = how == SavedAgain::OtherDesktopChanges ? 1 : 0;
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE MailId = 1"), kept);
    EXPECT_EQ(w.ctMailShots->RowCount(), kept);
    // The mail shot, and the other company's row of it, stay.
    EXPECT_EQ(count("SELECT * FROM MailCampaign WHERE CampaignId = 'Anna1-m'"), 1);
    EXPECT_EQ(count("SELECT * FROM MailingDetails WHERE MailId = 2"), 1);
}

INSTANTIATE_TEST_SUITE_P(, DeletedAgain,
                         ::testing::Values(SavedAgain::SameText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges),
                         saveAgainName);

INSTANTIATE_TEST_SUITE_P(, ServerRestarted,
                         ::testing::Values(SavedAgain::SameText, SavedAgain::ChangedText, SavedAgain::OtherDesktopsRow,
                                           SavedAgain::NeverReached, SavedAgain::OtherDesktopAdds,
                                           SavedAgain::OtherDesktopChanges),
                         saveAgainName);

} // namespace
