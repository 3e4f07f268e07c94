#pragma once
// The search mode of the main window: the value that a sales search leaves for the sales
// list and report, and the check of the sort order before it becomes part of SQL.

#include <QString>

namespace qv {

// The diary user named by an active sales search; empty when there is none.
extern QString gstrSalesSearchUser;

// The sort order as the company list's ORDER BY: the stored order when it is a list of
// the company table's columns, each optionally followed by ASC or DESC; "CompanyId" for
// anything else, so that no stored text changes what the statement does.
QString SafeSortOrder(const QString& sortOrder);

} // namespace qv
