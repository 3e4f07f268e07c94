#pragma once
// The report tests' surroundings: the customisation tests' machine (settings folders, a data
// file or a server database, the default terms), a scripted printer, and helpers that seed
// companies with their calls, requests, contacts and user fields and read a report's pages
// back as text.

#include "customise/tests/customiseenv.h"

#include "mainwindow/frmcompanies.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/printpreview.h"
#include "printing/reportpreview.h"
#include "startup/regioninfo.h"
#include "testsupport/pdftext.h"
#include "testsupport/printscript.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTime>

namespace qvtest {

class PrintEnv : public CustomiseEnv {
protected:
    void SetUp() override
    {
        CustomiseEnv::SetUp();
        qv::gstrReportFilter.clear();
        qv::gstrReportSubFilter.clear();
        qv::gstrMainContactFilter.clear();
        qv::gblnFullDetails = true;
        qv::gblnReportProceed = false;
        qv::gstrDateFormat = "d MMMM yyyy";
    }

    long addCall(long company, const QDate& date, const QTime& time, const QVariantMap& values = {}) const
    {
        return addRow("Calls", company, {{"CallDate", date}, {"CallTime", QDateTime(QDate(1899, 12, 30), time)}},
                      values, "CallId");
    }
    long addRequest(long company, const QDate& date, const QTime& time, const QVariantMap& values = {}) const
    {
        return addRow("Requests", company, {{"Date", date}, {"Time", QDateTime(QDate(1899, 12, 30), time)}}, values,
                      "RequestId");
    }
    long addContact(long company, const QVariantMap& values) const
    {
        return addRow("CompanyContacts", company, {}, values, "ContactId");
    }
    // A user field as the editor makes it: its column and its catalogue entry.
    void addField(const QString& name, bool date, int order) const
    {
        exec("ALTER TABLE Company ADD " + name + qvdm::userFieldType(qv::gBackend, date));
        exec("INSERT INTO FieldList (FieldName, DateType, FieldOrder) VALUES (?, ?, ?)", {name, date ? -1 : 0, order});
    }

    // The report's pages as a PDF file, and as text laid out as on the page.
    QString pdfOf(qv::PreviewWindow& preview, const QString& name = "report.pdf")
    {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(vb::WritePdf(preview.VSPrinter1->document(), path));
        return path;
    }
    QString textOf(qv::PreviewWindow& preview) { return pdfText(pdfOf(preview)); }

    // The texts in the order given, each found after the one before.
    static ::testing::AssertionResult inOrder(const QString& text, const QStringList& parts)
    {
        qsizetype at = 0;
        for (const QString& p : parts) {
            const qsizetype found = text.indexOf(p, at);
            if (found < 0)
                return ::testing::AssertionFailure() << "\"" << p.toStdString() << "\" missing after offset " << at
                                                     << " in:\n" << text.toStdString();
            at = found + p.size();
        }
        return ::testing::AssertionSuccess();
    }
    // Text with its runs of blanks made single, as the words stand on the page.
    static QString words(QString text) { return text.replace(QRegularExpression("[ \t]+"), " "); }

    PrintScript printer;

private:
    long addRow(const QString& table, long company, const QVariantMap& fixed, const QVariantMap& values,
                const QString& key) const
    {
        const adodb::WriteOffTheSaveRoad own("the test's own rows");
        adodb::Connection cn = connect();
        adodb::Recordset rs = cn.openRecordset("SELECT * FROM " + table, adodb::LockType::Optimistic);
        rs.addNew();
        rs.fields("CompanyId").setValue(qlonglong(company));
        for (auto it = fixed.begin(); it != fixed.end(); ++it)
            rs.fields(it.key()).setValue(it.value());
        for (auto it = values.begin(); it != values.end(); ++it)
            rs.fields(it.key()).setValue(it.value());
        rs.fields("DTG").setValue(vb::Now());
        rs.update();
        return rs.fields(key).value().toLongLong();
    }
};

} // namespace qvtest
