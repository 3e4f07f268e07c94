// The main window's commands meet a failure of the data itself as every window does: one
// box for its kind, and what was there stays (the dialog open, the rows in the file).
#include "mainwindowenv.h"

#include "mainwindow/modmenusandtools.h"
#include "mainwindow/quickfind.h"
#include "platform/gridlist.h"
#include "platform/pagecontrol.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QDialog>
#include <QPushButton>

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
             const vb::GridList& calls = *w.ctCallDetails;
             for (int row = 0; row < calls.RowCount(); ++row)
                 if (calls.CheckState(row, 6) == 0)
                     emit w.ctCallDetails->CheckClick(row, 6, 1);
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

} // namespace
