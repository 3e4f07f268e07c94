// Makes, from the one schema definition, the blank data file and the server scripts:
//   qvschema --data-file PATH --mysql-script PATH --sqlserver-script PATH
// Each output is written beside its target and renamed into place, so a failed run
// never leaves a half-made file.

#include "datamodel/schema.h"
#include "platform/adodb/textcollation.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <sqlite3.h>

#include <cstdio>

namespace {

bool writeText(const QString& path, const QString& text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

bool writeDataFile(const QString& path)
{
    const QString tmp = path + ".part";
    QFile::remove(tmp);
    // The indexes over text columns are built in the data file's collation.
    adodb::registerTextCollation();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmp.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(tmp));
        sqlite3_close(db);
        return false;
    }
    QString sql = "PRAGMA foreign_keys=ON; BEGIN;\n";
    for (const QString& s : qvdm::createStatements(adodb::Backend::File))
        sql += s + ";\n";
    // The indexes' order is that of this build's collator, whose version the file records.
    sql += QString("PRAGMA user_version = %1;\n").arg(qint32(adodb::textCollationVersion()));
    sql += "COMMIT;";
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "schema failed: %s\n", err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(db);
        QFile::remove(tmp);
        return false;
    }
    sqlite3_close(db);
    QFile::remove(path);
    return QFile::rename(tmp, path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = true;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& opt = args[i];
        const QString& path = args[i + 1];
        if (opt == "--data-file")
            ok = writeDataFile(path) && ok;
        else if (opt == "--mysql-script")
            ok = writeText(path, qvdm::schemaScript(adodb::Backend::MySql)) && ok;
        else if (opt == "--sqlserver-script")
            ok = writeText(path, qvdm::schemaScript(adodb::Backend::SqlServer)) && ok;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(opt));
            return 2;
        }
    }
    return ok ? 0 : 1;
}
