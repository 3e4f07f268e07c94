// Going to a company from another context: the diary's and the summary's calls due, the
// quick-find list and the last-viewed history. The company list keeps its rows; the
// company becomes its current row, the page asked for is shown and its list filled, and
// the company left goes to the top of the last-viewed history.
#include "frmcompanies.h"
#include "dialogs/modmailing.h"
#include "dialogs/modsales.h"

#include "searchmode.h"

#include "platform/adodb/errors.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/gridlist.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"
#include "records/companyrecord.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QLineEdit>

namespace {

const QString Separator = QStringLiteral("#@#@#");

// The key of a calls-due row: its data text up to "#@#@#". A row without one gives no key.
QString rowKey(const QString& data)
{
    const qsizetype at = data.indexOf(Separator);
    if (at < 0)
        throw vb::VbError(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    return data.left(at);
}

QString selectedData(const vb::GridList& list)
{
    return list.RowData(list.SelectedRow());
}

// Only a whole number can be a company's key; anything else is refused as the record
// set refuses a bad criterion, before it reaches a filter.
QString checkedKey(const QString& key)
{
    bool ok = false;
    key.trimmed().toLong(&ok);
    if (!ok)
        throw adodb::makeError(adodb::ErrorKind::BadArguments);
    return key.trimmed();
}

// The label of a company in the last-viewed history.
QString historyLabel(const vb::DataRecordset& rs)
{
    const QString name = rs.fields(QStringLiteral("Company")).value().toString();
    if (!name.isEmpty())
        return name;
    return QStringLiteral("No ") + qv::gstrTermRecord.toLower() + QStringLiteral(" name - Reference ")
        + rs.fields(QStringLiteral("Reference")).value().toString();
}

// A new company row that holds nothing yet.
bool emptyNewRow(const vb::DataRecordset& rs)
{
    if (rs.editMode() != adodb::EditMode::Add)
        return false;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QVariant v = rs.fields(i).value();
        if (v.isValid() && !v.isNull() && !v.toString().isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Makes the company with that key the current row of the list, keeping all the rows.
void frmCompanies::positionOn(const QString& key)
{
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    if (emptyNewRow(rs))
        throw adodb::makeError(adodb::ErrorKind::EmptyRow);
    const QString criteria = QStringLiteral("CompanyId = ") + checkedKey(key);
    QVariant before;
    if (rs.absolutePosition() > 0 && rs.editMode() != adodb::EditMode::Add)
        before = rs.bookmark();
    rs.setFilter(criteria);
    QVariant bookmark;
    try {
        ShowCompanyCaption();
        bookmark = rs.bookmark();
    } catch (const vb::VbError&) {
        // Not in the list: the list stays whole, on the company shown before.
        rs.setFilter(QString());
        try {
            if (before.isValid())
                rs.setBookmark(before);
        } catch (const vb::VbError&) {
        }
        ShowCompanyCaption();
        throw;
    }
    rs.setFilter(QString());
    rs.setBookmark(bookmark);
}

void frmCompanies::NavigateToRecord(const QString& strTab, const QString& strId)
{
    using namespace qv;
    vb::DataRecordset& rs = datPrimaryRS->Recordset();

    // Where the user comes from.
    QString leftKey;
    QString leftLabel;
    try {
        if (rs.isOpen() && rs.absolutePosition() > 0) {
            const QVariant id = rs.fields(QStringLiteral("CompanyId")).value();
            if (id.isValid() && !id.isNull()) {
                leftKey = id.toString();
                leftLabel = historyLabel(rs);
            }
        }
    } catch (const vb::VbError&) {
        leftKey.clear();
    }

    if (strTab.isEmpty() && strId.isEmpty()) {
        vb::MsgBox(QStringLiteral("There is no ") + gstrTermRecord + QStringLiteral(" to move to yet"), vb::vbInformation,
                   QStringLiteral("Last Viewed Error"));
        return;
    }

    // Each step of the way, in order; a step that fails is run again after the recovery
    // from a new company row, and the company list is read again once when the company
    // is not in it.
    enum Step { FromList, FromKey, SetPage, History, Done };
    const bool fromList = strTab == QLatin1String("Diary") || strTab == QLatin1String("QuickFind");
    Step step = fromList ? FromList : FromKey;
    bool recovered = false;      // the company list was read again without its filter
    bool discardedRow = false;   // the new company row was discarded
    while (step != Done) {
        try {
            switch (step) {
            case FromList: {
                QString data;
                if (strTab == QLatin1String("Diary")) {
                    data = selectedData(*ctCalls);
                } else {
                    data = selectedData(strId == QLatin1String("Today") ? *ctTodayCallSum : *ctOverdueCallSum);
                    if (data.isEmpty())
                        return;
                }
                positionOn(rowKey(data));
                tabPages->setCurrentPage(1);
                SelectContactsData();
                step = History;
                break;
            }
            case FromKey:
                if (SearchActive() && !recovered) {
                    // The search is dropped and every company read again, on this one.
                    recovered = true;
                    long key = strId.trimmed().toLong();
                    RestoreAllRecords(key);
                    if (rs.absolutePosition() < 1)
                        throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
                } else {
                    positionOn(strId);
                }
                step = SetPage;
                break;
            case SetPage: {
                bool numeric = false;
                const int page = strTab.toInt(&numeric);
                if (!numeric || page == 0 || page == 1) {
                    tabPages->setCurrentPage(1);
                    if (numeric && page == 1)
                        SelectContactsData();
                } else {
                    tabPages->setCurrentPage(page);
                    switch (page) {
                    case 2: ShowCallsData(); break;
                    case 3: ShowMailingData(); break;
                    case 4: ShowRequestsData(); break;
                    case 6: ShowSalesData(); break;
                    default: break;
                    }
                }
                step = History;
                break;
            }
            case History:
                if (!leftKey.isEmpty())
                    AddToTopLastViewedRecord(leftKey.toLong(), leftLabel);
                step = Done;
                break;
            case Done:
                break;
            }
        } catch (const vb::VbError& e) {
            if (vb::TellDataFault(e))
                return;
            if (e.number() == adodb::adoerr::BadArguments) {
                vb::MsgBox(QStringLiteral("You need to select an entry from the list below before you double-click"),
                           vb::vbInformation, QStringLiteral("Error Moving to ") + gstrTermRecord + QStringLiteral(" Record"));
                return;
            }
            if (e.number() == adodb::adoerr::NoCurrentRecord && !recovered) {
                // The company is hidden by a filter: read every company again, and once only.
                recovered = true;
                datPrimaryRS->setRecordSource(frmCompanies::CompanyRecordSource());
                datPrimaryRS->Refresh();
                SetSearchPressed(false);
                ShowFields();
                RestoreMenus();
                if (step == FromKey || step == SetPage)
                    step = FromKey;
                continue;
            }
            if (e.number() == adodb::adoerr::NoCurrentRecord) {
                // Not there even in the full list: it has gone since the list that named it
                // was filled. The user stays on the company they came from.
                try {
                    if (!leftKey.isEmpty()) {
                        rs.moveFirst();
                        rs.find(QStringLiteral("CompanyId = ") + leftKey);
                    }
                    ShowCompanyCaption();
                } catch (const vb::VbError&) {
                }
                vb::MsgBox(QStringLiteral("This ") + gstrTermRecord.toLower()
                               + QStringLiteral(" no longer exists. It may have been deleted by another user."),
                           vb::vbInformation, QStringLiteral("Error Moving to ") + gstrTermRecord + QStringLiteral(" Record"));
                return;
            }
            if (adodb::kindOf(e) == adodb::ErrorKind::EmptyRow && !discardedRow) {
                discardedRow = true;
                vb::MsgBox(QStringLiteral("You were in the process of adding a new record. That will now be discarded."),
                           vb::vbExclamation, QStringLiteral("Add New Record Cancelled"));
                UndoChanges();
                txtFields[11]->setEnabled(true);
                continue;
            }
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure NavigateToRecord of Form frmCompanies"),
                       vb::vbOKOnly);
            return;
        }
    }
}
