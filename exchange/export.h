#pragma once
// The export of the main window's company list: every company of the list (the search's
// companies while a search is active) with its contacts, one line per exported contact and
// one per company without contacts, to a tab-delimited text file (UTF-8, CR LF) or
// to an .xlsx workbook, and then, when the user wants it, its record as a mail shot.
//
// The scope comes from the data preparation dialog through gstrReportFilter and
// gstrMainContactFilter; the columns are the export table of export.cpp: 34 plus one per
// user field (one fewer on SQL Server, which exports no notes).

#include "mainlink.h"

#include <QList>
#include <QString>

namespace adodb {
class Connection;
class Recordset;
} // namespace adodb

namespace qv {

struct MailedCompany;

// Lets the message loop run while a long export or recording writes its rows: at most
// every few hundredths of a second, so the windows stay responsive without the loop's cost
// on every row.
void YieldToMessageLoop();

// The main window's export: asks for the target, writes it with the progress window and
// the end notice, then offers the record as a mail shot. blnExcel offers the workbook in
// the save dialog.
void MakeTabFile(bool blnExcel);

// The export query for the hand-off values and user-field boxes as they stand. When
// gstrReportFilter is empty the first "AND" of gstrMainContactFilter becomes "WHERE" (the
// global keeps the change).
QString ExportQuery(const QList<exchangelink::UserFieldBox>& boxes, bool sqlServer);

// Records the companies of an export (each once per run of its rows, in the order written)
// as a mail shot campaign, after asking; on the offline copy says why it does not.
void RecordExportAsMailing(adodb::Connection& cn, const QList<MailedCompany>& companies);

} // namespace qv
