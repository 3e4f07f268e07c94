#include "export.h"

#include "frmexportprogress.h"

#include "dialogs/modmailing.h"
#include "diary/isformloaded.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/boundcontrols.h"
#include "platform/commondialog.h"
#include "platform/datafault.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "platform/workbook.h"
#include "startup/backend.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString LongDateFormat = QStringLiteral("dddd, mmmm dd, yyyy");

// What a column writes: the value, a flag as words, or a text kept on one line.
enum class Kind { Value, NeverMail, NotACompany, MainContact, OneLine };

struct Column {
    QString heading;
    QString field;          // the query's column (user fields under their alias)
    Kind kind = Kind::Value;
    bool longDate = false;  // a date column of the workbook
};

// The export's columns, in their order.
QList<Column> exportColumns(const QList<exchangelink::UserFieldBox>& boxes, bool sqlServer, bool workbook)
{
    QList<Column> c = {
        {QStringLiteral("NeverMail"), QStringLiteral("NeverMail"), Kind::NeverMail},
        {QStringLiteral("NotACompany"), QStringLiteral("IndiNoComp"), Kind::NotACompany},
        {QStringLiteral("Title"), QStringLiteral("Title")},
        {QStringLiteral("FirstName"), QStringLiteral("FirstName")},
        {QStringLiteral("LastName"), QStringLiteral("LastName")},
        {gstrTermJobTitle, QStringLiteral("JobTitle")},
        {QStringLiteral("EMailName"), QStringLiteral("EMailName")},
        {QStringLiteral("CompanyOrMailingName"), QStringLiteral("Company")},
        {gstrTermDepartment, QStringLiteral("Department")},
        {gstrTermAddress + QLatin1Char('1'), QStringLiteral("Address1")},
        {gstrTermAddress + QLatin1Char('2'), QStringLiteral("Address2")},
        {gstrTermAddress + QLatin1Char('3'), QStringLiteral("Address3")},
        {gstrTermTown, QStringLiteral("Town")},
        {gstrTermCounty, QStringLiteral("County")},
        {gstrTermPostalCode, QStringLiteral("PostalCode")},
        {gstrTermCountry, QStringLiteral("Country")},
        {gstrTermPhone, QStringLiteral("TelephoneNumber")},
        {gstrTermFax, QStringLiteral("FaxNumber")},
    };
    if (!sqlServer)
        c.append({workbook ? QStringLiteral("Short Notes") : QStringLiteral("Notes"), QStringLiteral("Notes"), Kind::OneLine});
    c.append({
        {gstrTermWebsite, QStringLiteral("website")},
        {gstrTermReferredBy, QStringLiteral("ReferredBy")},
        {gstrTermLastMailed, QStringLiteral("LastMailedDate"), Kind::Value, true},
        {gstrTermStatus, QStringLiteral("ProspectId")},
        {gstrTermCategory, QStringLiteral("Category")},
        {gstrTermEmployees, QStringLiteral("NumberOfEmployees")},
        {gstrTermFirstContacted, QStringLiteral("FirstContactDate"), Kind::Value, true},
        {gstrTermReference, QStringLiteral("Reference")},
    });
    for (const auto& box : boxes)
        c.append({box.column, QStringLiteral("QVXX") + box.column, box.dateField && workbook ? Kind::Value : Kind::OneLine,
                  box.dateField});
    c.append({
        {gstrTermBusinessPhone, QStringLiteral("BusinessPhone")},
        {gstrTermHome, QStringLiteral("HomePhone")},
        {gstrTermMobile, QStringLiteral("MobilePhone")},
        {gstrTermContactFax, QStringLiteral("FaxNo")},
        {QStringLiteral("NextCallDate"), QStringLiteral("NextCallDate"), Kind::Value, true},
        {QStringLiteral("NextCallComment"), QStringLiteral("NextCallComment")},
        {gstrTermMain + QLatin1Char(' ') + gstrTermContact, QStringLiteral("MainContact"), Kind::MainContact},
    });
    return c;
}

bool flagSet(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() != 0;
}

// Each line break (CR LF, a lone LF or a lone CR) as one blank.
QString breaksAsBlanks(QString text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return text.replace(CrLf, QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

QString oneLine(const QVariant& v)
{
    if (v.isNull())
        return QString();
    return breaksAsBlanks(vb::FormatFieldValue(v));
}

// The value of a column as the workbook takes it; the text file writes its text form.
QVariant cellValue(const Column& c, const QVariant& v)
{
    switch (c.kind) {
    case Kind::NeverMail: return flagSet(v) ? QStringLiteral("Do not mail") : QStringLiteral("OK to mail");
    case Kind::NotACompany: return flagSet(v) ? QStringLiteral("Individual") : QStringLiteral("Company");
    case Kind::MainContact: return flagSet(v) ? QStringLiteral("Yes") : QStringLiteral("No");
    case Kind::OneLine: return oneLine(v);
    case Kind::Value: break;
    }
    return v;
}

// A field of the text file: no value may split its line or shift the fields after it, so
// every line break and tab in any column becomes a blank.
QString textValue(const Column& c, const QVariant& v)
{
    const QVariant cell = cellValue(c, v);
    QString text = cell.typeId() == QMetaType::QString ? cell.toString() : vb::FormatFieldValue(cell);
    return breaksAsBlanks(std::move(text)).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// The rows of the export, each column's field found once.
class Rows {
public:
    Rows(adodb::Recordset& rs, const QList<Column>& columns) : m_rs(rs), m_columns(columns)
    {
        QHash<QString, int> byName;
        for (int i = 0; i < rs.fieldCount(); ++i)
            byName.insert(rs.fields(i).name().toLower(), i);
        for (const Column& c : columns)
            m_index.append(byName.value(c.field.toLower(), -1));
        m_id = field(byName, "CompanyId");
        m_reference = field(byName, "Reference");
        m_company = field(byName, "Company");
    }
    QVariant value(int column) const
    {
        const int i = m_index[column];
        return i < 0 ? QVariant() : m_rs.fields(i).value();
    }
    // The current row's company, noted for the record as a mail shot.
    void noteCompany(QList<MailedCompany>& companies) const
    {
        AddMailedCompany(companies, m_rs.fields(m_id).value(), str(m_rs.fields(m_reference).value()),
                         str(m_rs.fields(m_company).value()));
    }

private:
    static QString str(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
    static int field(const QHash<QString, int>& byName, const char* name)
    {
        return byName.value(QString::fromLatin1(name).toLower(), -1);
    }

    adodb::Recordset& m_rs;
    const QList<Column>& m_columns;
    QList<int> m_index;
    int m_id = -1, m_reference = -1, m_company = -1;
};

// The progress bar's step for a row: stays at N once the rows pass it. The bar moves by a
// hundredth of the rows at most (and at the last row), as its percentage does: finding the
// window and painting the bar for every row of a long export cost more than writing the row.
void stepProgress(int n, long N)
{
    const long step = std::max(1L, N / 100);
    if (n <= N && (n % step == 0 || n == N))
        if (frmExportProgress* p = ExportProgress())
            p->progExport->setValue(n);
    YieldToMessageLoop();
}

void finishProgress(int written, long N)
{
    if (frmExportProgress* p = ExportProgress(); p && written < N)
        p->progExport->setValue(int(N));
}

void writeText(const QString& target, adodb::Recordset& rs, const QList<Column>& columns, long N,
               QList<MailedCompany>& companies)
{
    DisplayExportProgress(QStringLiteral("text file"), N);
    vb::AnsiTextFile file(target, vb::TextEncoding::System);
    QStringList fields;
    for (const Column& c : columns)
        fields << c.heading;
    file.writeLine(fields.join(QLatin1Char('\t')));
    const Rows rows(rs, columns);
    int n = 1;
    for (; !rs.eof(); rs.moveNext()) {
        stepProgress(n, N);
        ++n;
        fields.clear();
        for (int i = 0; i < columns.size(); ++i)
            fields << textValue(columns[i], rows.value(i));
        file.writeLine(fields.join(QLatin1Char('\t')));
        rows.noteCompany(companies);
    }
    file.commit();
    finishProgress(n - 1, N);
}

void writeWorkbook(const QString& target, adodb::Recordset& rs, const QList<Column>& columns, long N,
                   QList<MailedCompany>& companies)
{
    SetMousePointer(MousePointer::Hourglass);
    vb::Workbook book(target);
    DisplayExportProgress(QStringLiteral("Excel"), N);
    for (int i = 0; i < columns.size(); ++i) {
        book.write(1, i + 1, columns[i].heading);
        if (columns[i].longDate)
            book.setColumnFormat(i + 1, LongDateFormat);
    }
    const Rows rows(rs, columns);
    int r = 2;
    for (; !rs.eof(); rs.moveNext()) {
        stepProgress(r - 1, N);
        for (int i = 0; i < columns.size(); ++i)
            book.write(r, i + 1, cellValue(columns[i], rows.value(i)));
        rows.noteCompany(companies);
        ++r;
    }
    book.close();
    SetMousePointer(MousePointer::Default);
    finishProgress(r - 2, N);
    QCoreApplication::processEvents();
}

void cancelled(const QString& text)
{
    vb::MsgBox(text, vb::vbOKOnly, gstrAppTitle);
}

// The end notice: the progress window as a modal box with its Close button.
void endNotice(const QString& target)
{
    frmExportProgress* p = ExportProgress();
    if (!p)
        return;
    p->hide();
    p->lblExport->setText(QStringLiteral("Data exported to ") + target);
    p->cmdClose->setVisible(true);
    p->setModal(true);
    vb::ShowModal(*p);
    if (ExportProgress())
        UnloadForm(*p);
}

} // namespace

void YieldToMessageLoop()
{
    static QElapsedTimer since;
    if (since.isValid() && since.elapsed() < 40)
        return;
    QCoreApplication::processEvents();
    since.start();
}

QString ExportQuery(const QList<exchangelink::UserFieldBox>& boxes, bool sqlServer)
{
    if (gstrReportFilter.isEmpty()) {
        const qsizetype at = gstrMainContactFilter.indexOf(QLatin1String("AND"));
        if (at >= 0)
            gstrMainContactFilter.replace(at, 3, QStringLiteral("WHERE"));
    }
    QString companies = QStringLiteral(
        "SELECT Company.CompanyId, Company.IndiNoComp, Company.NeverMail, Company.Reference, Company.Company, "
        "Company.Department, Company.Address1, Company.Address2, Company.Address3, Company.Town, Company.County, "
        "Company.PostalCode, Company.Country, Company.TelephoneNumber, Company.FaxNumber, Company.LastMailedDate, "
        "Company.ProspectId, Company.Category, Company.NumberOfEmployees, Company.ReferredBy, Company.FirstContactDate, "
        "Company.website, ");
    if (!sqlServer)
        companies += QStringLiteral("Company.Notes, ");
    for (const auto& box : boxes)
        companies += QStringLiteral("Company.") + gstrQuoteOpen + box.column + gstrQuoteClose + QStringLiteral(" AS QVXX")
                     + box.column + QStringLiteral(", ");
    const QString contacts = QStringLiteral(
        "CompanyContacts.Title, CompanyContacts.FirstName, CompanyContacts.LastName, CompanyContacts.JobTitle, "
        "CompanyContacts.BusinessPhone, CompanyContacts.HomePhone, CompanyContacts.MobilePhone, CompanyContacts.FaxNo, "
        "CompanyContacts.EmailName, CompanyContacts.NextCallDate, CompanyContacts.NextCallComment, "
        "CompanyContacts.MainContact");
    const QString join = QStringLiteral(" FROM Company LEFT JOIN CompanyContacts ON Company.CompanyId = CompanyContacts.CompanyId");
    const QString first = companies + contacts + join + gstrReportFilter + gstrMainContactFilter;
    const QString second = companies + contacts + join
                           + (gstrReportFilter.isEmpty() ? QStringLiteral(" WHERE CompanyContacts.CompanyId IS NULL")
                                                         : gstrReportFilter + QStringLiteral(" AND CompanyContacts.CompanyId IS NULL"));
    return first + QStringLiteral(" UNION ") + second;
}

void MakeTabFile(bool blnExcel)
{
    const auto errorEnd = [] {
        if (frmExportProgress* p = ExportProgress())
            UnloadForm(*p);
        SetMousePointer(MousePointer::Default);
    };
    try {
        const bool sqlServer = gstrDataSource.left(13) == QLatin1String("MSSQLDatabase");
        const QList<exchangelink::UserFieldBox> boxes = exchangelink::UserFieldBoxes();
        const QString sql = ExportQuery(boxes, sqlServer);
        adodb::Connection cn;
        OpenDataConnection(cn);
        const long N = exchangelink::CompanyCount();

        vb::CommonDialog dlgFolder(&exchangelink::MainWindow());
        dlgFolder.DefaultExt = QStringLiteral("txt");
        dlgFolder.FileName.clear();
        dlgFolder.DialogTitle = QStringLiteral("Export Data");
        dlgFolder.Filter = blnExcel ? QStringLiteral("Text Files (*.txt)|*.txt|Excel WorkBooks (*.xlsx)|*.xlsx")
                                    : QStringLiteral("Text Files (*.txt)|*.txt");
        dlgFolder.ShowSave();
        QString target = dlgFolder.FileName;
        // A folder that is not there: said in the export's words, with the folder named
        // (the drive check would speak of a drive).
        const QString folder = QFileInfo(target).absolutePath();
        if (!target.isEmpty() && !QFileInfo(folder).isDir()) {
            cancelled(QStringLiteral("Export Cancelled") + CrLf + CrLf + QStringLiteral("The folder ")
                      + QDir::toNativeSeparators(folder) + QStringLiteral(" does not exist."));
            return;
        }
        if (!CheckDriveType(target))
            target.clear();
        if (target.isEmpty()) {
            cancelled(QStringLiteral("Export data cancelled"));
            return;
        }
        if (QFileInfo::exists(target)
            && vb::MsgBox(QStringLiteral("The file ") + target + QStringLiteral(" already exists.") + CrLf
                              + QStringLiteral("This file will be overwritten by the new file.") + CrLf
                              + QStringLiteral("Are you sure you wish to continue?"),
                          vb::vbQuestion | vb::vbYesNo, QStringLiteral("File Exists"))
                   == vb::vbNo) {
            cancelled(QStringLiteral("Export data cancelled"));
            return;
        }
        // Read a row at a time, once the target is known: a list of any length is exported in
        // the same memory, and the data file is read only while the rows are written.
        adodb::Recordset rs;
        rs.openForwardOnly(sql, cn);
        const bool text = target.right(3) == QLatin1String("txt");
        const QList<Column> columns = exportColumns(boxes, sqlServer, !text);
        // The companies are noted as the rows are written, and the cursor is closed before
        // any box: the recording and its boxes hold no lock on the data file.
        QList<MailedCompany> companies;
        if (text)
            writeText(target, rs, columns, N, companies);
        else
            writeWorkbook(target, rs, columns, N, companies);
        rs.close();
        endNotice(target);
        RecordExportAsMailing(cn, companies);
    } catch (const MailNumberUnavailable&) {
        errorEnd();   // said already; the export stands, no mail shot row was recorded
    } catch (const vb::VbError& e) {
        errorEnd();
        if (e.number() == vb::workbookerr::Refused)
            // The workbook says what it could not do: the user is not left to guess.
            cancelled(QStringLiteral("Export Cancelled") + CrLf + CrLf + e.description());
        else if (e.number() == vb::fileerr::PathNotFound)
            cancelled(QStringLiteral("Export Cancelled"));
        else if (!vb::TellDataFault(e))
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("Export Data Error"));
    }
}

} // namespace qv
