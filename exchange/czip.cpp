/*
 * Translates archiver settings into option slots and runs adding and deleting through the same
 * ArchiveFiles call, told apart by one slot.
 */
#include "czip.h"

#include "mzip.h"

#include "platform/vberror.h"

namespace qv {

cZip::cZip()
{
    // The first two slots are negative flags, so false stores 1; left at zero they would mean yes.
    setStoreDirectories(false);
    setStoreFolderNames(false);
    setRecurseSubDirs(false);
}

int cZip::MessageLevel() const
{
    // Verbose wins if both slots are set.
    if (slot(vb::zip::Verbose) != 0)
        return 0;
    if (slot(vb::zip::Quiet) != 0)
        return 1;
    return 2;
}

void cZip::setMessageLevel(int eLevel)
{
    switch (eLevel) {
    case 0: setSlot(vb::zip::Verbose, 1); setSlot(vb::zip::Quiet, 0); break;
    case 1: setSlot(vb::zip::Verbose, 0); setSlot(vb::zip::Quiet, 1); break;
    case 2: setSlot(vb::zip::Verbose, 0); setSlot(vb::zip::Quiet, 0); break;
    default: break;
    }
}

QString cZip::FileSpec(int nIndex) const
{
    if (nIndex < 1 || nIndex > m_specs.size())
        throw vb::VbError(9, QStringLiteral("Subscript out of range"));
    return m_specs[nIndex - 1];
}

void cZip::Zip()
{
    m_lastResult = ArchiveFiles(*this);
}

void cZip::Delete()
{
    // The flag must last for this call only, or a later Zip would delete; it is reset on failure
    // too.
    setSlot(vb::zip::DeleteEntries, 1);
    try {
        m_lastResult = ArchiveFiles(*this);
    } catch (...) {
        setSlot(vb::zip::DeleteEntries, 0);
        throw;
    }
    setSlot(vb::zip::DeleteEntries, 0);
}

} // namespace qv
