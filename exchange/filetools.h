#pragma once
// The File menu's commands on the data as a whole: the backup of the data file into a zip
// archive, the change of data file, the export and the import.

namespace qv {

void mnuFileBackup();
void mnuFileChange();
void mnuFileExport();
// The list import: the window modally; nothing when the file choice was cancelled.
void mnuFileImport();

} // namespace qv
