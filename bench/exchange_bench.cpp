// The data exchange at 100,000 companies (300,000 contacts for the export): each beside a
// twin doing the same reads and writes with the SQLite C API (and libxlsxwriter or libzip).
//
// BM_ExportText / BM_ExportXlsx: the export of every contact through the program's export
//   (query, progress window, the file written beside its target and renamed); the twin
//   runs the same union query and writes the same lines or cells. The counter peakMB is the
//   process's peak memory after the run (the smaller size runs first).
// BM_RecordExportMailing: the record of an export of 100,000 companies as a mail shot, from
//   the companies the export noted as it wrote its rows (read untimed here, as the twin's
//   keys are); the twin makes the same rows, stamps and transactions (recordMailingRaw).
// BM_ImportList: the list import of a 100,000-line file; the twin inserts each company,
//   sets its reference and inserts its contact in one transaction.
// BM_Backup: the backup of the 100,000-company file; the twin copies it with sqlite3_backup
//   and zips the copy with libzip.

#include "benchdata.h"

#include "dialogs/modmailing.h"
#include "exchange/export.h"
#include "exchange/filetools.h"
#include "exchange/frmexportprogress.h"
#include "exchange/frmimportlist.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/connection.h"
#include "platform/adodb/recordset.h"
#include "platform/ansitext.h"
#include "platform/commondialog.h"
#include "platform/filereplace.h"
#include "platform/modal.h"
#include "platform/msgbox.h"
#include "startup/modglobals.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

using namespace qvbench;

namespace {

QTemporaryDir& outDir()
{
    static QTemporaryDir dir;
    return dir;
}

double peakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
}

// The companies' file with three contacts each, the first the main contact.
QString fileWithContacts(int companies)
{
    static QHash<int, QString> made;
    if (made.contains(companies))
        return made.value(companies);
    const QString path = outDir().filePath(QString("contacts%1.dat").arg(companies));
    QFile::copy(dataFileWithCompanies(companies), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "BEGIN");
    exec(db, "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, EMailName, MainContact, "
             "NextCallDate, DTG) SELECT CompanyId, 'Ms', 'Ann', 'Lee' || CompanyId, 'Buyer', 'ann@example.org', -1, "
             "'2026-03-04 10:00:00', '2026-01-02 03:04:05' FROM Company");
    for (int i = 0; i < 2; ++i)
        exec(db, "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, MainContact, DTG) "
                 "SELECT CompanyId, 'Mr', 'Bob', 'Day', 0, '2026-01-02 03:04:05' FROM Company");
    exec(db, "COMMIT");
    sqlite3_close(db);
    made.insert(companies, path);
    return path;
}

// The main window on a data file, the export's questions answered: every contact, the
// target file, no mail shot; the end notice closed.
frmCompanies& exportWindow(const QString& dataFile, const QString& target, bool recordMailing = false)
{
    prepareProgram();
    if (qv::gstrDataSource != dataFile)
        unloadMainWindow();
    useDataFile(dataFile);
    vb::setCommonDialogHook([target](const vb::CommonDialogRequest&) {
        vb::CommonDialogAnswer a;
        a.cancelled = false;
        a.path = target;
        return a;
    });
    vb::setMsgBoxHook([recordMailing](const vb::MsgBoxCall& c) {
        if (c.title == "File Exists")
            return int(vb::vbYes);
        if (c.title.startsWith("Create "))
            return int(recordMailing ? vb::vbYes : vb::vbNo);
        std::fprintf(stderr, "unexpected message box \"%s\": %s\n", qPrintable(c.title), qPrintable(c.prompt));
        std::abort();
    });
    vb::setModalHook([](QDialog& d) {
        if (auto* save = d.findChild<QPushButton*>("cmdSave"))
            save->click();
        else if (auto* close = d.findChild<QPushButton*>("cmdClose"))
            close->click();
        return 1;
    });
    qv::gstrReportFilter.clear();
    qv::gstrMainContactFilter.clear();
    return frmCompanies::instance();
}

// ---- The raw twins ---------------------------------------------------------------------------

const char* const ExportQuery =
    "SELECT Company.CompanyId, Company.IndiNoComp, Company.NeverMail, Company.Reference, Company.Company, "
    "Company.Department, Company.Address1, Company.Address2, Company.Address3, Company.Town, Company.County, "
    "Company.PostalCode, Company.Country, Company.TelephoneNumber, Company.FaxNumber, Company.LastMailedDate, "
    "Company.ProspectId, Company.Category, Company.NumberOfEmployees, Company.ReferredBy, Company.FirstContactDate, "
    "Company.website, Company.Notes, CompanyContacts.Title, CompanyContacts.FirstName, CompanyContacts.LastName, "
    "CompanyContacts.JobTitle, CompanyContacts.BusinessPhone, CompanyContacts.HomePhone, CompanyContacts.MobilePhone, "
    "CompanyContacts.FaxNo, CompanyContacts.EmailName, CompanyContacts.NextCallDate, CompanyContacts.NextCallComment, "
    "CompanyContacts.MainContact FROM Company LEFT JOIN CompanyContacts ON Company.CompanyId = CompanyContacts.CompanyId "
    "UNION SELECT Company.CompanyId, Company.IndiNoComp, Company.NeverMail, Company.Reference, Company.Company, "
    "Company.Department, Company.Address1, Company.Address2, Company.Address3, Company.Town, Company.County, "
    "Company.PostalCode, Company.Country, Company.TelephoneNumber, Company.FaxNumber, Company.LastMailedDate, "
    "Company.ProspectId, Company.Category, Company.NumberOfEmployees, Company.ReferredBy, Company.FirstContactDate, "
    "Company.website, Company.Notes, CompanyContacts.Title, CompanyContacts.FirstName, CompanyContacts.LastName, "
    "CompanyContacts.JobTitle, CompanyContacts.BusinessPhone, CompanyContacts.HomePhone, CompanyContacts.MobilePhone, "
    "CompanyContacts.FaxNo, CompanyContacts.EmailName, CompanyContacts.NextCallDate, CompanyContacts.NextCallComment, "
    "CompanyContacts.MainContact FROM Company LEFT JOIN CompanyContacts ON Company.CompanyId = CompanyContacts.CompanyId "
    "WHERE CompanyContacts.CompanyId IS NULL";

// The rows of the export query with the SQLite C API, each as its texts (a date as its
// short form) and the flags as words.
template <typename Take>
void rawExportRows(const QString& dataFile, Take take)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ExportQuery, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    QStringList cells;
    while (sqlite3_step(st) == SQLITE_ROW) {
        cells.clear();
        for (int i = 0; i < columns; ++i) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            QString v = t ? QString::fromUtf8(t) : QString();
            if (i == 15 || i == 20 || i == 32) {   // the dates in the short form
                // "yyyy-MM-dd hh:mm:ss" as "dd/MM/yyyy hh:mm:ss", cut and put together again.
                if (v.size() == 19 && v[4] == u'-' && v[7] == u'-' && v[10] == u' ')
                    v = v.mid(8, 2) + u'/' + v.mid(5, 2) + u'/' + v.left(4) + v.mid(10);
            } else if (i == 1 || i == 2 || i == 34) {
                v = v.toInt() != 0 ? "Yes" : "No";
            } else if (i == 22) {
                v.replace("\r\n", " ");
            }
            cells << v;
        }
        take(cells);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// ---- Export -----------------------------------------------------------------------------------

// The program's export of every contact to a file of that name.
void exportTo(benchmark::State& state, const char* name)
{
    const QString dataFile = fileWithContacts(int(state.range(0)));
    const QString target = outDir().filePath(QLatin1String(name));
    exportWindow(dataFile, target);
    for (auto _ : state) {
        qv::MakeTabFile(true);
        benchmark::DoNotOptimize(QFile(target).size());
    }
    state.counters["peakMB"] = peakMB();
}

void BM_ExportText(benchmark::State& state)
{
    exportTo(state, "export.txt");
}
BENCHMARK(BM_ExportText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportText_RawSqlite(benchmark::State& state)
{
    const QString dataFile = fileWithContacts(int(state.range(0)));
    const QString target = outDir().filePath("export-raw.txt");
    for (auto _ : state) {
        // The program's work: 64 KiB writes into a temporary beside the target, fsync, rename.
        qv::FileReplacement out(target);
        QByteArray buffer;
        rawExportRows(dataFile, [&](const QStringList& cells) {
            buffer += cells.join(QLatin1Char('\t')).toUtf8() + "\r\n";
            if (buffer.size() > (1 << 16)) {
                out.write(buffer);
                buffer.clear();
            }
        });
        out.write(buffer);
        out.commit();
    }
    state.counters["peakMB"] = peakMB();
}
BENCHMARK(BM_ExportText_RawSqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportXlsx(benchmark::State& state)
{
    exportTo(state, "export.xlsx");
}
BENCHMARK(BM_ExportXlsx)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportXlsx_RawSqlite(benchmark::State& state)
{
    const QString dataFile = fileWithContacts(int(state.range(0)));
    const QString target = outDir().filePath("export-raw.xlsx");
    const QString part = target + ".part";
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(part).constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "dddd, mmmm dd, yyyy");
        lxw_row_t row = 1;
        rawExportRows(dataFile, [&](const QStringList& cells) {
            for (int c = 0; c < cells.size(); ++c)
                if (!cells[c].isEmpty())
                    worksheet_write_string(sheet, row, lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
            ++row;
        });
        workbook_close(book);
        qv::replaceWithFinished(part, target);   // as the program: fsync, then rename
    }
    state.counters["peakMB"] = peakMB();
}
BENCHMARK(BM_ExportXlsx_RawSqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The mail-shot record ----------------------------------------------------------------------

// The companies of the export's rows, as the export notes them while it writes its file.
QList<qv::MailedCompany> exportedCompanies(adodb::Connection& cn)
{
    adodb::Recordset rs;
    rs.openForwardOnly(qv::ExportQuery({}, false), cn);
    QList<qv::MailedCompany> companies;
    for (; !rs.eof(); rs.moveNext())
        qv::AddMailedCompany(companies, rs.fields("CompanyId").value(), rs.fields("Reference").value().toString(),
                             rs.fields("Company").value().toString());
    rs.close();
    return companies;
}

void BM_RecordExportMailing(benchmark::State& state)
{
    const QString dataFile = dataFileWithCompanies(int(state.range(0)));
    exportWindow(dataFile, outDir().filePath("mailing.txt"), true);
    // The twin runs after this on the same file, where every company has a last-mailed date
    // by then; the first record here fills empty dates, growing every row. One record made
    // first, untimed, gives this side the start the twin has.
    {
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        qv::RecordExportAsMailing(cn, exportedCompanies(cn));
    }
    for (auto _ : state) {
        state.PauseTiming();
        adodb::Connection cn;
        cn.open(qv::gstrConnection);
        cn.execute("DELETE FROM MailingDetails");
        const QList<qv::MailedCompany> companies = exportedCompanies(cn);
        state.ResumeTiming();
        qv::RecordExportAsMailing(cn, companies);
        // The export's connection was made outside the timing: so is its end.
        state.PauseTiming();
        cn.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordExportMailing)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RecordExportMailing_RawSqlite(benchmark::State& state)
{
    const QString dataFile = dataFileWithCompanies(int(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    static int run = 0;   // across repetitions too: each campaign name is new on the file
    for (auto _ : state) {
        // The export's companies, noted as its rows were written.
        state.PauseTiming();
        exec(db, "DELETE FROM MailingDetails");
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT CompanyId FROM Company", -1, &rows, nullptr);
        std::vector<long long> companies;
        while (sqlite3_step(rows) == SQLITE_ROW)
            companies.push_back(sqlite3_column_int64(rows, 0));
        sqlite3_finalize(rows);
        const QByteArray campaign = QString("Bench%1").arg(++run).toUtf8();
        state.ResumeTiming();
        recordMailingRaw(db, companies, campaign.constData());
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RecordExportMailing_RawSqlite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- The list import --------------------------------------------------------------------------

QString importFile(int lines)
{
    const QString path = outDir().filePath(QString("import%1.txt").arg(lines));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int n = 0; n < lines; ++n) {
        const CompanyValues v = companyValues(n);
        const QStringList cells{"Mr", "John", "Smith", "Buyer", "john@example.org", v.company, "", v.address1, "", "",
                                v.town, v.county, v.postalCode, v.country, v.telephone, "", v.notes};
        f.write(vb::ToAnsi(cells.join('\t')) + "\r\n");
    }
    return path;
}

void BM_ImportList(benchmark::State& state)
{
    const QString file = importFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString dataFile = blankDataFile();
        exportWindow(dataFile, file);
        vb::setMsgBoxHook([](const vb::MsgBoxCall& c) { return c.title == "Import Data" ? int(vb::vbOK) : (std::abort(), 0); });
        frmImportList window;
        state.ResumeTiming();
        window.cmdContinue->click();
    }
}
BENCHMARK(BM_ImportList)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportList_RawSqlite(benchmark::State& state)
{
    const QString file = importFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const QString dataFile = blankDataFile();
        state.ResumeTiming();
        const QStringList lines = vb::ReadTextLines(file);
        sqlite3* db = nullptr;
        sqlite3_open_v2(dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt *company = nullptr, *reference = nullptr, *contact = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Company (Company, Address1, Town, County, PostalCode, Country, TelephoneNumber, "
                               "Notes, DTG) VALUES (?,?,?,?,?,?,?,?, '2026-12-14 10:00:00')", -1, &company, nullptr);
        sqlite3_prepare_v2(db, "UPDATE Company SET Reference = ? WHERE CompanyId = ?", -1, &reference, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO CompanyContacts (CompanyId, Title, FirstName, LastName, JobTitle, EMailName, "
                               "BusinessPhone, DTG) VALUES (?,?,?,?,?,?,?, '2026-12-14 10:00:00')", -1, &contact, nullptr);
        for (const QString& line : lines) {
            const QStringList v = line.split('\t');
            const int cols[] = {5, 7, 10, 11, 12, 13, 14, 16};
            for (int i = 0; i < 8; ++i) {
                const QByteArray b = v.value(cols[i]).trimmed().toUtf8();
                sqlite3_bind_text(company, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            }
            sqlite3_step(company);
            sqlite3_reset(company);
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            const QByteArray ref = QByteArray::number(id);
            sqlite3_bind_text(reference, 1, ref.constData(), ref.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(reference, 2, id);
            sqlite3_step(reference);
            sqlite3_reset(reference);
            sqlite3_bind_int64(contact, 1, id);
            const int ccols[] = {0, 1, 2, 3, 4, 14};
            for (int i = 0; i < 6; ++i) {
                const QByteArray b = v.value(ccols[i]).trimmed().toUtf8();
                sqlite3_bind_text(contact, i + 2, b.constData(), b.size(), SQLITE_TRANSIENT);
            }
            sqlite3_step(contact);
            sqlite3_reset(contact);
        }
        sqlite3_finalize(company);
        sqlite3_finalize(reference);
        sqlite3_finalize(contact);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
}
BENCHMARK(BM_ImportList_RawSqlite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- The backup --------------------------------------------------------------------------------

void BM_Backup(benchmark::State& state)
{
    const QString dataFile = dataFileWithCompanies(int(state.range(0)));
    const QString target = outDir().filePath("backup.zip");
    exportWindow(dataFile, target);
    vb::setMsgBoxHook([](const vb::MsgBoxCall& c) {
        if (c.title == "Backup Data")
            return int(vb::vbYes);
        if (c.title == "Backup Complete")
            return int(vb::vbOK);
        std::fprintf(stderr, "unexpected message box \"%s\": %s\n", qPrintable(c.title), qPrintable(c.prompt));
        std::abort();
    });
    for (auto _ : state)
        qv::mnuFileBackup();
}
BENCHMARK(BM_Backup)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Backup_RawSqlite(benchmark::State& state)
{
    const QString dataFile = dataFileWithCompanies(int(state.range(0)));
    const QByteArray target = QFile::encodeName(outDir().filePath("backup-raw.zip"));
    for (auto _ : state) {
        QTemporaryDir work;
        const QByteArray copy = QFile::encodeName(work.filePath("QVData.dat"));
        sqlite3 *from = nullptr, *into = nullptr;
        sqlite3_open_v2(dataFile.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(copy.constData(), &into, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(into, "main", from, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        sqlite3_close(into);
        sqlite3_close(from);
        int error = 0;
        zip_t* za = zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        zip_file_add(za, "QVData.dat", zip_source_file(za, copy.constData(), 0, -1), ZIP_FL_OVERWRITE);
        zip_close(za);
    }
}
BENCHMARK(BM_Backup_RawSqlite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
