/*
 * Writes one row per deletion into OfflineDel, and only while the open data file has the extension
 * ".ofl". The overload that takes a connection inserts within whatever transaction the caller
 * holds and lets errors pass up. The overload without one opens its own connection, hands on to
 * the first and turns a VbError into a message, so its caller is not stopped.
 */
#include "recorddelete.h"

#include "platform/adodb/connection.h"
#include "platform/clock.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "platform/vberror.h"
#include "startup/modglobals.h"

#include <QDateTime>

namespace qv {

namespace {

bool offlineCopyOpen()
{
    return gstrDataExt == QLatin1String(".ofl");
}

} // namespace

void RecordDeleteTransaction(adodb::Connection& cn, const QString& strTable, const QString& strField,
                             const QString& strRecordId)
{
    if (!offlineCopyOpen())
        return;
    const adodb::Dialect d = cn.dialect();
    // The journal's own column names "Table" and "Field" are words of SQL: always quoted.
    cn.execute(QStringLiteral("INSERT INTO OfflineDel (%1, %2, RecordId, DTG) VALUES (?, ?, ?, ?)")
                   .arg(d.quoteIdent(QStringLiteral("Table")), d.quoteIdent(QStringLiteral("Field"))),
               {strTable, strField, strRecordId, vb::Now()});
}

void RecordDeleteTransaction(const QString& strTable, const QString& strField, const QString& strRecordId)
{
    // Tested here as well, so that no connection is opened when there is nothing to journal.
    if (!offlineCopyOpen())
        return;
    try {
        adodb::Connection cn;
        OpenDataConnection(cn);
        RecordDeleteTransaction(cn, strTable, strField, strRecordId);
    } catch (const vb::VbError& e) {
        if (!vb::TellDataFault(e))
            vb::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(" (") + e.description()
                           + QStringLiteral(") in procedure RecordDeleteTransaction of Module modSynchro"),
                       vb::vbOKOnly);
    }
}

} // namespace qv
