#include "regioninfo.h"

namespace qv {

long glngCountryCode = 44;
QString gstrDateFormat;
QString gstrTermTabContacts, gstrTermCalls, gstrTermMailShots, gstrTermRequests, gstrTermExtra,
    gstrTermSales, gstrTermDiary, gstrTermPlanner, gstrTermReference, gstrTermRecords,
    gstrTermRecord, gstrTermDepartment, gstrTermAddress, gstrTermTown, gstrTermCounty,
    gstrTermPostalCode, gstrTermCountry, gstrTermPhone, gstrTermFax, gstrTermWebsite,
    gstrTermStatus, gstrTermCategory, gstrTermEmployees, gstrTermReferredBy, gstrTermLastMailed,
    gstrTermFirstContacted, gstrTermNotes, gstrTermContacts, gstrTermContact, gstrTermMain,
    gstrTermName, gstrTermJobTitle, gstrTermBusinessPhone, gstrTermContactFax, gstrTermMobile,
    gstrTermHome, gstrTermCall, gstrTermMailShot, gstrTermRequest, gstrTermExtras, gstrTermSale,
    gstrTermSaleReference;

// Stand-ins until the loader lands.
QString GetLocaleInfoString(const QLocale&) { return QStringLiteral("44"); }
QString IndexedName(const QString& name, int index) { return name + '(' + QString::number(index) + ')'; }
void LoadRegionInfo(QWidget*, const QLocale&, const QString&) {}
QList<RegionLabel> RegionLabels() { return {}; }
void RelabelMainWindow(QWidget&) {}

} // namespace qv
