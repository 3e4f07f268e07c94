#pragma once
// What the search windows use of the main window and of the company record: the company
// list and its record source, the Search tool, the menu captions, the page shown, the
// caption, the page lists and the last-viewed list. Referring to the main window loads it
// when it is not loaded yet.

#include "companyfilter.h"

#include "platform/vberror.h"

#include <QList>
#include <QString>

class QWidget;

namespace qv::searchlink {

QWidget& MainWindow();
// Twips, the measure the windows' designs are given in, as pixels.
int Pixels(double twips);

// The company list: its record source, and reading it again. A failed read raises
// RefreshFailed, "Method 'Refresh' of object 'IAdodc' failed", after the list's own error
// report. When the data itself could not be read (busy, a full disk, a read error) that
// report was the fault's one box and the list still shows the rows it had: Told(e).
class RefreshFailed : public vb::VbError {
public:
    explicit RefreshFailed(bool told);
    bool told() const { return m_told; }

private:
    bool m_told;
};
bool Told(const vb::VbError& e);
QString RecordSource();
void SetRecordSource(const QString& sql);
void Refresh();
// Whether the list holds no company.
bool ListEmpty();
// The key and the name of the company shown; 0 and an empty text when there is none.
long CurrentCompanyId();
QString CurrentCompanyName();

// Filters the list to the companies that meet `condition` ("SELECT * FROM Company WHERE "
// condition " ORDER BY " the sort order) and reads it again.
void ApplyFilter(const QString& condition);

void SetSearchPressed(bool pressed);
void ModifyMenus();
void RestoreMenus();
void RestoreAllRecords();
void ShowFields();
void SetPage(int page);
// The caption: the caption prefix and the name of the company shown.
void ShowCompanyCaption();
int Top();

// The user-defined fields shown on the main window, in the order of their slots.
QList<UserFieldShown> UserFieldsShown();

// The company record's lists and history.
void SelectContactsData();
void ShowCallsData();
void ShowRequestsData();
void ShowSalesData();
void ShowMailingData();
void AddToTopLastViewedRecord(long companyId, const QString& caption);
// The diary user whose sales the sales list shows while the sales search's filter is on.
void SetSalesSearchUser(const QString& user);

} // namespace qv::searchlink
