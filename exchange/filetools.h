#pragma once
// The File menu's commands on the data as a whole: the backup of the data file into a zip
// archive, the change of data file, the export and the import.

namespace qv {

void mnuFileBackup();
// At start: removes what backups ended part-way (killed) left: the work folder with the
// copy of the data file under the temporary folder, and the archiver's temporary beside
// the archive it was writing. A backup still running is left alone.
void RemoveAbandonedBackups();
void mnuFileChange();
void mnuFileExport();
// The list import: the window modally; nothing when the file choice was cancelled.
void mnuFileImport();

} // namespace qv
