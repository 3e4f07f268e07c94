#pragma once
// cZip, the program's archiver: the path of a zip archive, a list of file patterns
// and the archiving options, kept in the option record the zip library reads (32 slots of
// four bytes, by byte offset; the base folder is the text at offset 4). Zip adds what the
// list names to the archive, Delete removes it, both through ArchiveFiles (mzip.h), and
// the library's messages, per-file notices and password requests arrive as the events
// Progress, FileNotice and PasswordRequest, before the call returns.

#include "platform/ziplibrary.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace qv {

class cZip : public QObject {
    Q_OBJECT

public:
    cZip();

    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& sFileName) { m_zipFile = sFileName; }
    QString BasePath() const { return m_basePath; }
    void setBasePath(const QString& sBasePath) { m_basePath = sBasePath; m_basePathSet = true; }
    bool BasePathSet() const { return m_basePathSet; }

    bool Encrypt() const { return slot(vb::zip::Encrypt) != 0; }
    void setEncrypt(bool bState) { setSlot(vb::zip::Encrypt, bState ? 1 : 0); }
    bool IncludeSystemAndHiddenFiles() const { return slot(vb::zip::SystemAndHidden) != 0; }
    void setIncludeSystemAndHiddenFiles(bool bState) { setSlot(vb::zip::SystemAndHidden, bState ? 1 : 0); }
    bool StoreVolumeLabel() const { return slot(vb::zip::VolumeLabel) != 0; }
    void setStoreVolumeLabel(bool bState) { setSlot(vb::zip::VolumeLabel, bState ? 1 : 0); }
    bool StoreDirectories() const { return slot(vb::zip::NoDirectoryEntries) == 0; }
    void setStoreDirectories(bool bState) { setSlot(vb::zip::NoDirectoryEntries, bState ? 0 : 1); }
    bool StoreFolderNames() const { return slot(vb::zip::NoFolderNames) == 0; }
    void setStoreFolderNames(bool bState) { setSlot(vb::zip::NoFolderNames, bState ? 0 : 1); }
    bool RecurseSubDirs() const { return slot(vb::zip::Recurse) != 0; }
    void setRecurseSubDirs(bool bState) { setSlot(vb::zip::Recurse, bState ? 2 : 0); }
    bool UpdateOnlyIfNewer() const { return slot(vb::zip::UpdateNewer) != 0; }
    void setUpdateOnlyIfNewer(bool bState) { setSlot(vb::zip::UpdateNewer, bState ? 1 : 0); }
    bool FreshenFiles() const { return slot(vb::zip::Freshen) != 0; }
    void setFreshenFiles(bool bState) { setSlot(vb::zip::Freshen, bState ? 1 : 0); }
    // 0 verbose, 1 quiet, 2 neither; any other value changes nothing.
    int MessageLevel() const;
    void setMessageLevel(int eLevel);
    bool ConvertCRLFToLF() const { return slot(vb::zip::CrLfToLf) != 0; }
    void setConvertCRLFToLF(bool bState) { setSlot(vb::zip::CrLfToLf, bState ? 1 : 0); }
    bool ConvertLFToCRLF() const { return slot(vb::zip::LfToCrLf) != 0; }
    void setConvertLFToCRLF(bool bState) { setSlot(vb::zip::LfToCrLf, bState ? 1 : 0); }
    bool AllowAppend() const { return slot(vb::zip::Append) == 1; }
    void setAllowAppend(bool bState) { setSlot(vb::zip::Append, bState ? 1 : 0); }

    void ClearFileSpecs() { m_specs.clear(); }
    void AddFileSpec(const QString& sSpec) { m_specs.append(sSpec); }
    int FileSpecCount() const { return int(m_specs.size()); }
    // File pattern nIndex, 1 to the count; any other number raises the subscript error 9.
    QString FileSpec(int nIndex) const;

    // Archives the list into ZipFile; the library's result is kept in LastResult.
    void Zip();
    // Removes the listed entries from ZipFile.
    void Delete();
    // The result of the last Zip or Delete (vb::zip::Result; 0 when all went well).
    int LastResult() const { return m_lastResult; }

    // A slot of the option record by its byte offset.
    qint32 slot(int offset) const { return m_slots[offset / 4]; }

    // Raised by the library binding only.
    void FireFileNotice(const QString& sMsg, bool& bCancel) { emit FileNotice(sMsg, bCancel); }
    void FirePasswordRequest(QString& sPassword, bool& bCancel) { emit PasswordRequest(sPassword, bCancel); }
    void FireProgress(const QString& sMsg) { emit Progress(1, sMsg); }

    const QStringList& fileSpecs() const { return m_specs; }
    // The option record as the object keeps it, for the binding: slots and the base folder.
    qint32* optionSlots() { return m_slots; }

signals:
    void FileNotice(const QString& sMsg, bool& bCancel);
    void PasswordRequest(QString& sPassword, bool& bCancel);
    void Progress(long lCount, const QString& sMsg);

private:
    void setSlot(int offset, qint32 value) { m_slots[offset / 4] = value; }
    void run();

    QString m_zipFile;
    QString m_basePath;
    bool m_basePathSet = false;
    qint32 m_slots[vb::zip::OptionSlots] = {};
    QStringList m_specs;
    int m_lastResult = 0;
};

} // namespace qv
