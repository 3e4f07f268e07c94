// Every kind of main-search condition holds in every query that reuses the company list's
// condition: the export (which joins the contacts), the e-mail list (likewise), the company
// report and the labels' list, on the data file and on MariaDB.
#include "exchangeenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/ansitext.h"
#include "printing/frmreportoptions.h"
#include "printing/reportpreview.h"
#include "search/companyfilter.h"
#include "search/modsearching.h"
#include "startup/regioninfo.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace qvtest;

namespace {

// Three companies are stored so that each kind of condition picks a known subset: Acme and Beta
// have one contact each, Gamma has none. filter() turns search rows into a condition, and each of
// the other helpers runs one consumer of the current search and returns what it yielded, so the
// test can hold them all against one expected list.
class SearchConditions : public ExchangeEnv {
protected:
    void SetUp() override
    {
        ExchangeEnv::SetUp();
        // A skip in the base SetUp only leaves that function, so without this return the inserts
        // below would still run.
        if (IsSkipped())
            return;
        // Comes before the companies because Beta's row fills this column.
        addUserField("Region", false, 1);
        const long acme = addCompany("Acme", {{"Reference", "A1"}, {"Town", "Leeds"}, {"Address1", "1 High Street"},
                                              {"LastMailedDate", QDate(2024, 3, 1)}, {"Notes", "acme"}});
        // The apostrophe has to survive quoting in the condition. Notes is filled on both the
        // company and its contact, a column name that the two share in a joined query.
        addContact(acme, {{"LastName", "O'Neil"}, {"EMailName", "oneil@acme.example"}, {"MainContact", -1}, {"Notes", "x"}});
        const long beta = addCompany("Beta", {{"Reference", "B2"}, {"Town", "York"}, {"Region", "North East"}});
        addContact(beta, {{"LastName", "Smith"}, {"EMailName", "smith@beta.example"}, {"MainContact", -1}});
        // With no contact, Gamma must still appear in the export and the labels but adds nothing
        // to the e-mail list.
        addCompany("Gamma", {{"Reference", "G3"}, {"Town", "Leeds"}, {"NeverMail", -1}, {"IncludeInNextMailing", -1}});
    }

    QString filter(const QList<qv::SearchRow>& rows, const qv::FlagChoices& flags = {}) const
    {
        const qv::CompanyFilterBuilder builder(qv::CurrentDialect(), {{"Region", false}}, &qv::ReadKeys);
        // Set up before the condition is built, so that a message raised by ProcessFilter is
        // counted and fails the check below.
        MsgBoxScript none;
        const QString f = builder.ProcessFilter(rows, flags);
        EXPECT_EQ(none.count(), 0);
        return f;
    }

    // The companies named in the export's text file, every contact.
    QStringList exported()
    {
        const QString path = tmp.filePath("search.txt");
        // Every case uses the same path, so a leftover file could pass for the result of an export
        // that wrote nothing.
        QFile::remove(path);
        runExport(path, false);
        EXPECT_FALSE(titles(boxes->shown()).contains("Export Data Error")) << boxes->last().prompt.toStdString();
        QStringList lines = vb::FromAnsi(bytes(path)).split("\r\n", Qt::SkipEmptyParts);
        // The first line holds the column headings; the guard is needed because removeFirst() must
        // not be called on an empty list.
        if (!lines.isEmpty())
            lines.removeFirst();
        QStringList names;
        // section() counts from 0, so this takes the eighth tab-separated field.
        for (const QString& l : lines)
            names << l.section('\t', 7, 7);
        // Sorted so that the comparison does not depend on the order of the export.
        names.sort();
        return names;
    }

    // The e-mail list of every contact, as the clipboard receives it.
    static QString emailList()
    {
        // A known text shows whether the command touched the clipboard: where nobody matches, the
        // test expects an empty string, so "old" left behind fails.
        QGuiApplication::clipboard()->setText("old");
        ModalScript dialogs;
        dialogs.expect("frmIncludeMainContact", [](QDialog& d) {
            d.findChild<QRadioButton*>("optEvery")->click();
            d.findChild<QPushButton*>("cmdContinue")->click();
        });
        MsgBoxScript boxes({vb::vbOK, vb::vbNo});
        qv::RunMenuChoice("miPrepareEMailList", 1);
        for (const auto& b : boxes.shown())
            EXPECT_TRUE(b.title == "E-Mail List Generated" || b.title == "Create Mail Shot" || b.title == "Nothing Found")
                << b.title.toStdString() << ": " << b.prompt.toStdString();
        return QGuiApplication::clipboard()->text();
    }

    // The boxes of the company report on the filtered list: none, or "There is nothing to print".
    static QStringList companyReport()
    {
        // The report takes its filter from this global, so it is set before the preview is
        // constructed.
        qv::gstrReportFilter = qv::FilteredList() + " ORDER BY Company";
        MsgBoxScript boxes;
        { qv::ReportPreview preview(qv::Report::Companies); }
        QStringList prompts;
        for (const auto& b : boxes.shown())
            prompts << b.prompt;
        return prompts;
    }

    // The companies of the labels' list (the company query the label sheet runs).
    QStringList labelCompanies() const
    {
        // The filter text follows the table name directly, so with true it has to bring its own
        // WHERE.
        return column("SELECT Company FROM Company" + qv::FilteredList(true) + " ORDER BY Company");
    }
};

TEST_P(SearchConditions, EachKindOfConditionHoldsInTheExportTheEMailListTheReportAndTheLabels)
{
    using qv::FlagChoice;
    const QString contact = qv::gstrTermContact;
    // For example, no company has a county, so EMPTY finds all three; any contact gives Acme and
    // Beta, and adding York leaves only Beta. Expected names are in alphabetical order, as the
    // helpers return them.
    const struct {
        const char* what;
        QList<qv::SearchRow> rows;
        qv::FlagChoices flags;
        QStringList companies;
    } cases[] = {
        {"a contact's name (one key)", {{contact + " Last Name", "O'Neil"}}, {}, {"Acme"}},
        {"any contact (a key list)", {{contact + " Last Name", "ANY VALUE"}}, {}, {"Acme", "Beta"}},
        {"a contact no one has", {{contact + " Last Name", "Nobody"}}, {}, {}},
        {"a company column", {{qv::gstrTermTown, "Leeds"}}, {}, {"Acme", "Gamma"}},
        {"an empty company column", {{qv::gstrTermCounty, "EMPTY"}}, {}, {"Acme", "Beta", "Gamma"}},
        {"the reference", {{qv::gstrTermReference, "A*"}}, {}, {"Acme"}},
        {"a date", {{qv::gstrTermLastMailed, "<2025-01-01"}}, {}, {"Acme"}},
        {"the address", {{qv::gstrTermAddress, "High"}}, {}, {"Acme"}},
        {"a user field", {{"Region", "North"}}, {}, {"Beta"}},
        {"the flags", {}, {FlagChoice::Selected, FlagChoice::Selected, FlagChoice::Either}, {"Gamma"}},
        {"a contact and a company column",
         {{contact + " Last Name", "ANY VALUE"}, {qv::gstrTermTown, "York"}},
         {},
         {"Beta"}},
    };
    // Gamma is absent, so value() gives an empty string for it: the Leeds case expects Acme's
    // address alone.
    const QMap<QString, QString> addresses{{"Acme", "oneil@acme.example;"}, {"Beta", "smith@beta.example;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString where = filter(c.rows, c.flags);
        ASSERT_FALSE(where.isEmpty());
        // Must precede the four checks, whose helpers take no condition and work on the list this
        // search leaves.
        search(where);
        EXPECT_EQ(exported(), c.companies);
        QString list;
        for (const QString& company : c.companies)
            list += addresses.value(company);
        EXPECT_EQ(emailList(), list);
        // The report is checked only for having something to print, not for which companies it
        // names.
        EXPECT_EQ(companyReport(), c.companies.isEmpty() ? QStringList{"There is nothing to print"} : QStringList{});
        EXPECT_EQ(labelCompanies(), c.companies);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchConditions, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
