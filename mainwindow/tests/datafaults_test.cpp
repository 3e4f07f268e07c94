// The main window's commands meet a failure of the data itself as every window does: one
// box for its kind, and what was there stays (the dialog open, the rows in the file).
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "mainwindow/quickfind.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "testsupport/failingreads.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

using namespace qvtest;

namespace {

class DataFaults : public MainWindowEnv {
protected:
    long acme = 0;

    void exec(const QString& sql, const QVariantList& params = {}) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute(sql, params);
    }
    int count(const QString& sql) const
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        return cn.openRecordset(sql, adodb::LockType::ReadOnly).recordCount();
    }
    void SetUp() override
    {
        MainWindowEnv::SetUp();
        acme = addCompany(QString::fromUtf8("Ångström & Søn's Ltd"), "A1");
        exec("UPDATE Company SET IncludeInNextMailing = -1 WHERE CompanyId = ?", {qlonglong(acme)});
        exec("INSERT INTO Calls (CompanyId, CallDate, Subject, Actioned, Inbound) VALUES "
             "(?, '2024-01-01', 'Done', -1, '0'), (?, '2024-01-02', 'Open', 0, '0')",
             {qlonglong(acme), qlonglong(acme)});
        addContact(acme, "Kim", "Lund");
    }
};

// Another desktop's long save holds the data file past the wait: each command says "Data
// File Busy" (never the raw number and description), changes nothing, and keeps its window.
TEST_F(DataFaults, ABusyDataFileGetsItsOneBoxOnEveryCommand)
{
    frmCompanies& w = load();
    const struct {
        const char* command;
        int page;   // shown before the other desktop's save begins
        std::function<void()> give;
    } cases[] = {
        {"a call's Actioned tick", 2, [&] {
             vb::GridList& calls = *w.ctCallDetails;
             for (int row = 0; row < calls.RowCount(); ++row)
                 if (calls.CheckState(row, 6) == 0) {
                     // The user's click ticks the cell, then asks for its save.
                     calls.setCheckState(row, 6, 1);
                     emit calls.CheckClick(row, 6, 1);
                 }
             // The tick that was not saved is shown as stored.
             int shown = 0;
             for (int row = 0; row < calls.RowCount(); ++row)
                 shown += calls.CheckState(row, 6);
             EXPECT_EQ(shown, 1) << "the list shows a tick that is not stored";
         }},
        {"Delete Actioned calls", 2, [&] { w.cmdCallsDeleteActioned->click(); }},
        {"a quick-find letter", 0, [&] { qv::lblAlpha_Click(11); }},
        {"clearing the marks for selection", 1, [&] {
             ModalScript dialogs;
             dialogs.expect("frmSelectionClear", [&](QDialog& d) {
                 d.findChild<QPushButton*>("cmdContinue")->click();
                 // The window stays for another try once the data file is free.
                 EXPECT_TRUE(d.isVisible());
                 d.reject();
             });
             qv::RunMenuChoice("miClearAllMarkedforSelectionFields", 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.tabPages->setCurrentPage(c.page);
        MsgBoxScript boxes({vb::vbYes});
        {
            LongSave save(qv::gstrDataSource);
            c.give();
        }
        QStringList titles;
        for (const auto& b : boxes.shown()) {
            titles << b.title;
            EXPECT_FALSE(b.prompt.startsWith("-2147467259")) << b.prompt.toStdString();
        }
        EXPECT_TRUE(titles.contains("Data File Busy")) << titles.join(", ").toStdString();
        EXPECT_EQ(count("SELECT * FROM Calls WHERE Actioned <> 0"), 1);
        EXPECT_EQ(count("SELECT * FROM Company WHERE IncludeInNextMailing <> 0"), 1);
    }
}

// The company list read again under another desktop's long save: its data control tells
// "Data File Busy" as it meets it, and the command that asked adds no box of its own.
TEST_F(DataFaults, AListReadAgainUnderALongSaveIsToldOnce)
{
    frmCompanies& w = load();
    const struct {
        const char* command;
        std::function<void()> give;
    } cases[] = {
        {"Sort A-Z", [] { qv::RunMenuChoice("miCompanyName-AtoZ", 1); }},
        {"Sort Order of Entry", [] { qv::RunMenuChoice("miOrderofEntry-Default", 1); }},
        {"the Refresh tool", [] { qv::RunMenuChoice("miBRefresh", 1); }},
        {"every company restored after a search", [&] {
             w.SetSearchPressed(true);
             w.RestoreAllRecords();
         }},
        {"the refresh after a list of choices was edited", [&] {
             w.tmrRefresh->start(0);
             while (w.tmrRefresh->isActive())
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
         }},
        {"the list read again after a reconnection", [&] { w.RefreshCompanyList(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        w.tabPages->setCurrentPage(1);
        MsgBoxScript boxes;
        {
            LongSave save(qv::gstrDataSource);
            c.give();
        }
        QStringList titles;
        for (const auto& b : boxes.shown())
            titles << b.title;
        EXPECT_EQ(titles, QStringList{"Data File Busy"});
        // The company shown stays, and the list reads again once the file is free.
        EXPECT_EQ(w.companyName()->text(), QString::fromUtf8("Ångström & Søn's Ltd"));
        qv::RunMenuChoice("miCompanyName-AtoZ", 1);
        EXPECT_EQ(boxes.count(), 1);
    }
}

// Delete All Records meets a read of the data file that fails for a moment before it has
// deleted anything: the one box of the failure says that nothing was written and to try
// again, with no second box that calls it a half-done delete, and every company stays.
TEST_F(DataFaults, DeleteAllRecordsWhoseFirstReadFailsIsToldOnce)
{
    addCompany(QString::fromUtf8("Łódź Sp. z o.o."), "L1");
    FailingReads reads;
    // Every connection is opened through the failing reads, and none outlives them.
    adodb::releaseIdleConnections();
    const auto closeFirst = qScopeGuard([] {
        release();
        adodb::releaseIdleConnections();
    });
    load();
    MsgBoxScript boxes({vb::vbYes, vb::vbYes});
    reads.failNext(1);
    qv::RunMenuChoice("miDeleteCurrentlyFilteredRecords", 1);
    QStringList titles;
    for (const auto& b : boxes.shown())
        titles << b.title;
    EXPECT_EQ(titles, (QStringList{"Confirm Bulk Delete", "2nd Confirmation of Bulk Delete", "Data File Not Read"}));
    EXPECT_EQ(count("SELECT * FROM Company"), 2);

    // The same command goes through once the file reads again.
    MsgBoxScript again({vb::vbYes, vb::vbYes});
    qv::RunMenuChoice("miDeleteCurrentlyFilteredRecords", 1);
    EXPECT_EQ(again.last().title, "Records Deleted");
    EXPECT_EQ(count("SELECT * FROM Company"), 0);
}

} // namespace
