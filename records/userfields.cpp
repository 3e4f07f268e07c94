// The user-defined fields on the extra-fields page: up to thirty label and box pairs, each
// bound to the Company column a FieldList entry names, in the entries' order; the date
// check of date fields; the button that opens the user-field editor; and the layout of the
// record page for an empty company list.
#include "companyrecord.h"
#include "records/lookupeditors.h"
#include "recordwindow.h"

#include "datamodel/schema.h"
#include "platform/accesskeys.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/adodb/recordset.h"
#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

using namespace qv;
using namespace qv::rec;

namespace {

QString caption(const QString& fieldName)
{
    return QString(fieldName).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The entries of FieldList whose column the company list has been told of: each is named
// once per run of the program, and its pair is not shown.
QSet<QString>& reportedMissing()
{
    static QSet<QString> names;
    return names;
}

void tellMissing(const QString& fieldName)
{
    if (reportedMissing().contains(fieldName.toLower()))
        return;
    reportedMissing().insert(fieldName.toLower());
    vb::MsgBox(QStringLiteral("You have an error in the extra fields. The field") + CrLf + CrLf + caption(fieldName) + CrLf
                   + CrLf + QStringLiteral("cannot be found") + CrLf + CrLf
                   + QStringLiteral("It is not shown until the field is added again or removed from the list of extra fields."),
               vb::vbInformation, QStringLiteral("Check Extras"));
}

// The company list's column of that name, by its own name; nothing when it has none.
std::optional<QString> companyColumn(const vb::DataRecordset& rs, const QString& fieldName)
{
    try {
        return rs.fields(fieldName).name();
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::ItemNotFound)
            return std::nullopt;
        throw;
    }
}

void showPair(frmCompanies& w, int i, bool shown)
{
    w.txtUserDefined[i]->setVisible(shown);
    w.lblUserdefined[i]->setVisible(shown);
}

} // namespace

namespace qv {

void CheckExtras()
{
    CheckExtras(false);
}

void CheckExtras(bool listJustRead)
{
    frmCompanies& w = window();
    vb::DataControl& dat = *w.datPrimaryRS;
    int pair = 0;
    // The company shown, found again by its key once the list has been read again.
    QVariant shown;
    try {
        const vb::DataRecordset& rs = dat.Recordset();
        if (rs.isOpen() && rs.editMode() != adodb::EditMode::Add && rs.absolutePosition() > 0)
            shown = rs.bookmark();
    } catch (const vb::VbError&) {
        // No company to come back to.
    }
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs = cn.openRecordset(
            QStringLiteral("Select FieldName, DateType, FieldOrder from FieldList ORDER BY FieldOrder"),
            adodb::LockType::ReadOnly);
        // An entry whose column is missing leaves no gap: the next entry takes its pair, so
        // that the shown pairs stay one unbroken run.
        for (; pair < qvdm::MaxUserFields && !rs.eof(); rs.moveNext()) {
            const QString name = rs.fields(QStringLiteral("FieldName")).value().toString();
            const std::optional<QString> column = companyColumn(dat.Recordset(), name);
            if (!column) {
                tellMissing(name);
                continue;
            }
            QLineEdit* box = w.txtUserDefined[pair];
            box->setVisible(true);
            w.lblUserdefined[pair]->setText(vb::literalCaption(caption(name)));
            w.lblUserdefined[pair]->setVisible(true);
            const QVariant dateType = rs.fields(QStringLiteral("DateType")).value();
            const bool dateField = !dateType.isNull() && dateType.toLongLong() != 0;
            vb::setDisplayFormat(box, dateField ? gstrDateFormat : QString());
            dat.bind(box, *column);
            ++pair;
        }
        for (int i = pair; i < qvdm::MaxUserFields; ++i)
            showPair(w, i, false);
        rs.close();
        cn.close();
        // The new bindings take effect with the current company read again; a list read
        // before now is read again whole, on the same company.
        if (listJustRead && shown.isValid()) {
            dat.Recordset().move(0);
            return;
        }
        dat.Refresh();
        if (shown.isValid()) {
            try {
                dat.Recordset().setBookmark(shown);
            } catch (const vb::VbError& e) {
                // Gone meanwhile: the list stays on its first company, and says so.
                if (e.number() != adodb::adoerr::BadBookmark)
                    throw;
                w.ShowCompanyCaption();
            }
        }
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::NoCurrentRecord)
            return;
        errorBox(e, QString(), QStringLiteral("CheckExtras"));
    }
}

void DisplayExtraFields()
{
    frmCompanies& w = window();
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        adodb::Recordset rs =
            cn.openRecordset(QStringLiteral("SELECT * FROM FieldList ORDER BY FieldOrder"), adodb::LockType::ReadOnly);
        int pair = 0;
        for (; pair < qvdm::MaxUserFields && !rs.eof(); rs.moveNext()) {
            const QString name = rs.fields(QStringLiteral("FieldName")).value().toString();
            // Entries without a column were passed over by the binding: their captions too.
            if (!companyColumn(w.datPrimaryRS->Recordset(), name))
                continue;
            w.lblUserdefined[pair]->setText(vb::literalCaption(caption(name)));
            showPair(w, pair, true);
            ++pair;
        }
        rs.close();
        for (int i = pair; i < qvdm::MaxUserFields; ++i)
            showPair(w, i, false);
        // Nothing to search on the extra-fields page while no user field exists.
        const bool none = w.tabPages->currentPage() == 5 && w.txtUserDefined[0]->isHidden();
        w.tool(SearchBand, SearchTool).setEnabled(!none);
    } catch (const vb::VbError& e) {
        errorBox(e, QString(), QStringLiteral("DisplayExtraFields"));
    }
}

void HideFields()
{
    frmCompanies& w = window();
    for (int i = 0; i < 18; ++i) {
        w.txtFields[i]->setVisible(false);
        w.lblLabels[i]->setVisible(false);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{w.chkInclude, w.chkNeverMail, w.chkIndiComp, w.cboStatus,
                                                      w.cboCategory, w.ctContacts, w.chkShowContactExtras, w.picGo})
        c->setVisible(false);
    w.lblImport->setVisible(true);
}

void txtUserDefined_Validate(int Index, bool& Cancel)
{
    const QLineEdit* box = window().txtUserDefined[Index];
    const QString format = vb::DisplayFormat(box);
    if (format != gstrDateFormat)
        return;
    // A wrong date stays in the box to be put right.
    if (!box->text().isEmpty() && !vb::ParseUserDate(box->text(), format)) {
        vb::MsgBox(QStringLiteral("You have typed an incorrect date format. Try again"), vb::vbExclamation,
                   QStringLiteral("Error in Date Field"));
        Cancel = true;
    }
}

void cmdAdjust_Click(int Index)
{
    if (Index != 0)
        return;
    frmCompanies& w = window();
    if (w.gblnLoadStatusNotAllowed) {
        w.gblnLoadStatusNotAllowed = false;
        return;
    }
    try {
        ShowUserFieldEditor();
    } catch (const vb::VbError& e) {
        errorBox(e, QString(), QStringLiteral("Error in Companies Adjust Button"), vb::vbCritical);
    }
}

} // namespace qv
