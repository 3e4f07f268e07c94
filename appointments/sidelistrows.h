#pragma once
// What the task, calls-due and summary lists share: cells set one by one, the detail line
// under a row, the 9-point list font, the per-user settings they read and write, and a
// field's text with Null as empty.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>

class frmCompanies;

namespace adodb {
class Recordset;
}
namespace vb {
class GridList;
}

namespace qv::sidelists {

// Adds a row whose cells hold the texts exactly (a ";" in a text stays in its cell).
int AddCells(vb::GridList& list, const QStringList& cells);
// Adds rows as AddCells does, each with its row data.
void AddCellRows(vb::GridList& list, const QList<QStringList>& rows, const QStringList& data);
// Gives the row its detail line: the text, its height (13 per line plus 15, where the lines
// are the text's length divided by 60 and its carriage returns, counted as the list holds
// the text) in the 9-point list font, open or closed. A height beyond the 16-bit range
// raises error 6 "Overflow".
void SetDetail(vb::GridList& list, int row, const QString& text, bool expanded);
// The list's font at 9 points, not bold.
void NinePointPlain(vb::GridList& list);

// A per-user setting, cut at its first NUL; a missing one is written with its default first.
QString UserSetting(const QString& name);
// Stored for the user's command that chose it; a file that cannot be written is told and
// the command goes on (StoreSetting).
void StoreUserSetting(const QString& name, const QString& value);

// A field's value as text, by its place in the select list; Null gives an empty text.
QString Text(const adodb::Recordset& rs, int field);
// A value read with the row as text; Null gives an empty text.
QString Text(const QVariant& value);

// The columns of a contact that a call row shows, first in the select list and in this order,
// and its two texts: the name (title, first and last name joined by blanks, trimmed at both
// ends) and the phone ("B ", "M " or "H " and the first number that is there, in that order;
// empty when none is). A row is its values as the record set reads them, from the first.
inline constexpr const char* CallColumns = "CompanyId, ContactId, Title, FirstName, LastName, BusinessPhone, "
                                           "MobilePhone, HomePhone, NextCallDate";
enum CallColumn { CompanyId, ContactId, Title, FirstName, LastName, BusinessPhone, MobilePhone, HomePhone,
                  NextCallDate, CallColumnCount };
QString ContactText(const QVariant* row);
QString PhoneText(const QVariant* row);
// "<CompanyId>#@#@#<ContactId>", the row data of a call row.
QString CallRowData(const QVariant* row);
// The day of NextCallDate.
QDate CallDate(const QVariant* row);

// Connects the task list's events (tick, double-click, font) to their handlers.
void ConnectTaskList(frmCompanies& w);

} // namespace qv::sidelists
