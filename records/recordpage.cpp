// The company record page: the record counter and the empty-list layout after each move of
// the company list, the last-change stamp written with the row, the list's errors,
// the change check that the save and the navigation run first, and the undo.
#include "companyrecord.h"
#include "recordwindow.h"

#include "platform/adodb/connection.h"
#include "platform/adodb/errors.h"
#include "platform/clock.h"
#include "platform/boundcontrols.h"
#include "platform/datacontrol.h"
#include "platform/datafault.h"
#include "platform/pagecontrol.h"
#include "startup/regioninfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>

using namespace qv::rec;

namespace {

// The number of record-page boxes and the indexes of its two date boxes and its notes.
constexpr int RecordBoxes = 18;
constexpr int NotesBox = 17;

bool isDateBox(int index)
{
    return index == 10 || index == 13;
}

// A value or a typed text in the short date form; a text that is no date stays as typed.
QString shortDateText(const QVariant& value, const QString& displayFormat)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return vb::FormatFieldValue(QVariant(value.toDate()), QStringLiteral("Short Date"));
    const QString text = value.toString();
    if (const auto date = vb::ParseUserDate(text, displayFormat))
        return vb::FormatFieldValue(QVariant(date->toDate()), QStringLiteral("Short Date"));
    return text;
}

// Line ends compared as the user sees them: a memo box gives its lines back with LF alone.
QString sameLineEnds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Whether a box's text stands for another value than the field held when it was read.
bool boxChanged(const QWidget* box, const QVariant& original, bool dateBox)
{
    const QString text = boxText(box);
    if (!text.isEmpty() && original.isNull())
        return true;
    const QString format = vb::DisplayFormat(box);
    if (dateBox)
        return shortDateText(original, format) != shortDateText(QVariant(text), format);
    if (original.isNull())
        return false;   // an empty box over a Null field
    return sameLineEnds(vb::FormatFieldValue(original, format)) != sameLineEnds(text);
}

bool comboChanged(const QComboBox* combo, const QVariant& original)
{
    const QString text = combo->currentText();
    if (original.isNull())
        return !text.isEmpty();
    return text != original.toString();
}

// A tick against its column: a Null column counts as not ticked, so ticking a box over a
// Null column is a change like any other.
bool checkChanged(const QCheckBox* box, const QVariant& original)
{
    const bool stored = !original.isNull() && original.toLongLong() != 0;
    return (checkValue(box) == 1) != stored;
}

bool hasCurrentRow(const vb::DataRecordset& rs)
{
    return rs.isOpen() && (rs.editMode() == adodb::EditMode::Add || rs.absolutePosition() > 0);
}

} // namespace

// ---- The list's notifications --------------------------------------------------------------

void frmCompanies::datPrimaryRS_MoveComplete()
{
    const vb::DataRecordset& rs = datPrimaryRS->Recordset();
    int count = 0;
    // Step by step: a row deleted by another user is passed over and the next step runs.
    for (int step = 1; step <= 3; ++step) {
        try {
            switch (step) {
            case 1:
                if (!rs.isOpen())
                    return;
                count = rs.recordCount();
                break;
            case 2:
                if (count == 0) {
                    qv::HideFields();
                    return;
                }
                // Companies again after an empty list (another desktop added them): the record
                // fields come back in place of the note, and the caption names the company.
                if (!lblImport->isHidden()) {
                    ShowFields();
                    if (const int page = tabPages->currentPage(); page >= 1 && page <= 6)
                        ShowCompanyCaption();
                }
                break;
            case 3: {
                // A row being added counts, and has its place after the last row.
                const int position = rs.absolutePosition();
                if (position < 1)
                    return;
                txtCount->setText((SearchPressed() ? QStringLiteral("Filtered records: ") : QStringLiteral("Record: "))
                                  + QString::number(position) + QStringLiteral(" of ") + QString::number(count));
                break;
            }
            }
        } catch (const vb::VbError& e) {
            if (e.number() == adodb::adoerr::NoCurrentRecord)
                return;
            if (e.number() == adodb::adoerr::DeletedRow)
                continue;
            errorBox(e, QStringLiteral(" in procedure datPrimaryRS_MoveComplete of Form frmCompanies"));
            return;
        }
    }
}

namespace qv {

void datPrimaryRS_Error(long Number, const QString& Description, bool* fCancelDisplay)
{
    // One box for each failure: the control's own display of it is always suppressed. A
    // damaged data file is not shown here: the failure is raised to whoever refreshed the
    // list, and at start-up the start-up ends the program with its own message.
    const vb::VbError error(Number, Description);
    if (adodb::kindOf(error) == adodb::ErrorKind::BadFormat)
        ;
    else if (vb::TellDataFault(error))
        ;
    else if (Number == vb::DataControl::QueryFailed)
        vb::MsgBox(QStringLiteral("There is an error in your search criteria"), vb::vbExclamation, QStringLiteral("Error"));
    else
        vb::MsgBox(QString::number(Number) + QLatin1Char(' ') + Description, vb::vbExclamation, QStringLiteral("Error in Query"));
    *fCancelDisplay = true;
}

// ---- The last-change stamp -------------------------------------------------------------------

void StampCompanyWrite(adodb::Connection& cn, vb::DataRecordset& rs)
{
    // The stamp is a real date and time, bound as a value: never the locale's text. A new
    // row carries it in itself; a stored one gets it by a statement of its own, so that the
    // row's write checks only what the user changed, not another desktop's stamp.
    if (rs.editMode() == adodb::EditMode::Add) {
        // A new row with nothing in it stays empty, for its write to refuse it as such.
        for (int i = 0; i < rs.fieldCount(); ++i) {
            if (!rs.fields(i).value().isNull()) {
                rs.fields(QStringLiteral("DTG")).setValue(vb::Now());
                break;
            }
        }
        return;
    }
    cn.execute(QStringLiteral("UPDATE Company SET DTG = ? WHERE CompanyId = ?"),
               {vb::Now(), rs.fields(QStringLiteral("CompanyId")).value()});
}

// ---- The change check -------------------------------------------------------------------------

bool CheckRecordChanged(bool& blnNotes)
{
    frmCompanies& w = window();
    vb::DataControl& dat = *w.datPrimaryRS;
    vb::DataRecordset& rs = dat.Recordset();
    bool changed = false;
    try {
        if (!hasCurrentRow(rs))
            throw adodb::makeError(adodb::ErrorKind::NoCurrentRecord);
        const auto original = [&](const QWidget* box) { return rs.fields(dat.boundField(box)).originalValue(); };

        for (int i = 0; i < RecordBoxes; ++i) {
            if (boxChanged(w.txtFields[i], original(w.txtFields[i]), isDateBox(i))) {
                changed = true;
                if (i == NotesBox && serverBackEnd())
                    blnNotes = true;
            }
        }
        // The status and the category, each against its own column.
        for (const QComboBox* combo : {w.cboStatus, w.cboCategory})
            if (comboChanged(combo, original(combo)))
                changed = true;
        for (const QCheckBox* box : {w.chkInclude, w.chkNeverMail, w.chkIndiComp})
            if (checkChanged(box, original(box)))
                changed = true;
        // The user-field boxes are shown from the first on; the first hidden one ends them.
        for (const QLineEdit* box : w.txtUserDefined) {
            if (box->isHidden())
                break;
            try {
                const bool dateBox = vb::DisplayFormat(box) == gstrDateFormat;
                if (boxChanged(box, original(box), dateBox))
                    changed = true;
            } catch (const vb::VbError& e) {
                // A user field whose column has gone is passed over.
                if (e.number() != adodb::adoerr::ItemNotFound)
                    throw;
            }
        }
        return changed;
    } catch (const vb::VbError& e) {
        if (e.number() == adodb::adoerr::NoCurrentRecord)
            return false;
        if (e.number() == adodb::adoerr::DeletedRow)
            return changed;
        // The row could not be read just now: the save stops with that, told by the caller.
        if (vb::IsDataFault(e))
            throw;
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure CheckRecordChanged of frmCompanies"),
                   vb::vbOKOnly, QStringLiteral("Error"));
        return false;
    }
}

} // namespace qv

// ---- Undo ---------------------------------------------------------------------------------------

void frmCompanies::UndoChanges()
{
    vb::DataRecordset& rs = datPrimaryRS->Recordset();
    // Both steps run: a cancel the list refuses still lets the row be read again.
    for (int step = 1; step <= 2; ++step) {
        try {
            if (step == 1)
                rs.cancelUpdate();
            else
                rs.move(0);
        } catch (const vb::VbError& e) {
            if (adodb::kindOf(e) == adodb::ErrorKind::Canceled)
                continue;
            if (e.number() == adodb::adoerr::NoCurrentRecord)
                vb::MsgBox(QStringLiteral("You cannot undo when you have nothing to undo"), vb::vbInformation,
                           QStringLiteral("Error Undoing"));
            else
                errorBox(e, QString(), QStringLiteral("Error Undoing/Updating UndoChanges"));
            return;
        }
    }
}
