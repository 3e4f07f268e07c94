// The data file's text collation and LIKE as an SQLite extension, for the sqlite3 tool and
// other SQLite programs: ".load <folder>/libqvtext" registers them on that connection.

#include "platform/adodb/textcollation.h"

#include <sqlite3.h>

extern "C" __attribute__((visibility("default"))) int sqlite3_qvtext_init(sqlite3* db, char**,
                                                                           const sqlite3_api_routines*)
{
    return adodb::registerTextCollationOn(db);
}
