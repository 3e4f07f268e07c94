#pragma once
// What the export, the import, the backup and the change of data file use of the main
// window: its tag, the save of the company record, its company list (record source, count,
// the user-field boxes bound to it), the re-reads after an import or a recording, and its
// unloading and showing again. Referring to the main window loads it when it is not loaded.

#include <QList>
#include <QString>

class QWidget;

namespace qv::exchangelink {

// The main window, loaded at its first use.
QWidget& MainWindow();

// Sets the window's tag ("Saving" while a command saves the company record; a campaign key).
void SetTag(const QString& tag);

// Saves the company record. False when the save was refused for a value of the wrong type
// (the window's gblnLoadStatusNotAllowed, which this clears again).
bool SaveCompanyRecord();

// The company list: its record source and its number of companies.
QString CompanyRecordSource();
int CompanyCount();

// The user-field boxes shown on the extra-fields page, in index order: the Company column
// each is bound to, and whether it is a date field.
struct UserFieldBox {
    QString column;
    bool dateField = false;
};
QList<UserFieldBox> UserFieldBoxes();

// The re-reads: the company list keeping the current company, the company page's fields,
// the current company's contacts.
void RefreshNetwork();
void ShowFields();
void SelectContactsData();

// The change of data file: unloads the window without closing down or ending the program,
// and shows a newly loaded window once the server has been logged on to again. False when
// the window stays (a diary change that waits could not be saved): the file stays too.
bool UnloadForChange();
void ShowAgain();

} // namespace qv::exchangelink
