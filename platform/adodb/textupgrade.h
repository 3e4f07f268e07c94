#pragma once
// The upgrade of a data file whose text columns were made before they took the data file's
// text collation.

#include <string>

struct sqlite3;

namespace adodb {

// The data file's text columns that still declare SQLite's ASCII-only NOCASE take the
// collation: their definitions change and every index over them is built again, in one
// transaction checked by integrity_check before it is committed. Returns SQLITE_OK when the
// file is (or already was) converted; otherwise the file is left as it was and `error`
// says why (two texts the collation takes for equal in a unique column, for instance).
int convertToTextCollation(sqlite3* db, std::string* error);

} // namespace adodb
