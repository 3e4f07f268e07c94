#pragma once
// Test fixture: what the earlier version leaves on a machine, in a temporary folder.
//
// - its data file "MFQuorvia.dat" (SQLite, the earlier design: "Company Contacts",
//   "Prospect Type", column names with spaces, FieldList."Order", narrower FaxNo,
//   EMailName and Requests.Subject) in <tmp>/old, holding three companies (one deleted
//   after a fourth was added), their contacts and a contact without a company, calls, a
//   request, two statuses and four user fields: "Sales Region" (ordered 4), "Order" (a
//   reserved word), "Cost (GBP)" (a bad character) and the date field "Renewal Date",
//   the last three without an order and with FieldId 3, 7 and 9;
// - its offline copy "MFQuorvia.ofl" in <tmp>/app, a data file of the same design holding
//   one company more, "Offline Ltd";
// - its registry key with "Folder", "AppFolder" and "RunConverter" = 1, in the registry
//   file under XDG_DATA_HOME = <tmp>/data.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qvtest {

// Writes the earlier version's data file at path.
void writeEarlierDataFile(const QString& path);

// What another program reads in a data file through the SQLite API, read-only: the first
// column of the first row of `sql` as text, or SQLite's words when it refuses.
QString readOnFile(const QString& path, const QString& sql);

// Every row of every table of a data file, as text, in the order of the tables' names and
// their rows' keys: the same for two files that hold the same data.
QStringList rowsOf(const QString& path);

class EarlierVersionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString folder() const { return tmp.filePath(QStringLiteral("old")); }
    QString appFolder() const { return tmp.filePath(QStringLiteral("app")); }
    QString target() const { return tmp.filePath(QStringLiteral("target")); }
    QString oldFile(const QString& ext) const { return folder() + QStringLiteral("/MFQuorvia.") + ext; }
    QString targetFile() const { return target() + QStringLiteral("/QVData.dat"); }

    // "RunConverter" as the key holds it now.
    int runConverter() const;
    static QByteArray contents(const QString& path);

    QTemporaryDir tmp;
    QByteArray earlierBytes;    // MFQuorvia.dat as written

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

} // namespace qvtest
