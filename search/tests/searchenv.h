/*
 * Builds the database and main window that the search tests work on. The seeding runs in two
 * stages: companies, user fields and contacts first, then the activity rows, which find their
 * company through the shared `id` map. Two fixtures set this up before each test, one for a back
 * end given as parameter and one for the data file alone. A window test then opens the main
 * window, presses the Search tool and reads the list back from the window's own recordset. The
 * data must be in place before the window is loaded, since rows added later need a refresh of the
 * list.
 */
#pragma once
// The searches' tests: the company record's surroundings (records/tests/recordenv.h) on
// the data file and on the test MariaDB server, one seeded set of companies with their
// contacts, calls, requests, sales, diary users and mail shots, and the main window loaded
// on them, from whose Search tool each search window is opened and driven by its
// controls' names.

#include "records/tests/recordenv.h"

#include "datamodel/schema.h"
#include "mainwindow/searchmode.h"
#include "platform/adodb/currency.h"
#include "platform/clock.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"

#include <QMap>

namespace qvtest {

// Holds no test framework code of its own, so both fixtures below can inherit it beside their
// GoogleTest base.
class SearchEnv : public RecordEnv {
public:
    // The seeded companies, by name.
    QMap<QString, long> id;

    // Must run once and before seedActivity(). Reading `id` with an unknown name would insert the
    // key 0 without complaint, and rows would then be written for no company.
    void seed()
    {
        // User fields are real columns on Company. The flag asks for a date column here and for a
        // text column in the next statement, matching the DateType values -1 and 0 put into
        // FieldList below.
        exec("ALTER TABLE Company ADD " + qv::CurrentDialect().quoteIdent("Renewal_Date") + " "
             + qvdm::userFieldType(qv::gBackend, true));
        exec("ALTER TABLE Company ADD " + qv::CurrentDialect().quoteIdent("Account_Manager") + " "
             + qvdm::userFieldType(qv::gBackend, false));
        const QVariant null;
        // Yes/no columns hold -1 for yes and 0 for no. Department is an empty text here, a
        // different case from Beta, where it isn't given at all.
        id["Acme"] = addCompany("Acme Ltd", "AC100",
                                {{"Town", "Leeds"}, {"Address1", "1 High Street"}, {"Department", ""},
                                 {"County", "West Yorkshire"}, {"IncludeInNextMailing", -1}, {"NeverMail", 0},
                                 {"IndiNoComp", 0}, {"FirstContactDate", QDate(2026, 1, 10)},
                                 {"Website", "acme.example"}});
        // The website holds % and _, which are wildcards in LIKE, so a search for them as plain
        // characters can be told from a pattern match.
        id["Beta"] = addCompany("Beta Traders", "BE200",
                                {{"Town", "York"}, {"Address1", "Mill Lane"}, {"Address2", "Unit 5"},
                                 {"IncludeInNextMailing", 0}, {"NeverMail", -1}, {"IndiNoComp", 0},
                                 {"FirstContactDate", QDate(2026, 2, 15)}, {"Website", "50%_off.example"}});
        // This row brings an apostrophe in the name, backslashes in the website and a town in
        // small letters, to try quoting, escaping and letter case.
        id["OBrien"] = addCompany("O'Brien & Sons", "AC101",
                                  {{"Town", "leeds"}, {"Department", "Sales"}, {"IncludeInNextMailing", 0},
                                   {"NeverMail", 0}, {"IndiNoComp", -1}, {"Website", "c:\\docs\\web"}});
        // Gamma has no town and gets no contact. Its Department is the word EMPTY after a blank,
        // real text that must not be confused with the keyword.
        id["Gamma"] = addCompany("Gamma", "GA300",
                                 {{"Address3", "Old Mill Road"}, {"Department", " EMPTY"}, {"IncludeInNextMailing", 0},
                                  {"NeverMail", 0}, {"IndiNoComp", 0}, {"FirstContactDate", QDate(2026, 3, 20)},
                                  {"LastMailedDate", QDate(2026, 3, 1)}});
        const QString renewal = qv::CurrentDialect().quoteIdent("Renewal_Date");
        const QString manager = qv::CurrentDialect().quoteIdent("Account_Manager");
        exec("UPDATE Company SET " + renewal + " = ?, " + manager + " = ? WHERE CompanyId = ?",
             {QDate(2026, 6, 30), "Sam", qlonglong(id["Acme"])});
        exec("UPDATE Company SET " + renewal + " = ? WHERE CompanyId = ?", {QDate(2026, 9, 1), qlonglong(id["Beta"])});
        exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Renewal_Date', -1, 1)");
        exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES ('Account_Manager', 0, 2)");

        // Smith occurs at two companies and twice at Acme, so a search that joins contacts to
        // companies meets Acme's key twice.
        addContact(id["Acme"], "John", "Smith", true);
        addContact(id["Acme"], "Jane", "Smith");
        addContact(id["Beta"], "Mary", "Smith", true);
        addContact(id["OBrien"], "Pat", "O'Brien", true);
    }

    // The names of the companies a condition selects, in key order.
    QStringList companiesWhere(const QString& condition) const
    {
        // The condition is pasted into the statement as it stands, so it must already be written
        // for the back end in use.
        adodb::Connection cn = connect();
        adodb::Recordset rs =
            cn.openRecordset("SELECT Company FROM Company WHERE " + condition + " ORDER BY CompanyId", adodb::LockType::ReadOnly);
        QStringList names;
        for (; !rs.eof(); rs.moveNext())
            names << rs.fields("Company").value().toString();
        return names;
    }

    // Needs the keys that seed() stored in `id`.
    void seedActivity()
    {
        const auto call = [&](const char* company, QDate date, const QVariant& subject) {
            exec("INSERT INTO Calls (CompanyId, CallDate, Subject, Actioned, Inbound) VALUES (?, ?, ?, 0, 'N')",
                 {qlonglong(id[company]), date, subject});
        };
        // Acme has two calls in March, so a date range over that month matches the company twice.
        // Beta's call has no subject, for searches on empty values.
        call("Acme", QDate(2026, 3, 1), "Price list");
        call("Acme", QDate(2026, 3, 20), "Price query");
        call("Beta", QDate(2026, 3, 25), QVariant());
        call("OBrien", QDate(2026, 1, 5), "Visit O'Brien");
        exec("INSERT INTO Requests (CompanyId, Date, Subject, Actioned) VALUES (?, ?, ?, 0)",
             {qlonglong(id["Beta"]), QDate(2026, 3, 30), "Brochure"});
        // The amount goes from text to Currency without passing through a double, so 99.99 stays
        // exact. The result of fromText is dereferenced unchecked, so the text must be a readable
        // amount.
        const auto sale = [&](const char* key, const char* company, QDate date, const char* amount, const char* who,
                              const QVariant& reference) {
            exec("INSERT INTO Sales (SaleKeyId, SaleDate, SaleAmount, Who, SaleReference, SaleCompanyId) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {key, date, QVariant::fromValue(*adodb::Currency::fromText(QString::fromLatin1(amount))), who, reference,
                  qlonglong(id[company])});
        };
        sale("S1", "Acme", QDate(2026, 3, 10), "100", "Anna", "INV1");
        sale("S2", "Beta", QDate(2026, 3, 12), "250", "O'Brien", QVariant());
        // "Annabel" begins with "Anna", so a search by user that matched on the start of the name
        // would wrongly take S3 along with S1.
        sale("S3", "OBrien", QDate(2026, 3, 14), "99.99", "Annabel", "INV2");
        for (const char* who : {"Anna", "Annabel", "O'Brien"})
            exec("INSERT INTO DiaryUsers (Who, Status) VALUES (?, 'A')", {who});
        const auto campaign = [&](const char* key, const QVariant& subject, QDate date) {
            exec("INSERT INTO MailCampaign (CampaignId, Subject, MailDate) VALUES (?, ?, ?)", {key, subject, date});
        };
        // The three subjects are an ordinary text, a file path with backslashes and a null.
        campaign("C1", "Spring offer", QDate(2026, 3, 1));
        campaign("C2", "c:\\docs\\letter.doc", QDate(2026, 3, 5));
        campaign("C3", QVariant(), QDate(2026, 3, 10));
        // Captured by reference and raised before each insert, so the mailing rows get the keys 1
        // to 4.
        int mailId = 0;
        const auto mailed = [&](const char* company, const char* campaign) {
            exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, ?, ?)",
                 {++mailId, qlonglong(id[company]), campaign});
        };
        // The same mail shot twice to one company, so its key can come up twice in a search by
        // campaign.
        mailed("Acme", "C1");
        mailed("Acme", "C1");
        mailed("Beta", "C2");
        mailed("OBrien", "C3");
    }

    // The main window on the page given, every company listed.
    frmCompanies& open(int page)
    {
        // Loading reads the company list, so call this after seeding.
        frmCompanies& w = load();
        w.tabPages->setCurrentPage(page);
        return w;
    }

    // Presses the Search tool as the user does.
    static void pressSearch(frmCompanies& w) { w.tool("AStandard", "miBSearch").action()->trigger(); }

    // Walks the window's own recordset, not a copy, and leaves it on the first row. A test that
    // depends on the current record must check it before calling this or expect the first one.
    static QStringList listed(frmCompanies& w)
    {
        QStringList names;
        vb::DataRecordset& rs = w.datPrimaryRS->Recordset();
        // An empty recordset is at both ends at once, and moving to its first row would be an
        // error.
        if (rs.bof() && rs.eof())
            return names;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            names << rs.fields("Company").value().toString();
        rs.moveFirst();
        return names;
    }

    static QString caption(frmCompanies& w, const char* band, const char* tool) { return w.tool(band, tool).caption(); }

    // A text written with the data file's identifier quotes, in the form of the back end.
    static QString inDialect(QString text)
    {
        // Replaces each bracket in the text, so "[CallDate]" becomes "`CallDate`" on MySQL. A
        // bracket inside a quoted value would be changed too.
        const adodb::Dialect d = qv::CurrentDialect();
        text.replace("[", d.quoteOpen);
        text.replace("]", d.quoteClose);
        return text;
    }
};

class SearchBackendTest : public ::testing::TestWithParam<adodb::Backend>, public SearchEnv {
protected:
    void SetUp() override
    {
        setUpMachine();
        useBackend(GetParam());
        // A skip or fatal failure raised inside useBackend() returns from that call alone, so it
        // is tested here before anything is written to a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        seedActivity();
        setUser("ShowStart", "1");
    }
    void TearDown() override
    {
        // Gives the clock back in case a test fixed it. GoogleTest calls TearDown after a skipped
        // set-up too, so this also runs when nothing was seeded.
        vb::setFixedNow({});
        tearDownMachine();
    }
};

// The window tests run on the data file.
class SearchWindowTest : public ::testing::Test, public SearchEnv {
protected:
    // The same steps as above without the skip check. The user setting is written last but still
    // before any window is loaded.
    void SetUp() override
    {
        setUpMachine();
        useDataFile();
        seed();
        seedActivity();
        setUser("ShowStart", "1");
    }
    void TearDown() override
    {
        vb::setFixedNow({});
        // The default locale belongs to the whole process, so one left behind by a test would
        // change how later tests read dates.
        QLocale::setDefault(QLocale::system());
        tearDownMachine();
    }
};

} // namespace qvtest
