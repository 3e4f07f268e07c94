// The actioned rows of the record page deleted again after the answer to the first
// deletion's commit was lost, with the server killed and started again between the two.
#include "records/tests/relayenv.h"

#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "records/contacts.h"
#include "testsupport/msgboxscript.h"
#include "testsupport/roadtrace.h"

#include <QCoreApplication>
#include <QPushButton>

#include <string>
#include <utility>

using namespace qvtest;

namespace {

using ServerRestarted = OnRelay<RecordEnv>;

// The actioned calls or requests of a company deleted with the page's Delete Actioned button,
// the answer to the deletion's commit lost and the server killed and started again: the next
// Delete finds them done where they are gone (gone from the list, no box but the road's own
// question and its word that they are deleted), deletes them where the first never reached
// the server, and where another desktop changed one meanwhile names that change and deletes
// nothing. The company's row not actioned, and another company's actioned row of the same
// subject, stay.
TEST_F(ServerRestarted, ActionedRowsWhoseDeletionAnswerWasLostAreMetByTheNextDelete)
{
    frmCompanies& w = load();
    struct Road {
        const char* table;
        const char* keyColumn;
        const char* insert;   // an actioned flag, then the company bound
        int page;
        void (*fill)();
        vb::GridList* frmCompanies::*list;
        QPushButton* frmCompanies::*button;
        const char* change;
        const char* changed;   // as the box names the change
    };
    const Road roads[] = {
        {"Calls", "CallId",
         "INSERT INTO Calls (Actioned, CompanyId, CallDate, Subject, Notes) VALUES (?, ?, '2026-03-02', 'Łódź order', "
         "'Ó Súilleabháin rang')",
         2, qv::ShowCallsData, &frmCompanies::ctCallDetails, &frmCompanies::cmdCallsDeleteActioned,
         "UPDATE Calls SET Notes = 'Bob: they want 40 units' WHERE CallId = ?", "Notes holds \"Bob: they want 40 units\""},
        {"Requests", "RequestId",
         "INSERT INTO Requests (Actioned, CompanyId, Date, Subject) VALUES (?, ?, '2026-03-02', 'Ångström brochure')", 4,
         qv::ShowRequestsData, &frmCompanies::ctRequestDetails, &frmCompanies::cmdRQSDeleteActioned,
         "UPDATE Requests SET Subject = 'Ångström brochure & price list' WHERE RequestId = ?",
         "Subject holds \"Ångström brochure & price list\""},
    };
    const SavedAgain cases[] = {SavedAgain::SameText, SavedAgain::NeverReached, SavedAgain::OtherDesktopChanges};
    int n = 0;
    for (const Road& road : roads) {
        for (const SavedAgain how : cases) {
            QV_ROAD(std::string(road.table) + ", " + SaveAgainCases[int(how)].name);
            const long company = addCompany(QStringLiteral("Ångström & Søn's %1").arg(++n), QStringLiteral("X%1").arg(n));
            const long other = addCompany(QStringLiteral("Ó Súilleabháin %1").arg(n), QStringLiteral("Y%1").arg(n));
            for (const auto& [actioned, who] : {std::pair{-1, company}, std::pair{-1, company}, std::pair{0, company},
                                                std::pair{-1, other}})
                server.exec(road.insert, {actioned, qlonglong(who)});
            const QString rows = QStringLiteral("SELECT %1 FROM %2 WHERE CompanyId = ?").arg(road.keyColumn, road.table);
            const QString actionedRows = rows + " AND Actioned <> 0";
            const QString firstActioned = server.held(actionedRows + " ORDER BY " + road.keyColumn, {qlonglong(company)}).toString();
            w.datPrimaryRS->Refresh();
            goTo(w, company);
            w.tabPages->setCurrentPage(road.page);
            road.fill();
            vb::GridList& list = *(w.*road.list);
            ASSERT_EQ(list.RowCount(), 3);
            // Done by the server but its answer lost, or never reaching it.
            server.arm(how == SavedAgain::SameText ? how : SavedAgain::NeverReached, QString());
            {
                MsgBoxScript boxes({vb::vbYes, vb::vbOK});
                (w.*road.button)->click();
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Server Not Answering") << boxes.last().prompt.toStdString();
            }
            server.killAndRestart();
            if (how == SavedAgain::OtherDesktopChanges)
                server.exec(road.change, {firstActioned.toLongLong()});
            QCoreApplication::processEvents();
            EXPECT_EQ(list.RowCount(), 3);
            MsgBoxScript boxes({vb::vbYes, vb::vbOK});
            (w.*road.button)->click();
            ASSERT_GE(boxes.count(), 1);
            EXPECT_EQ(boxes.shown()[0].title, "Confirmation Required");
            if (how == SavedAgain::OtherDesktopChanges) {
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Saved Entry Changed");
                EXPECT_TRUE(boxes.last().prompt.contains(QStringLiteral("%1 %2: %3 where it held").arg(road.table, firstActioned, road.changed)))
                    << boxes.last().prompt.toStdString();
                EXPECT_TRUE(boxes.last().prompt.contains("when this window deleted it")) << boxes.last().prompt.toStdString();
                EXPECT_EQ(count(actionedRows, {qlonglong(company)}), 2);
                EXPECT_EQ(list.RowCount(), 3);
            } else {
                ASSERT_EQ(boxes.count(), 2);
                EXPECT_EQ(boxes.last().title, "Deletion Complete") << boxes.last().prompt.toStdString();
                EXPECT_EQ(count(actionedRows, {qlonglong(company)}), 0);
                EXPECT_EQ(list.RowCount(), 1);
            }
            EXPECT_EQ(count(rows + " AND Actioned = 0", {qlonglong(company)}), 1);
            EXPECT_EQ(count(actionedRows, {qlonglong(other)}), 1);
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
