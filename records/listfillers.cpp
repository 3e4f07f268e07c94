// The fillers of the current company's contacts, calls and requests lists. One table says
// where the three lists differ; each fill reads the company's rows once, front to back,
// and rebuilds its list.
#include "contacts.h"
#include "recordwindow.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>

using namespace qv;
using namespace qv::rec;

namespace {

// A Null field reads as an empty text, so the row builders can join values and test them with
// isEmpty without a Null check of their own.
QString text(const adodb::Recordset& rs, const char* field)
{
    const QVariant v = rs.fields(QString::fromLatin1(field)).value();
    return v.isNull() ? QString() : v.toString();
}

// Null counts as not set, and any number other than zero counts as set, so 1 and -1 both tick the
// box.
bool isSet(const adodb::Recordset& rs, const char* field)
{
    const QVariant v = rs.fields(QString::fromLatin1(field)).value();
    return !v.isNull() && v.toLongLong() != 0;
}

// A stored date in the regional long date pattern; a time of day as hours and minutes.
QString longDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // The time is cut off a date-time first; any other type is left to the variant's own
    // conversion to a date.
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return QLocale().toString(d, gstrDateFormat.isEmpty() ? QStringLiteral("d MMMM yyyy") : gstrDateFormat);
}

QString shortTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    QTime t;
    if (v.typeId() == QMetaType::QDateTime)
        t = v.toDateTime().time();
    else if (v.typeId() == QMetaType::QTime)
        t = v.toTime();
    else
        t = QDateTime::fromString(v.toString(), Qt::ISODate).time();
    // A value that yields no valid time leaves the cell empty rather than stopping the fill.
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
}

// A CR LF pair counts as one break because only the CR is counted; fill adds the result to the
// height of the detail.
long carriageReturns(const QString& s)
{
    return long(s.count(QLatin1Char('\r')));
}

// One row of a list, as the filler of that list builds it from the current record.
struct Row {
    // The cell texts in column order, joined by semicolons as AddRow takes them.
    QString cells;
    // Column and state of each check box; columns count from 1.
    QList<QPair<int, bool>> ticks;
    QString data;
    QString detail;
    // Length of the notes alone. Other parts of a contact's detail add height only through their
    // line breaks.
    long noteLength = 0;
};

// The detail is put together from up to four parts in a fixed order: e-mail address, next call,
// its comment, notes. Breaks are added only after something already written, so a contact with
// notes alone starts at "Notes: " without a blank line above.
Row contactRow(const adodb::Recordset& rs)
{
    Row r;
    const QString name =
        (text(rs, "Title") + u' ' + text(rs, "FirstName") + u' ' + text(rs, "LastName")).trimmed();
    // The empty first cell is the check box column ticked below, which puts the name in column 2,
    // where AddressBlock and the contact move read it.
    r.cells = QStringList{QString(), name, text(rs, "JobTitle"), text(rs, "BusinessPhone"), text(rs, "FaxNo"),
                          text(rs, "MobilePhone"), text(rs, "HomePhone")}
                  .join(u';');
    r.ticks = {{1, isSet(rs, "MainContact")}};
    const QVariant email = rs.fields(QStringLiteral("EMailName")).value();
    // The separator is written even when there is no e-mail address; ContactKey and ContactAddress
    // split the text there again.
    r.data = text(rs, "ContactId") + RowDataSeparator + text(rs, "EMailName");
    QString detail = email.isNull() ? QString() : email.toString();
    const QVariant next = rs.fields(QStringLiteral("NextCallDate")).value();
    if (!next.isNull()) {
        if (!detail.isEmpty())
            detail += rec::Cr;
        detail += QStringLiteral("Next call due by ") + text(rs, "Who") + QStringLiteral(" on: ") + longDate(next)
            + QStringLiteral(". ");
    }
    detail += text(rs, "NextCallComment");
    const QString notes = text(rs, "Notes");
    if (!notes.isEmpty()) {
        if (!detail.isEmpty())
            detail += rec::Cr;
        detail += QStringLiteral("Notes: ") + notes;
    }
    r.detail = detail;
    r.noteLength = long(notes.size());
    return r;
}

Row callRow(const adodb::Recordset& rs)
{
    Row r;
    const QString who = text(rs, "Who");
    r.cells = QStringList{longDate(rs.fields(QStringLiteral("CallDate")).value()),
                          shortTime(rs.fields(QStringLiteral("CallTime")).value()),
                          who.isEmpty() ? QStringLiteral("Unknown") : who, text(rs, "Subject")}
                  .join(u';');
    // Inbound is ticked only when its text is exactly "1", whereas Actioned accepts any number
    // other than zero. The four cells above fill columns 1 to 4, so the ticks start at 5.
    r.ticks = {{5, text(rs, "Inbound") == QLatin1String("1")}, {6, isSet(rs, "Actioned")}};
    r.data = text(rs, "CallId");
    r.detail = text(rs, "Notes");
    r.noteLength = long(r.detail.size());
    return r;
}

Row requestRow(const adodb::Recordset& rs)
{
    Row r;
    r.cells = QStringList{longDate(rs.fields(QStringLiteral("Date")).value()),
                          shortTime(rs.fields(QStringLiteral("Time")).value()), text(rs, "Subject")}
                  .join(u';');
    r.ticks = {{4, isSet(rs, "Actioned")}};
    r.data = text(rs, "RequestId");
    r.detail = text(rs, "Notes");
    r.noteLength = long(r.detail.size());
    return r;
}

// What sets one list apart from the others. The list and check box are pointers to members, so
// these constants need no window until a fill looks them up in the current one.
struct Filler {
    const char* procedure;
    vb::GridList* frmCompanies::*list;
    QCheckBox* frmCompanies::*box;
    const char* statement;   // the company key is bound to its "?"
    Row (*row)(const adodb::Recordset&);
    // With no company key, true leaves the list untouched and false empties it.
    bool keepRowsWithoutCompany;
};

// reportFillError recognises the contacts list by the address of this object, so pass the object
// itself and never a copy.
const Filler contactsFiller{"SelectContactsData", &frmCompanies::ctContacts, &frmCompanies::chkShowContactExtras,
                            "SELECT * FROM CompanyContacts WHERE CompanyId = ? ORDER BY LastName, FirstName",
                            contactRow, true};
const Filler callsFiller{"ShowCallsData", &frmCompanies::ctCallDetails, &frmCompanies::chkShowCallDetailExtras,
                         "SELECT * FROM Calls WHERE CompanyId = ? ORDER BY CallDate DESC, CallTime DESC", callRow, false};
const Filler requestsFiller{"ShowRequestsData", &frmCompanies::ctRequestDetails,
                            &frmCompanies::chkShowRequestDetailExtras,
                            "SELECT * FROM Requests WHERE CompanyId = ? ORDER BY Date DESC, Time DESC", requestRow, false};

// Applies the check box to each row now in the list without reading the database, so it serves
// both the end of a fill and a click on the box.
void showExtraRows(const Filler& f)
{
    frmCompanies& w = window();
    vb::GridList& list = *(w.*f.list);
    const bool shown = (w.*f.box)->isChecked();
    for (int row = 0; row < list.RowCount(); ++row)
        list.setDetailExpanded(row, shown);
}

void reportFillError(const Filler& f, const vb::VbError& e)
{
    // A failure of the data itself takes its one road: a read that failed a moment leaves
    // the rows read so far and the program goes on; only a lost network ends it.
    if (vb::TellDataFault(e))
        return;
    if (&f == &contactsFiller)
        errorBox(e, QString(), QStringLiteral("SelectContactsData module"));
    else
        vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure %3 of Module dbCode")
                       .arg(e.number())
                       .arg(e.description(), QString::fromLatin1(f.procedure)),
                   vb::vbOKOnly);
}

void fill(const Filler& f)
{
    frmCompanies& w = window();
    vb::GridList& list = *(w.*f.list);
    const QString key = w.txtCompanyId->text();
    // This test must stay ahead of ClearRows, or the contacts would be lost when there is no key.
    if (key.isEmpty() && f.keepRowsWithoutCompany)
        return;
    list.ClearRows();
    if (key.isEmpty())
        return;
    // A key that reads as a whole number is bound as a number, any other as text.
    bool numeric = false;
    const qlonglong id = key.toLongLong(&numeric);
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(QString::fromLatin1(f.statement), adodb::LockType::ReadOnly,
                                               {numeric ? QVariant(id) : QVariant(key)});
        for (; !rs.eof(); rs.moveNext()) {
            const Row r = f.row(rs);
            const int row = list.AddRow(r.cells);
            for (const auto& [column, ticked] : r.ticks)
                list.setCheckState(row, column, ticked ? 1 : 0);
            list.setRowData(row, r.data);
            if (r.detail.isEmpty())
                continue;
            list.setDetailText(row, r.detail);
            RestoreListFont(list);
            // Each full 130 characters of notes count as one line, and so does each break in the
            // detail. Notes of 300 characters in a detail with 2 breaks give 2 + 2 = 4 lines, a
            // height of 13 * 4 + 15 = 67.
            list.setDetailHeight(row, DetailHeight(r.noteLength / 130 + carriageReturns(r.detail)));
        }
    } catch (const vb::VbError& e) {
        reportFillError(f, e);
        // After a failure the check box is not applied to the rows already added.
        return;
    }
    showExtraRows(f);
}

} // namespace

namespace qv {

// Row data without a separator is taken whole as the key.
QString ContactKey(const QString& rowData)
{
    const qsizetype at = rowData.indexOf(RowDataSeparator);
    return at < 0 ? rowData : rowData.left(at);
}

// Everything after the first separator; empty when there is none.
QString ContactAddress(const QString& rowData)
{
    const qsizetype at = rowData.indexOf(RowDataSeparator);
    return at < 0 ? QString() : rowData.mid(at + RowDataSeparator.size());
}

// The sum is made in long long so that it cannot overflow before the limit is applied. 2519 lines
// give 32762; from 2520 lines on the height stays at 32767.
int DetailHeight(long lines)
{
    // A detail too tall to size is shown at the tallest height rather than ending the fill.
    const long long height = 13LL * lines + 15;
    return int(std::min<long long>(height, 32767));
}

void SelectContactsData()
{
    fill(contactsFiller);
}

void ShowCallsData()
{
    fill(callsFiller);
}

void ShowRequestsData()
{
    fill(requestsFiller);
}

void ShowContactExtraRows()
{
    showExtraRows(contactsFiller);
}

void ShowCallExtraRows()
{
    showExtraRows(callsFiller);
}

void ShowRequestExtraRows()
{
    showExtraRows(requestsFiller);
}

} // namespace qv
