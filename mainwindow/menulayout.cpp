/*
 * Supplies the fixed tables from which the menu bar and the toolbars can be made: the bands, and
 * the tools that stand in each. Private tables describe the menu rows and the toolbar buttons
 * briefly, and MenuTools() expands both into one flat list of tool records, each carrying the name
 * of its band. Bands, menus and buttons are tied together only by these name strings, so a name
 * has to be spelt alike in every table that uses it. Each table is built at the first call of its
 * function, is not changed afterwards and is handed out by reference, so the functions may be
 * called in any order.
 */
#include "menulayout.h"

#include <QHash>

namespace qv {

namespace {

using vb::BandKind;
using vb::ToolSpec;

// One row of a menu: a tool, a tool opening a sub-band, or a separator.
struct Item {
    // The rows are written by position, so the order of these fields matters: {"miExit", "E&xit"}
    // opens nothing and is visible and enabled, while {"miPasteAppt", "Paste Appointment",
    // nullptr, true, false} is visible but disabled.
    const char* name;
    // Null makes the row a separator, whatever its name; MenuTools() tests nothing else for this.
    const char* caption;
    // The name of the band this row opens, or null for a row that opens none. It is usually the
    // row's own name, but miMakeApptContact opens the band miMakeAppointmentWithThisContact.
    const char* opens = nullptr;
    bool visible = true;
    bool enabled = true;
};
// Every use of this row yields a tool of the same name, even twice within one band, so a separator
// that must be found by name needs its own row, as miSep5 has in the Edit menu.
const Item Separator{"miSeparator", nullptr};

// One menu band with its rows. The band name must also have a row in MenuBands(), which gives the
// band its caption and kind.
struct Menu {
    const char* band;
    // MenuTools() keeps this order within the band.
    QList<Item> items;
};

// A tool name is not unique over the whole table: miNewSingleThis stands both in
// miWithselectedcontact and in miMakeAppointmentWithThisContact, with different captions. Only
// band and name together tell the two apart. Every band named in an `opens` has its own entry
// here, and a new submenu needs one too.
const QList<Menu>& menus()
{
    // The rows hold plain pointers to string literals, which live as long as the program; the
    // conversion to QString waits until MenuTools() copies them.
    static const QList<Menu> m = {
        {"Menu Bar",
         {{"miFile", "&File", "miFile"},
          {"miEdit", "&Edit", "miEdit"},
          {"miDiary", "&Diary", "miDiary"},
          {"miTools", "&Tools", "miTools"},
          {"miHelp", "&Help", "miHelp"},
          // Their bands are the context menus of the contacts list, day view and chart.
          {"miEMail", "EMail", "miEMail", false},
          {"miAppt", "Appt", "miAppt", false},
          {"miChart", "Chart", "miChart", false}}},
        {"miFile",
         {{"miBackupData", "&Backup Data"},
          {"miExportData", "&Export Data"},
          {"miImportData", "&Import Data"},
          {"miChangeDataFile", "&Connect to Data File"},
          Separator,
          {"miPrint", "&Print", "miPrint"},
          Separator,
          {"miExit", "E&xit"}}},
        {"miPrint",
         {{"miCompanyDetails", "Company &Details", "miCompanyDetails"},
          {"miContacts", "&Contacts", "miContacts"},
          {"miCalls", "&Calls", "miCalls"},
          {"miRequests", "&Requests", "miRequests"},
          {"miChartPrint", "C&harts", "miChartPrint"},
          {"miSalesPrint", "&Sales..."},
          Separator,
          {"miAddressLabels", "&Address Labels", "miAddressLabels"},
          {"miCallsDue", "&Calls Due..."},
          Separator,
          {"miAppointmentsPeriod", "Appointments for period"},
          {"miPlanner", "Planner", nullptr, false}}},
        {"miCompanyDetails",
         {{"miAllCompaniesCompany", "All Companies"}, {"miCurrentCompanyOnlyCompany", "Current Company Only"}}},
        {"miContacts",
         {{"miAllContacts", "All Contacts"},
          {"miCurrentCompanyContactsOnly", "&Current Company Contacts Only"},
          {"miCurrentCompanySelectedContactsOnly", "&Selected Contacts Only"}}},
        {"miCalls",
         {{"miAllCalls", "All Calls"},
          {"miAllCallsActioned", "All Calls Actioned"},
          {"miAllCallsNotActioned", "All Calls Not Actioned"},
          {"miAllInboundCalls", "All Inbound Calls"},
          {"miAllOutboundCalls", "All Outbound Calls"},
          {"miCurrentCompanyCallsonly", "Current Company Calls only"},
          {"miCurrentSelectedCompanyCallsonly", "Selected Calls only"}}},
        {"miRequests",
         {{"miAllRequests", "All Requests"},
          {"miAllRequestsActioned", "All Requests Actioned"},
          {"miAllRequestsNotActioned", "All Requests Not Actioned"},
          {"miCurrentCompanyRequestsonly", "Current Company Requests only"},
          {"miCurrentSelectedCompanyRequestsonly", "Selected Requests only"}}},
        {"miAddressLabels",
         {{"miAllCompaniesLabels", "All Companies"}, {"miCurrentCompanyOnlyLabels", "&Current Company Only"}}},
        {"miEdit",
         {{"miCut", "Cu&t"},
          {"miCopy", "&Copy"},
          {"miPaste", "&Paste"},
          Separator,
          {"miCutAppt", "Cut Appointment"},
          {"miCopyAppt", "Copy Appointment"},
          {"miPasteAppt", "Paste Appointment", nullptr, true, false},
          {"miSep5", nullptr},
          {"miCopyChart", "Copy Chart", nullptr, false},
          {"miCopyCompanyAddress", "Copy Company Address"}}},
        {"miDiary", {{"miAppointments", "&Appointments", "miAppointments"}, {"miTasks", "&Tasks", "miTasks"}}},
        {"miAppointments",
         {{"miWithselectedcontact", "With selected contact", "miWithselectedcontact"},
          {"miNewSingle", "New Single"},
          {"miNewAllDay", "New All Day"},
          {"miNewRepeating", "New Repeating"},
          {"miNewMeeting", "New Meeting"},
          {"miImportfromOutlook", "&Import from Outlook"},
          {"miDeleteAppt", "Delete"}}},
        {"miWithselectedcontact",
         {{"miNewSingleThis", "New Single"}, {"miNewAllDayThis", "New All Day"}, {"miNewRepeatingThis", "New Repeating"}}},
        {"miTasks", {{"miAddTask", "Add &Task"}, {"miDeleteTask", "&Delete"}}},
        {"miTools",
         {{"miSort", "&Sort", "miSort"},
          Separator,
          {"miFindDups", "&Find Duplicate Entries"},
          {"miClearAllMarkedforSelectionFields", "Clear All &Marked for Selection Fields"},
          {"miClearLastMailed", "Clear All &Last Mailed Fields"},
          {"miDeleteCurrentlyFilteredRecords", "&Delete Currently Filtered Records"},
          Separator,
          {"miPrepareEMailList", "Prepare &EMail List"},
          Separator,
          {"miOptions", "&Customize..."}}},
        {"miSort",
         {{"miOrderofEntry-Default", "Order of Entry - &Default"},
          {"miCompanyName-AtoZ", "Company Name - A to Z"},
          {"miCompanyName-ZtoA", "Company Name - Z to A"}}},
        {"miHelp", {{"miHelpTopics", "&Help Topics"}, {"miAboutQuorvia", "&About Quorvia"}}},
        {"miEMail",
         {{"miSendContactEMail", "Send email to this contact"},
          {"miMakeApptContact", "Make appointment with this contact", "miMakeAppointmentWithThisContact"},
          {"miEditcontactdetails", "Edit contact details"},
          {"miDeletecontact", "Delete contact"},
          {"miAddnewcontact", "Add new contact"},
          {"miMoveContactCompany", "&Move contact to another company"},
          {"miCancelContactMove", "Cancel Contact Move", nullptr, false}}},
        {"miMakeAppointmentWithThisContact",
         {{"miNewSingleThis", "New &Single"}, {"miNewRepeatingThis", "New &Repeating"}, {"miNewAllDayThis", "New &All Day"}}},
        {"miAppt", {{"miViewContact", "&View Contact"}}},
        {"miChart", {{"miCopychart", "Copy chart"}, {"miPrintchart", "Print chart"}, {"miShowAllChart", "Show All Chart"}}},
        {"miChartPrint", {{"miPrintChartAll", "All Company Sales"}, {"miPrintChartCurrent", "Current Company Sales"}}},
        {"miLastViewed",
         {{"miLast1", "Last 1", nullptr, false},
          {"miLast2", "Last 2", nullptr, false},
          {"miLast3", "Last 3", nullptr, false},
          {"miLast4", "Last 4", nullptr, false},
          {"miLast5", "Last 5", nullptr, false}}},
    };
    return m;
}

// The toolbar buttons: one tool per name, whichever toolbars show it.
const QHash<QString, ToolSpec>& buttons()
{
    // The function object is called on the spot, so the hash can be filled step by step and still
    // be const afterwards.
    static const QHash<QString, ToolSpec> b = [] {
        QHash<QString, ToolSpec> h;
        // The key is taken from the tool's own name, so the two cannot differ. Adding a second
        // tool of the same name would replace the first without a message.
        const auto add = [&h](ToolSpec t) { h.insert(t.name, t); };
        // The Back button runs its command; its arrow drops down the last-viewed list.
        add({.name = "miBBack", .caption = "Back", .opens = "miLastViewed",
             .tipText = "Go back to last viewed record", .enabled = false});
        // From here on only name and caption are given; what is left out, such as `opens` and
        // `enabled`, takes the defaults of ToolSpec. The band stays unset, because one button may
        // serve several toolbars.
        add({.name = "miBAddNew", .caption = "Add New"});
        add({.name = "miBUndo", .caption = "Undo"});
        add({.name = "miBDelete", .caption = "Delete"});
        add({.name = "miBSearch", .caption = "Search"});
        add({.name = "miBCopyAddress", .caption = "Copy Address"});
        add({.name = "miBCallsDue", .caption = "Calls Due"});
        add({.name = "miBRefresh", .caption = "Refresh"});
        add({.name = "miBHelp", .caption = "Help"});
        add({.name = "miBOpenFile", .caption = "Open File"});
        add({.name = "miBShowToday", .caption = "Show Today"});
        add({.name = "miB1Day", .caption = "1 Day"});
        add({.name = "miB5Day", .caption = "5 Day"});
        add({.name = "miB7Day", .caption = "7 Day"});
        return h;
    }();
    return b;
}

} // namespace

// Which buttons each toolbar has, by name and in order. Each name must be a key of buttons(). The
// two bands ending in "Off" hold the same buttons as AMailing and ASales but without miBAddNew and
// miBDelete, so a button added to one of a pair probably concerns the other.
const QList<ToolbarBand>& ToolbarBands()
{
    static const QList<ToolbarBand> t = {
        {"AStandard",
         {"miBBack", "miBAddNew", "miBUndo", "miBDelete", "miBSearch", "miBCopyAddress", "miBCallsDue", "miBRefresh",
          "miBHelp"}},
        {"AQuickFind", {"miBBack", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"AMailing", {"miBBack", "miBAddNew", "miBOpenFile", "miBDelete", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"ADiary",
         {"miBAddNew", "miBDelete", "miBSearch", "miBShowToday", "miB1Day", "miB5Day", "miB7Day", "miBCallsDue",
          "miBRefresh", "miBHelp"}},
        {"APlanner", {"miBAddNew", "miBSearch", "miBShowToday", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"AOthers", {"miBBack", "miBAddNew", "miBDelete", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"AMailingOff", {"miBBack", "miBOpenFile", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"ASales", {"miBBack", "miBAddNew", "miBDelete", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"ASalesOff", {"miBBack", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
        {"AExtra", {"miBBack", "miBAddNew", "miBUndo", "miBDelete", "miBSearch", "miBCallsDue", "miBRefresh", "miBHelp"}},
    };
    return t;
}

// Every band that menus() or ToolbarBands() names has one row here, and a new band must be added
// in both places. Captions may repeat, as "Sales" does for ASales and ASalesOff, so a band is
// known by its name. Rows with only two values take the default kind of BandSpec.
const QList<vb::BandSpec>& MenuBands()
{
    // The page-1 toolbar "AStandard" is the one shown when the window is made.
    static const QList<vb::BandSpec> b = {
        {"Menu Bar", "Menu Bar", BandKind::MenuBar},
        {"miFile", "&File"},
        {"miPrint", "&Print"},
        {"miCompanyDetails", "Company &Details"},
        {"miContacts", "&Contacts"},
        {"miCalls", "&Calls"},
        {"miRequests", "&Requests"},
        {"miAddressLabels", "&Address Labels"},
        {"miEdit", "&Edit"},
        {"miDiary", "&Diary"},
        {"miAppointments", "&Appointments"},
        {"miWithselectedcontact", "With selected contact"},
        {"miTasks", "&Tasks"},
        {"miTools", "&Tools"},
        {"miSort", "&Sort"},
        {"miHelp", "&Help"},
        {"miEMail", "EMail"},
        {"miMakeAppointmentWithThisContact", "Make appointment with this contact"},
        {"miAppt", "Appt"},
        {"miChart", "Chart"},
        {"miChartPrint", "Charts"},
        {"AStandard", "Standard", BandKind::Toolbar, true},
        {"AQuickFind", "QuickFind", BandKind::Toolbar, false},
        {"AMailing", "Mailing", BandKind::Toolbar, false},
        {"ADiary", "Diary", BandKind::Toolbar, false},
        {"APlanner", "Planner", BandKind::Toolbar, false},
        {"AOthers", "Calls Requests Sales", BandKind::Toolbar, false},
        {"AMailingOff", "Mailing", BandKind::Toolbar, false},
        {"ASales", "Sales", BandKind::Toolbar, false},
        {"ASalesOff", "Sales", BandKind::Toolbar, false},
        {"miLastViewed", "Back"},
        {"AExtra", "Extra", BandKind::Toolbar, false},
    };
    return b;
}

// Flattens the two tables into one list: first the rows of all menus, band by band, then the
// buttons of all toolbars. A button gives one tool for each toolbar that lists it, so miBHelp,
// which is in all ten, appears ten times, each time with another band. A change to such a button's
// state therefore has to reach each of these tools.
const QList<vb::ToolSpec>& MenuTools()
{
    static const QList<ToolSpec> tools = [] {
        QList<ToolSpec> t;
        for (const Menu& m : menus()) {
            for (const Item& i : m.items) {
                ToolSpec s;
                s.band = QString::fromLatin1(m.band);
                s.name = QString::fromLatin1(i.name);
                // Separator and miSep5 both come out true here, since each has a null caption.
                s.separator = !i.caption;
                if (i.caption)
                    s.caption = QString::fromLatin1(i.caption);
                // A row that opens no band leaves the field at its default.
                if (i.opens)
                    s.opens = QString::fromLatin1(i.opens);
                // Carries over the starting state: miPlanner begins hidden, for instance, and
                // miPasteAppt begins disabled.
                s.visible = i.visible;
                s.enabled = i.enabled;
                t.append(s);
            }
        }
        for (const ToolbarBand& bar : ToolbarBands()) {
            for (const QString& name : bar.tools) {
                // Takes a copy, so setting the band below does not touch the shared entry. For a
                // name that buttons() lacks, value() returns a default ToolSpec instead of
                // failing, and the toolbar would get a tool without a name.
                ToolSpec s = buttons().value(name);
                s.band = bar.band;
                t.append(s);
            }
        }
        return t;
    }();
    return tools;
}

} // namespace qv
