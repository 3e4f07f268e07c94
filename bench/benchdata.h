#pragma once
// Data files for the benchmarks: copies of the blank data file, filled with companies
// through the SQLite C API, made once per run and kept in a temporary folder.

#include <QString>

namespace qvbench {

// A fresh copy of the blank data file.
QString blankDataFile();
// A data file holding `companies` companies with realistic names, towns and notes;
// the same file is handed out again for the same count within one run.
QString dataFileWithCompanies(int companies);
// The connection string of the data layer for a data file.
QString connectionString(const QString& path);

// Field values of the n-th generated company (shared by the inserting benchmarks).
struct CompanyValues {
    QString reference, company, address1, town, county, postalCode, country, telephone, notes;
};
CompanyValues companyValues(int n);

} // namespace qvbench
