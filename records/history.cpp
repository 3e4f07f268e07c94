// The last-viewed history: the five items "miLast1" to "miLast5" of the drop-down band
// "miLastViewed" hold the companies the user has left, newest first, each item's stored
// value the company's key and its caption the company's label. It lives only in the menu
// bar, for as long as the main window does.
#include "companyrecord.h"
#include "recordwindow.h"

#include "platform/accesskeys.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"

using namespace qv;
using namespace qv::rec;

namespace {

constexpr int Entries = 5;
const QString HistoryBand = QStringLiteral("miLastViewed");

vb::MenuTool& entry(frmCompanies& w, int n)
{
    static const QString names[Entries] = {QStringLiteral("miLast1"), QStringLiteral("miLast2"), QStringLiteral("miLast3"),
                                           QStringLiteral("miLast4"), QStringLiteral("miLast5")};
    return w.tool(HistoryBand, names[n - 1]);
}

QString storedKey(const vb::MenuTool& item)
{
    return item.tagVariant().toString();
}

bool filled(const vb::MenuTool& item)
{
    return !storedKey(item).isEmpty();
}

void copyEntry(vb::MenuTool& to, const vb::MenuTool& from)
{
    to.setTagVariant(from.tagVariant());
    to.setCaption(from.caption());
}

void showError(const vb::VbError& e, const char* procedure)
{
    errorBox(e, QStringLiteral(" in procedure ") + QLatin1String(procedure) + QStringLiteral(" of Module dbCode"));
}

} // namespace

namespace qv {

void AddToTopLastViewedRecord(long lngCompanyId, const QString& caption)
{
    try {
        frmCompanies& w = window();
        const QString key = QString::number(lngCompanyId);
        // Already on top: nothing changes.
        if (storedKey(entry(w, 1)).compare(key, Qt::CaseInsensitive) == 0)
            return;
        for (int b = Entries; b >= 2; --b) {
            const vb::MenuTool& from = entry(w, b - 1);
            if (!filled(from))
                continue;
            vb::MenuTool& to = entry(w, b);
            to.setVisible(true);
            copyEntry(to, from);
        }
        vb::MenuTool& first = entry(w, 1);
        first.setTagVariant(key);
        first.setCaption(vb::literalCaption(caption));   // "Smith & Son" as typed
        ShowLastViewedRecordList();
    } catch (const vb::VbError& e) {
        showError(e, "AddToTopLastViewedRecord");
    }
}

void DeleteLastViewedRecord(long lngCompanyId)
{
    try {
        frmCompanies& w = window();
        const QString key = QString::number(lngCompanyId);
        // Every entry of the company goes; the later ones close up in their order.
        for (int n = Entries; n >= 1; --n) {
            if (storedKey(entry(w, n)) != key)
                continue;
            for (int i = n; i < Entries; ++i)
                copyEntry(entry(w, i), entry(w, i + 1));
            entry(w, Entries).setTagVariant(QString());
            entry(w, Entries).setCaption(QString());
        }
        ShowLastViewedRecordList();
    } catch (const vb::VbError& e) {
        showError(e, "DeleteLastViewedRecord");
    }
}

void ShowLastViewedRecordList()
{
    try {
        frmCompanies& w = window();
        for (int i = 1; i <= Entries; ++i) {
            const bool isFilled = filled(entry(w, i));
            entry(w, i).setVisible(isFilled);
            if (i == 1)
                w.tool(SearchBand, QStringLiteral("miBBack")).setEnabled(isFilled);
        }
    } catch (const vb::VbError& e) {
        showError(e, "ShowLastViewedRecordList");
    }
}

void GoToLastViewedRecord(short intIndex)
{
    try {
        frmCompanies& w = frmCompanies::instance();
        const QString page = QString::number(w.tabPages->currentPage());
        w.NavigateToRecord(page, storedKey(entry(w, intIndex)));
    } catch (const vb::VbError& e) {
        showError(e, "GoToLastViewedRecord");
    }
}

} // namespace qv
