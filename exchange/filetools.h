#pragma once
// The File menu's commands on the data as a whole: the backup of the data file into a zip
// archive, the change of data file, the export and the import.

namespace qv {

void mnuFileBackup();
// At start: removes what backups ended part-way (killed) left: the work folder with the
// copy of the data file under the temporary folder, and the archive's temporary beside the
// archive it was writing, both named as every temporary of the program ("<name>.~qv-XXXXXX").
// A backup still running holds their locks and is left alone, as is a work folder while any
// program holds (locked, or open) a file in it (qv::RemoveIfAbandoned); nothing else is
// touched.
void RemoveAbandonedBackups();
void mnuFileChange();
void mnuFileExport();
// The list import: the window modally; nothing when the file choice was cancelled.
void mnuFileImport();

} // namespace qv
