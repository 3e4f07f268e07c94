#include "textupgrade.h"

#include "textcollation.h"

#include <sqlite3.h>

namespace adodb {

namespace {

// Runs a statement; its first column of its first row, as text, in `first` when given.
int run(sqlite3* db, const std::string& sql, std::string* first = nullptr)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    bool firstRow = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (first && firstRow) {
            const auto* v = sqlite3_column_text(st, 0);
            *first = v ? reinterpret_cast<const char*>(v) : "";
        }
        firstRow = false;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

int convertToTextCollation(sqlite3* db, std::string* error)
{
    const std::string nocase = "COLLATE NOCASE";
    const std::string find = "SELECT count(*) FROM sqlite_master WHERE instr(sql, '" + nocase + "') > 0";
    std::string count;
    // Looked for first without a lock, so an open of a converted file writes nothing.
    int rc = run(db, find, &count);
    if (rc != SQLITE_OK || count == "0")
        return rc;
    if ((rc = run(db, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return rc;
    std::string version, check;
    auto step = [&](const std::string& sql, std::string* out = nullptr) {
        if (rc == SQLITE_OK)
            rc = run(db, sql, out);
    };
    step(find, &count);   // another program may have converted it meanwhile
    if (rc == SQLITE_OK && count != "0") {
        step("PRAGMA schema_version", &version);
        step("PRAGMA writable_schema = ON");
        step("UPDATE sqlite_master SET sql = replace(sql, '" + nocase + "', 'COLLATE " + TextCollationName
             + "') WHERE instr(sql, '" + nocase + "') > 0");
        if (rc == SQLITE_OK)
            step("PRAGMA schema_version = " + std::to_string(std::stoll(version) + 1));
        step("PRAGMA writable_schema = RESET");
        step("PRAGMA writable_schema = OFF");
        step(std::string("REINDEX ") + TextCollationName);
        step("PRAGMA integrity_check", &check);
        if (rc == SQLITE_OK && check != "ok")
            rc = SQLITE_CORRUPT;
    }
    if (rc == SQLITE_OK)
        rc = run(db, "COMMIT");
    if (rc != SQLITE_OK) {
        if (error)
            *error = check.empty() || check == "ok" ? sqlite3_errmsg(db) : check;
        run(db, "ROLLBACK");
        run(db, "PRAGMA writable_schema = RESET");
    }
    return rc;
}

} // namespace adodb
