#include "ownfiles.h"

#include "msgbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qv {

namespace {

OwnFilesList& ownFiles()
{
    static OwnFilesList list;
    return list;
}

// The path as the system finds it: the canonical path of its folder (links and "." and ".."
// resolved) and its own name.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/') + info.fileName();
}

// The same file: the same file on the disk when both exist (a link to it, a hard link, or a
// name in another case on a disk that ignores case), else the same resolved path.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa{}, sb{};
    const bool aThere = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool bThere = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (aThere && bThere)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved(a) == resolved(b);
}

} // namespace

QStringList InstalledFiles(const QString& folder)
{
    QStringList files;
    QFile list(folder + QStringLiteral("/" QV_PROGRAM_FILES_LIST));
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!list.atEnd()) {
            QByteArray line = list.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            const QString name = QFile::decodeName(line);
            if (!name.isEmpty())
                files << folder + QLatin1Char('/') + name;
        }
        return files;
    }
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    return files;
}

void setOwnFiles(OwnFilesList list)
{
    ownFiles() = std::move(list);
}

QString OwnFileNamed(const QString& path, QString* why)
{
    if (!ownFiles() || path.isEmpty())
        return QString();
    for (const OwnFile& own : ownFiles()()) {
        if (own.path.isEmpty())
            continue;
        // The file itself, SQLite's journals, or the marker of a data file's upgrade (adodb's
        // textupgrade).
        QString what;
        if (sameFile(path, own.path))
            what = own.what;
        for (const char* journal : {"-journal", "-wal", "-shm", "-upgrade"})
            if (what.isEmpty() && sameFile(path, own.path + QLatin1String(journal)))
                what = QStringLiteral("part of ") + own.what;
        if (what.isEmpty())
            continue;
        if (why)
            *why = own.why.isEmpty() ? QStringLiteral("Writing over it would lose what it holds, so it is never replaced.")
                                     : own.why;
        return what;
    }
    return QString();
}

bool RefuseOwnFile(const QString& path, const QString& title)
{
    QString why;
    const QString what = OwnFileNamed(path, &why);
    if (what.isEmpty())
        return false;
    vb::MsgBox(QStringLiteral("The file ") + QDir::toNativeSeparators(path) + QStringLiteral(" is ") + what
                   + QStringLiteral(". ") + why + QStringLiteral("\r\n\r\nChoose another name or another folder."),
               vb::vbExclamation | vb::vbOKOnly, title);
    return true;
}

} // namespace qv
