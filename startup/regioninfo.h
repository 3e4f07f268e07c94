#pragma once
// Regional terminology: the nouns the program shows for its records, contacts, calls,
// requests, mail shots and sales, and the labels of the company record's fields. They are
// read at start-up from "Region/RegionInfo.<us|ca|uk|au|nz>" beside the program, chosen by
// the country of the machine's locale, kept in the term globals below and written into the
// captions of the main window. Other windows and messages read the same globals.

#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

namespace qv {

// The country code of the machine's locale (the international dialling code, 44 when
// the region file cannot be read). Label printing tests it for 44.
extern long glngCountryCode;
// The long date format of displayed dates: "MMMM d, yyyy" (us, ca) or "d MMMM yyyy".
extern QString gstrDateFormat;

// The 42 term globals, in the order of the region file's lines.
extern QString gstrTermTabContacts;     // line 5, caption of the company record page
extern QString gstrTermCalls;           // line 6
extern QString gstrTermMailShots;       // line 7
extern QString gstrTermRequests;        // line 8
extern QString gstrTermExtra;           // line 9
extern QString gstrTermSales;           // line 10
extern QString gstrTermDiary;           // line 11
extern QString gstrTermPlanner;         // line 12
extern QString gstrTermReference;       // line 14
extern QString gstrTermRecords;         // line 15, plural noun of a company record
extern QString gstrTermRecord;          // line 16, singular noun of a company record
extern QString gstrTermDepartment;      // line 17
extern QString gstrTermAddress;         // line 18
extern QString gstrTermTown;            // line 19
extern QString gstrTermCounty;          // line 20
extern QString gstrTermPostalCode;      // line 21
extern QString gstrTermCountry;         // line 22
extern QString gstrTermPhone;           // line 23
extern QString gstrTermFax;             // line 24
extern QString gstrTermWebsite;         // line 25
extern QString gstrTermStatus;          // line 26
extern QString gstrTermCategory;        // line 27
extern QString gstrTermEmployees;       // line 28
extern QString gstrTermReferredBy;      // line 29
extern QString gstrTermLastMailed;      // line 30
extern QString gstrTermFirstContacted;  // line 31
extern QString gstrTermNotes;           // line 32
extern QString gstrTermContacts;        // line 34, plural contact noun
extern QString gstrTermContact;         // line 35
extern QString gstrTermMain;            // line 36
extern QString gstrTermName;            // line 37
extern QString gstrTermJobTitle;        // line 38
extern QString gstrTermBusinessPhone;   // line 39
extern QString gstrTermContactFax;      // line 40
extern QString gstrTermMobile;          // line 41
extern QString gstrTermHome;            // line 42
extern QString gstrTermCall;            // line 44
extern QString gstrTermMailShot;        // line 46, no default
extern QString gstrTermRequest;         // line 48
extern QString gstrTermExtras;          // line 50
extern QString gstrTermSale;            // line 52
extern QString gstrTermSaleReference;   // line 53, no default

// The country code of `locale` as decimal text (1 United States, 2 Canada, 44 United
// Kingdom, 61 Australia, 64 New Zealand, ... the dialling code); "44" for a locale
// that names no country.
QString GetLocaleInfoString(const QLocale& locale = QLocale());

// The object name of element `index` of a control array: "lblLabels(3)".
QString IndexedName(const QString& name, int index);

// Sets the country code, the date format and the term globals from the region file in
// "<programFolder>/Region" (the program folder, AppPath(), when empty) for the country of
// `locale`, then relabels `mainWindow` (when given). A missing file or folder gives the
// defaults silently; a short file says so ("File Error") and gives the defaults; in both
// cases the window keeps its design captions. Any other failure is reported and stops.
void LoadRegionInfo(QWidget* mainWindow = nullptr, const QLocale& locale = QLocale(),
                    const QString& programFolder = QString());

// One text the loader gives the main window.
struct RegionLabel {
    enum class Kind {
        TabCaption,     // `control` the page control (or a QTabWidget), `index` the tab
        Caption,        // a button's, label's or box's text
        ToolTip,
        DisplayFormat,  // the "displayFormat" property of a date box
        ListTitle,      // a grid list's title
        ListHeading,    // a grid list's heading of column `index` (from 1)
        Tool,           // the caption of tool `tool` of band `control` of the menu bar `barMenu`
    };
    Kind kind;
    QString control;
    int index = 0;
    QString tool;
    QString text;
};

// The texts the main window takes from the current term globals, in the order they are set.
QList<RegionLabel> RegionLabels();

// Gives the main window's controls (found by object name; missing ones are passed over)
// the texts of RegionLabels(), then calls the window's invokable RestoreMenus() when it
// has one.
void RelabelMainWindow(QWidget& mainWindow);

} // namespace qv
