#pragma once
// The conversion of the earlier version's data file: the road from the Convert button to
// the work copy (InitialiseConnection), and the upgrade of the work copy to the tables of
// the current version and its installation as "QVData.dat" (UpgradeTables, DAOTableBits,
// CheckFieldName).
//
// Files: "MFQuorvia.dat" in the earlier version's "Folder" is copied to a work copy of this
// conversion's own beside it (named as a temporary of "MFQuorvia.new", held locked while the
// conversion runs and removed at every end of it, so that two conversions never share one),
// and only the work copy is changed. When the upgrade has succeeded the earlier file is kept as
// "MFQuorvia.old", the work copy becomes the chosen "QVData.dat" and "RunConverter" is set to
// 0. The earlier offline copy "MFQuorvia.ofl" in "AppFolder" is kept as "MFQuorvia.bak". Each
// copy reads its file as SQLite does (vb::SnapshotDataFile: a killed program's unfinished save
// undone, or refused where the file may not be written), and no file is replaced while its
// journal holds a save (vb::SettleDataFile). The earlier data file and its offline copy are
// held against every other program's save (vb::HeldDataFile) from before their last copy or
// comparison until they bear their new names, and they leave their names only where no other
// program has them open (vb::HeldDataFile::holdAlone: a program that opened the file before
// would go on saving into no file) and never by removal: each is renamed (keepAs), so that a
// program that begins to open it meanwhile lands in a file that stays and is seen, and the file
// then keeps its name (the offline copy is copied instead; the earlier data file is kept,
// nothing is installed, and the user is told). The earlier data file leaves its name only when
// it still holds exactly what was converted, and before the converted file is saved, which it
// gets back where that save fails (an earlier "MFQuorvia.old" is moved aside until then, and
// gets its own back too; where it cannot, it keeps a name of its own that the box tells, never
// one a later run removes). A desktop that may only read the earlier data file cannot
// hold it, and converts nothing.

#include <QString>

namespace adodb {
class Connection;
}

namespace qvconv {

class frmConvert;

// The conversion road, started by Convert. Reports every failure itself.
void InitialiseConnection(frmConvert& form);

// Upgrades the work copy open on the Converter's connection and, when it holds every
// table and column of the current version, installs it at the chosen path.
void UpgradeTables(frmConvert& form);

// The renames of the earlier tables and columns, and the numbering of the user fields'
// order, on the work copy. Reports its own errors and always returns.
void DAOTableBits(adodb::Connection& cn);

// The column name to use for a user field of the earlier version: its title with "_" for
// spaces, asking the user to rename a reserved word, a name with a character other than
// letters, digits, "_" and spaces, or a name that another column of Company has.
QString CheckFieldName(const QString& fieldName, adodb::Connection& cn);

// The first table or column of the current version, or user-field column, that the data
// file on the connection lacks ("the column NextCallDate of the table CompanyContacts");
// empty when it holds them all.
QString MissingTarget(adodb::Connection& cn);

} // namespace qvconv
