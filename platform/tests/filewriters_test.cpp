// The writers of the files a user keeps, on a full disk: each reports the failure, leaves
// the earlier file exactly as it was and no temporary beside it.
#include "platform/ansitext.h"
#include "platform/pagedocument.h"
#include "platform/printer.h"
#include "platform/workbook.h"
#include "platform/ziplibrary.h"
#include "testsupport/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A writer run: 0 when it reports success, else the number it fails with.
using Writer = std::function<long(const QString& target, int run)>;

long failure(const std::function<void()>& write)
{
    try {
        write();
        return 0;
    } catch (const vb::VbError& e) {
        return e.number();
    }
}

TEST(FileWriters, AFullDiskIsAFailureAndTheEarlierFileStaysWhole)
{
    QTemporaryDir source;
    QFile input(source.filePath("notes.txt"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(QByteArray(200000, 'x'));
    input.close();
    const QString name = QString::fromUtf8("Ångström & Søn's");

    struct {
        const char* file;
        Writer write;
        long fullDisk;   // what a full disk is reported as
    } const writers[] = {
        {"export.txt",
         [&](const QString& target, int run) {
             return failure([&] {
                 vb::AnsiTextFile file(target);
                 for (int i = 0; i < 2000 * run; ++i)
                     file.writeLine(name + QString::number(i));
                 file.commit();
             });
         },
         vb::fileerr::DiskFull},
        {"export.xlsx",
         [&](const QString& target, int run) {
             return failure([&] {
                 vb::Workbook book(target);
                 for (int r = 1; r <= 200 * run; ++r)
                     book.write(r, 1, name + QString::number(r));
                 book.close();
             });
         },
         vb::workbookerr::Refused},
        {"backup.zip",
         [&](const QString& target, int) {
             vb::zip::OptionRecord options;
             vb::zip::ZpSetOptions(&options);
             QByteArray spec = QFile::encodeName(input.fileName());
             char* list[] = {spec.data()};
             return long(vb::zip::ZpArchive(1, QFile::encodeName(target).constData(), list));
         },
         vb::zip::WriteFailed},
        {"report.pdf",
         [&](const QString& target, int run) {
             vb::PageDocument doc;
             doc.StartDoc();
             doc.AddTable("3000;", {}, {});
             for (int i = 0; i < 300 * run; ++i)
                 doc.AppendRow({name + QString::number(i)});
             doc.EndDoc();
             return vb::WritePdf(doc, target) ? 0L : 1L;
         },
         1},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.file);
        qvtest::SmallDisk disk(1024);
        QV_SKIP_WITHOUT_SMALL_DISK(disk);
        const QString target = disk.filePath(w.file);
        ASSERT_EQ(w.write(target, 1), 0);
        const QByteArray before = bytes(target);
        ASSERT_FALSE(before.isEmpty());
        disk.fill();
        EXPECT_EQ(w.write(target, 2), w.fullDisk);
        EXPECT_EQ(bytes(target), before);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", w.file}));
    }
}

} // namespace
