/*
 * Holds the table definitions as data and turns them into SQL for SQLite, MySQL and SQL Server.
 * buildTables() lists the tables once, tables() keeps that list for the life of the program, and
 * createStatements() walks it, giving a table's CREATE TABLE and then its indexes. Foreign keys
 * are written inside CREATE TABLE, so a parent must stand before its children in the list. What
 * differs between back ends is settled in typeText(), createTable(), createIndex() and
 * userFieldType(), while the definitions themselves name no back end.
 */
#include "schema.h"

#include "platform/adodb/textcollation.h"

namespace qvdm {

namespace {

using T = ColType;

Column text(const char* n, int w) { return {n, T::Text, w}; }
Column memo(const char* n) { return {n, T::Memo}; }
Column yesno(const char* n) { return {n, T::YesNo}; }
Column date(const char* n) { return {n, T::Date}; }
Column lng(const char* n) { return {n, T::Long}; }
// The 0 is the unused width and true is notNull. The numbering itself is added by typeText() and
// createTable().
Column autonum(const char* n) { return {n, T::AutoNumber, 0, true}; }
// Makes a text column that may not be null, nothing more. The primary key is whatever the table
// names after its columns: FieldName in FieldList uses key() although the primary key there is
// FieldId.
Column key(const char* n, int w) { return {n, T::Text, w, true}; }

// Widths the documentation leaves open are chosen to hold what the program writes:
// a reference is the CompanyId digits and a suffix of up to eight characters; status,
// user and subject texts are as wide as the lists they come from.
std::vector<Table> buildTables()
{
    // The values of a table are its name, columns, primary key column, primary key constraint
    // name, indexes and foreign keys, in that order. An empty {} for the key makes a table without
    // one.
    std::vector<Table> t;

    t.push_back({"CategoryType", {key("CatId", 255)}, "CatId", "CatId", {}, {}});

    t.push_back({"ProspectType", {key("ProspectId", 255), date("DTG")}, "ProspectId", {}, {}, {}});

    // Reference is unique but may be null, so any number of companies can go without one. The link
    // to CategoryType does not cascade, so a category in use cannot be deleted. CategoryType has
    // to be created before this table.
    t.push_back({"Company",
                 {autonum("CompanyId"), text("Reference", 50), text("Company", 100),
                  text("Department", 100), text("Address1", 85), text("Address2", 85),
                  text("Address3", 85), text("Town", 85), text("County", 50),
                  text("PostalCode", 20), text("Country", 50), text("TelephoneNumber", 50),
                  text("FaxNumber", 50), text("Website", 255), text("NumberOfEmployees", 50),
                  text("ReferredBy", 255), date("FirstContactDate"), date("LastMailedDate"),
                  text("ProspectId", 255), text("Category", 255), yesno("IncludeInNextMailing"),
                  yesno("NeverMail"), yesno("IndiNoComp"), memo("Notes"), date("DTG")},
                 "CompanyId", {},
                 {{"Reference", {"Reference"}, true},
                  {"CompanyName", {"Company"}, false},
                  {"CompanyCategory", {"Category"}, false}},
                 {{"OrderForeignKey", "Category", "CategoryType", "CatId", false}}});

    // The last true is cascadeDelete: deleting a company deletes its contacts. Calls and Requests
    // below are tied to Company in the same way.
    t.push_back({"CompanyContacts",
                 {autonum("ContactId"), lng("CompanyId"), text("Title", 20), text("FirstName", 50),
                  text("LastName", 50), text("JobTitle", 50), text("BusinessPhone", 50),
                  text("HomePhone", 50), text("MobilePhone", 50), text("FaxNo", 50),
                  text("EMailName", 100), yesno("MainContact"), date("NextCallDate"),
                  text("NextCallComment", 255), text("Who", 255), memo("Notes"), date("DTG")},
                 "ContactId", {},
                 {{"ContactsCompanyId", {"CompanyId"}, false},
                  {"ContactsName", {"LastName", "FirstName"}, false},
                  {"ContactsNextCall", {"NextCallDate"}, false}},
                 {{"CompanyContactsCompany", "CompanyId", "Company", "CompanyId", true}}});

    t.push_back({"Calls",
                 {autonum("CallId"), lng("CompanyId"), date("CallDate"), date("CallTime"),
                  text("Subject", 255), memo("Notes"), yesno("Actioned"), text("Inbound", 1),
                  text("Who", 255), date("DTG")},
                 "CallId", {},
                 {{"CallsCompanyId", {"CompanyId"}, false}},
                 {{"CallsCompany", "CompanyId", "Company", "CompanyId", true}}});

    t.push_back({"Requests",
                 {autonum("RequestId"), lng("CompanyId"), date("Date"), date("Time"),
                  text("Subject", 255), memo("Notes"), yesno("Actioned"), date("DTG")},
                 "RequestId", {},
                 {{"RequestsCompanyId", {"CompanyId"}, false}},
                 {{"RequestsCompany", "CompanyId", "Company", "CompanyId", true}}});

    // SaleCompanyId is indexed but has no foreign key, so the database neither checks it nor
    // removes sales along with their company.
    t.push_back({"Sales",
                 {key("SaleKeyId", 100), date("SaleDate"), {"SaleAmount", T::Currency},
                  text("Who", 255), memo("SaleComment"), text("SaleReference", 255),
                  lng("SaleCompanyId"), date("DTG")},
                 "SaleKeyId", "KeyId",
                 {{"SalesCompanyId", {"SaleCompanyId"}, false}}, {}});

    // The unique index keeps a field from being catalogued twice. FieldOrder has no such index, so
    // two rows may share a place for a time. The width of 64 is also the longest column name MySQL
    // takes.
    t.push_back({"FieldList",
                 {autonum("FieldId"), key("FieldName", 64), yesno("DateType"),
                  {"FieldOrder", T::Short}, date("DTG")},
                 "FieldId", {},
                 {{"FieldName", {"FieldName"}, true}}, {}});

    t.push_back({"Diary",
                 {key("KeyId", 100), lng("StartTime"), lng("EndTime"), text("Detail", 255),
                  date("Date"), text("Who", 255), text("RepeatId", 100), text("Location", 255),
                  lng("AllDay"), lng("PrivateAppt"), date("DTG")},
                 "KeyId", {},
                 {{"DiaryDate", {"Date"}, false},
                  {"DiaryWho", {"Who"}, false},
                  {"DiaryRepeatId", {"RepeatId"}, false}}, {}});

    // KeyId is indexed but not unique, so several reminders may carry the same one. Time is text
    // of four characters: "1440" just fits.
    t.push_back({"Reminders",
                 {text("KeyId", 100), date("Date"), text("Time", 4), text("Who", 255), date("DTG")},
                 {}, {},
                 {{"RemindersKeyId", {"KeyId"}, false},
                  {"RemindersDate", {"Date"}, false}}, {}});

    t.push_back({"Tasks",
                 {key("KeyId", 100), text("Item", 255), text("Extra", 255), text("Priority", 7),
                  text("Who", 255), text("Completed", 1), text("Agreed", 1), date("DTG")},
                 "KeyId", {}, {}, {}});

    // No primary key is declared, but a unique index on a column that is never null still allows
    // one row for each Who. MailCampaign does the same with CampaignId.
    t.push_back({"DiaryUsers",
                 {lng("ColourAllDay"), lng("ColourTimed"), key("Who", 255), text("Status", 1),
                  date("DTG")},
                 {}, {},
                 {{"DiaryUsersWho", {"Who"}, true}}, {}});

    // Table is a reserved word, so statements written elsewhere must quote this column too.
    t.push_back({"OfflineDel",
                 {text("Table", 50), text("Field", 50), text("RecordId", 255), date("DTG")},
                 {}, {}, {}, {}});

    t.push_back({"MailCampaign",
                 {key("CampaignId", 100), text("Subject", 255), date("MailDate"), date("DTG")},
                 {}, {},
                 {{"CampaignId", {"CampaignId"}, true}}, {}});

    // The two ids and CampaignId are indexed but not tied to their tables, so these rows outlive a
    // deleted company or campaign.
    t.push_back({"MailingDetails",
                 {lng("MailId"), lng("CompanyId"), text("CampaignId", 100), date("DTG")},
                 {}, {},
                 {{"MailingDetailsMailId", {"MailId"}, false},
                  {"MailingDetailsCompanyId", {"CompanyId"}, false},
                  {"MailingDetailsCampaignId", {"CampaignId"}, false}}, {}});

    return t;
}

// On the data file every text column compares as the server's Unicode collation does; the
// servers take it from the table's default.
QString fileCollation(adodb::Backend b)
{
    // The leading space lets the text be added straight after a type; on the servers it is empty.
    return b == adodb::Backend::File ? QStringLiteral(" COLLATE ") + QLatin1String(adodb::TextCollationName) : QString();
}

// Gives the type and, for yes/no, its default. NOT NULL, keys and MySQL's AUTO_INCREMENT are added
// by createTable().
QString typeText(adodb::Backend b, const Column& c)
{
    using adodb::Backend;
    switch (c.type) {
    case T::AutoNumber:
        // SQLite numbers rows by itself only when the key's type is spelled INTEGER, so INT would
        // not do there. On SQL Server the numbering is part of the type.
        return b == Backend::File ? "INTEGER" : b == Backend::MySql ? "INT" : "INT IDENTITY(1,1)";
    case T::Text:
        return QString(b == Backend::SqlServer ? "NVARCHAR(%1)" : "VARCHAR(%1)").arg(c.width) + fileCollation(b);
    case T::Memo:
        return b == Backend::File ? "LONGTEXT" + fileCollation(b) : b == Backend::MySql ? "LONGTEXT" : "NVARCHAR(MAX)";
    case T::YesNo:
        // The default lets an insert that leaves a flag out store 0 rather than NULL, so a
        // condition such as "= 0" finds the row.
        return (b == Backend::File ? "BOOLINT" : "SMALLINT") + QString(" DEFAULT 0");
    case T::Date:
        return "DATETIME";
    case T::Long:
        return b == Backend::MySql ? "INT" : "INTEGER";
    case T::Short:
        return "SMALLINT";
    // DECIMAL(19,4) leaves 15 digits before the point, enough for the largest amount,
    // 922337203685477.5807.
    case T::Currency:
        // The data file keeps money as whole ten-thousandths: exact, and summed exactly.
        return b == Backend::File ? "CURRENCY" : "DECIMAL(19,4)";
    }
    return {};
}

// Collects the column definitions, then the key, then the foreign keys as parts of one list, so
// the commas come out right whichever parts a table has.
QString createTable(adodb::Backend b, const Table& t)
{
    const adodb::Dialect d = adodb::Dialect::forBackend(b);
    const auto q = [&](const QString& n) { return d.quoteIdent(n); };
    QStringList parts;
    for (const Column& c : t.columns) {
        QString def = q(c.name) + ' ' + typeText(b, c);
        // This comparison minds case, unlike Table::column(), so primaryKey must be spelled
        // exactly as the column is.
        const bool isKey = c.name == t.primaryKey;
        // SQLite accepts AUTOINCREMENT only on a primary key declared with the column itself, so
        // such a key is written here and left out of the constraints below.
        if (b == adodb::Backend::File && c.type == T::AutoNumber && isKey) {
            def += " PRIMARY KEY AUTOINCREMENT";   // keys are never reused
        } else {
            if (c.notNull)
                def += " NOT NULL";
            if (b == adodb::Backend::MySql && c.type == T::AutoNumber)
                def += " AUTO_INCREMENT";
        }
        parts << def;
    }
    // The column found is used without a check, so a primary key must name a column of its table.
    // Testing for an empty key first keeps tables without one away from the lookup. On the data
    // file CompanyId is inline, while the text key SaleKeyId gets a constraint.
    const bool inlinePk = b == adodb::Backend::File && !t.primaryKey.isEmpty()
                          && t.column(t.primaryKey)->type == T::AutoNumber;
    if (!t.primaryKey.isEmpty() && !inlinePk) {
        // Company gets "PK_Company" and Sales the given "KeyId". MySQL ignores names for primary
        // keys, so none is written there.
        const QString name = t.primaryKeyName.isEmpty() ? "PK_" + t.name : t.primaryKeyName;
        parts << (b == adodb::Backend::MySql ? QString("PRIMARY KEY (%1)").arg(q(t.primaryKey))
                                             : QString("CONSTRAINT %1 PRIMARY KEY (%2)").arg(q(name), q(t.primaryKey)));
    }
    for (const ForeignKey& fk : t.foreignKeys) {
        // Without the cascade clause the database's default applies, and a parent row with
        // children cannot be deleted.
        parts << QString("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)%5")
                     .arg(q(fk.name), q(fk.column), q(fk.refTable), q(fk.refColumn),
                          fk.cascadeDelete ? " ON DELETE CASCADE" : "");
    }
    QString sql = QString("CREATE TABLE %1 (\n  %2\n)").arg(q(t.name), parts.join(",\n  "));
    if (b == adodb::Backend::MySql)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=%1 COLLATE=%2").arg(ServerCharset, ServerCollation);
    return sql;
}

// Keeps the columns in the order given, so ContactsName sorts by LastName and then FirstName. The
// filter for SQL Server below looks at the first column alone, which is enough while unique
// indexes have a single column. At present only Reference gets it.
QString createIndex(adodb::Backend b, const Table& t, const Index& ix)
{
    const adodb::Dialect d = adodb::Dialect::forBackend(b);
    QStringList cols;
    for (const QString& c : ix.columns)
        cols << d.quoteIdent(c);
    // Index names are unique per table on the servers but per database on SQLite.
    const QString name = b == adodb::Backend::File ? t.name + "_" + ix.name : ix.name;
    QString sql = QString("CREATE %1INDEX %2 ON %3 (%4)")
                      .arg(ix.unique ? "UNIQUE " : "", d.quoteIdent(name), d.quoteIdent(t.name), cols.join(", "));
    // SQL Server lets a unique index hold one NULL only; the other back ends any number,
    // as a company without a reference needs.
    if (b == adodb::Backend::SqlServer && ix.unique && !t.column(ix.columns.first())->notNull)
        sql += QString(" WHERE %1 IS NOT NULL").arg(cols.first());
    return sql;
}

} // namespace

// Gives nullptr for an unknown name. The pointer leads into this table's own columns, so it lasts
// only as long as the table does.
const Column* Table::column(const QString& n) const
{
    for (const Column& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<Table>& tables()
{
    // Built on the first call and not changed afterwards, so pointers handed out by table() stay
    // good while the program runs.
    static const std::vector<Table> all = buildTables();
    return all;
}

const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList createStatements(adodb::Backend b)
{
    QStringList out;
    for (const Table& t : tables()) {
        out << createTable(b, t);
        for (const Index& ix : t.indexes)
            out << createIndex(b, t, ix);
    }
    return out;
}

QString schemaScript(adodb::Backend b)
{
    QString script;
    // GO must stand on a line of its own: it is not SQL but the mark by which SQL Server's tools
    // divide a script into batches.
    for (const QString& s : createStatements(b))
        script += s + (b == adodb::Backend::SqlServer ? ";\nGO\n\n" : ";\n\n");
    return script;
}

QString userFieldType(adodb::Backend b, bool dateField)
{
    // No NOT NULL is added, so the column can join a Company table that already has rows; they
    // simply hold NULL in it.
    if (!dateField)
        return QStringLiteral(" varchar(255)") + fileCollation(b);
    return b == adodb::Backend::SqlServer ? QStringLiteral(" datetime") : QStringLiteral(" date");
}

} // namespace qvdm
