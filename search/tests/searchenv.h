#pragma once
// The searches' tests: the company record's surroundings (records/tests/recordenv.h) on
// the data file and on the test MariaDB server, and one seeded set of companies with their
// contacts, calls, requests, sales and mail shots.

#include "records/tests/recordenv.h"

#include "datamodel/schema.h"
#include "platform/clock.h"

#include <QMap>

namespace qvtest {

class SearchEnv : public RecordEnv {
public:
    // The seeded companies, by name.
    QMap<QString, long> id;

    void seed()
    {
        exec("ALTER TABLE Company ADD " + qv::CurrentDialect().quoteIdent("Renewal_Date") + " "
             + qvdm::userFieldType(qv::gBackend, true));
        exec("ALTER TABLE Company ADD " + qv::CurrentDialect().quoteIdent("Account_Manager") + " "
             + qvdm::userFieldType(qv::gBackend, false));
        const QVariant null;
        id["Acme"] = addCompany("Acme Ltd", "AC100",
                                {{"Town", "Leeds"}, {"Address1", "1 High Street"}, {"Department", ""},
                                 {"County", "West Yorkshire"}, {"IncludeInNextMailing", -1}, {"NeverMail", 0},
                                 {"IndiNoComp", 0}, {"FirstContactDate", QDate(2026, 1, 10)},
                                 {"Website", "acme.example"}});
        id["Beta"] = addCompany("Beta Traders", "BE200",
                                {{"Town", "York"}, {"Address1", "Mill Lane"}, {"Address2", "Unit 5"},
                                 {"IncludeInNextMailing", 0}, {"NeverMail", -1}, {"IndiNoComp", 0},
                                 {"FirstContactDate", QDate(2026, 2, 15)}, {"Website", "50%_off.example"}});
        id["OBrien"] = addCompany("O'Brien & Sons", "AC101",
                                  {{"Town", "leeds"}, {"Department", "Sales"}, {"IncludeInNextMailing", 0},
                                   {"NeverMail", 0}, {"IndiNoComp", -1}, {"Website", "c:\\docs\\web"}});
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

        addContact(id["Acme"], "John", "Smith", true);
        addContact(id["Acme"], "Jane", "Smith");
        addContact(id["Beta"], "Mary", "Smith", true);
        addContact(id["OBrien"], "Pat", "O'Brien", true);
    }

    // The names of the companies a condition selects, in key order.
    QStringList companiesWhere(const QString& condition) const
    {
        adodb::Connection cn = connect();
        adodb::Recordset rs =
            cn.openRecordset("SELECT Company FROM Company WHERE " + condition + " ORDER BY CompanyId", adodb::LockType::ReadOnly);
        QStringList names;
        for (; !rs.eof(); rs.moveNext())
            names << rs.fields("Company").value().toString();
        return names;
    }

    // A text written with the data file's identifier quotes, in the form of the back end.
    static QString inDialect(QString text)
    {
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
        if (GetParam() == adodb::Backend::File) {
            useDataFile();
        } else {
            const std::optional<MariaDbServer> server = mariaDbServer();
            if (!server) {
                if (mariaDbRequired())
                    FAIL() << "QV_TEST_MARIADB names no server";
                GTEST_SKIP() << "no MariaDB test server (QV_TEST_MARIADB)";
            }
            useServer(*server);
        }
        seed();
    }
    void TearDown() override
    {
        vb::setFixedNow({});
        tearDownMachine();
    }
};

} // namespace qvtest
