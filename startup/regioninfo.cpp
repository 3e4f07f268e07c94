/*
 * Turns the machine's locale into the wording and date format of the main window. LoadRegionInfo
 * takes the locale's territory to a country code, the code to a region, and reads that region's
 * text file line by line into the gstrTerm globals; a missing or short file gives English defaults
 * instead. RelabelMainWindow then has RegionLabels compose a list of captions, headings and tool
 * texts from those globals and applies them, passing over controls the window does not have. The
 * list uses whatever the globals hold at that moment, so the terms have to be loaded first.
 */
#include "regioninfo.h"

#include "startup/modglobals.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/msgbox.h"
#include "platform/pagecontrol.h"
#include "platform/vberror.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMetaObject>
#include <QTabWidget>
#include <QWidget>

#include <optional>

namespace qv {

// Can hold 2 for Canada, so it is not a code to dial as it stands. loadDefaultTerms puts it back
// to 44 whatever the locale gave.
long glngCountryCode = 44;
// Set before the region file is opened, so it follows the locale even when the terms fall back to
// their defaults. Empty until LoadRegionInfo has run.
QString gstrDateFormat;

// These start empty and are filled through the rows of termLines; a new term needs a row there.
QString gstrTermTabContacts, gstrTermCalls, gstrTermMailShots, gstrTermRequests, gstrTermExtra,
    gstrTermSales, gstrTermDiary, gstrTermPlanner, gstrTermReference, gstrTermRecords,
    gstrTermRecord, gstrTermDepartment, gstrTermAddress, gstrTermTown, gstrTermCounty,
    gstrTermPostalCode, gstrTermCountry, gstrTermPhone, gstrTermFax, gstrTermWebsite,
    gstrTermStatus, gstrTermCategory, gstrTermEmployees, gstrTermReferredBy, gstrTermLastMailed,
    gstrTermFirstContacted, gstrTermNotes, gstrTermContacts, gstrTermContact, gstrTermMain,
    gstrTermName, gstrTermJobTitle, gstrTermBusinessPhone, gstrTermContactFax, gstrTermMobile,
    gstrTermHome, gstrTermCall, gstrTermMailShot, gstrTermRequest, gstrTermExtras, gstrTermSale,
    gstrTermSaleReference;

namespace {

// A shorter file is refused with error 62, and lines past this one are not read. It equals the
// last line number in termLines; a row with a higher number would not be filled from the file.
constexpr int RegionFileLines = 53;

// One line of the region file: the global it fills (none for a line that is skipped)
// and the default the global takes when the file cannot be read (none for the two terms
// that have no default).
struct TermLine {
    // Counted from 1, like the loop in readRegionFile.
    int line;
    // Must point at a global: readRegionFile writes through it without a test. A line to be
    // skipped has no row at all.
    QString* term;
    const char* fallback;
};

const QList<TermLine>& termLines()
{
    static const QList<TermLine> lines = {
        {5, &gstrTermTabContacts, "Contacts"},
        {6, &gstrTermCalls, "Calls"},
        {7, &gstrTermMailShots, "Mail Shots"},
        {8, &gstrTermRequests, "Requests"},
        {9, &gstrTermExtra, "Extra"},
        {10, &gstrTermSales, "Sales"},
        {11, &gstrTermDiary, "Diary"},
        {12, &gstrTermPlanner, "Planner"},
        {14, &gstrTermReference, "Reference"},
        {15, &gstrTermRecords, "Records"},
        {16, &gstrTermRecord, "Record"},
        {17, &gstrTermDepartment, "Department"},
        {18, &gstrTermAddress, "Address"},
        {19, &gstrTermTown, "Town/City"},
        {20, &gstrTermCounty, "County"},
        {21, &gstrTermPostalCode, "Postal Code"},
        {22, &gstrTermCountry, "Country"},
        {23, &gstrTermPhone, "Phone"},
        {24, &gstrTermFax, "Fax"},
        {25, &gstrTermWebsite, "Website"},
        {26, &gstrTermStatus, "Status"},
        {27, &gstrTermCategory, "Category"},
        {28, &gstrTermEmployees, "Employees"},
        {29, &gstrTermReferredBy, "Referred By"},
        {30, &gstrTermLastMailed, "Last Mailed"},
        {31, &gstrTermFirstContacted, "First Contacted"},
        {32, &gstrTermNotes, "Notes"},
        {34, &gstrTermContacts, "Contacts"},
        {35, &gstrTermContact, "Contact"},
        {36, &gstrTermMain, "Main"},
        {37, &gstrTermName, "Name"},
        {38, &gstrTermJobTitle, "Job Title"},
        {39, &gstrTermBusinessPhone, "Business Phone"},
        {40, &gstrTermContactFax, "Fax"},
        {41, &gstrTermMobile, "Mobile"},
        {42, &gstrTermHome, "Home"},
        {44, &gstrTermCall, "Call"},
        {46, &gstrTermMailShot, nullptr},
        {48, &gstrTermRequest, "Request"},
        {50, &gstrTermExtras, "Extras"},
        {52, &gstrTermSale, "Sale"},
        {53, &gstrTermSaleReference, nullptr},
    };
    return lines;
}

void loadDefaultTerms()
{
    glngCountryCode = 44;
    for (const TermLine& t : termLines())
        if (t.fallback)
            *t.term = QString::fromLatin1(t.fallback);
}

// The international dialling code of each country, as the machine's regional settings
// give it; Canada keeps its own code 2 so that it can be told from the United States.
const QHash<QLocale::Territory, int>& diallingCodes()
{
    using L = QLocale;
    static const QHash<QLocale::Territory, int> codes = {
        {L::UnitedStates, 1}, {L::Canada, 2}, {L::PuertoRico, 1}, {L::Bahamas, 1},
        {L::Barbados, 1}, {L::Bermuda, 1}, {L::Jamaica, 1}, {L::TrinidadAndTobago, 1},
        {L::UnitedKingdom, 44}, {L::Guernsey, 44}, {L::Jersey, 44}, {L::IsleOfMan, 44},
        {L::Ireland, 353}, {L::Australia, 61}, {L::NewZealand, 64},
        {L::Russia, 7}, {L::Kazakhstan, 7}, {L::Egypt, 20}, {L::SouthAfrica, 27},
        {L::Greece, 30}, {L::Netherlands, 31}, {L::Belgium, 32}, {L::France, 33},
        {L::Spain, 34}, {L::Hungary, 36}, {L::Italy, 39}, {L::Romania, 40},
        {L::Switzerland, 41}, {L::Austria, 43}, {L::Denmark, 45}, {L::Sweden, 46},
        {L::Norway, 47}, {L::Poland, 48}, {L::Germany, 49}, {L::Peru, 51}, {L::Mexico, 52},
        {L::Cuba, 53}, {L::Argentina, 54}, {L::Brazil, 55}, {L::Chile, 56},
        {L::Colombia, 57}, {L::Venezuela, 58}, {L::Malaysia, 60}, {L::Indonesia, 62},
        {L::Philippines, 63}, {L::Singapore, 65}, {L::Thailand, 66}, {L::Japan, 81},
        {L::SouthKorea, 82}, {L::Vietnam, 84}, {L::China, 86}, {L::Turkey, 90},
        {L::India, 91}, {L::Pakistan, 92}, {L::SriLanka, 94}, {L::Iran, 98},
        {L::Morocco, 212}, {L::Algeria, 213}, {L::Tunisia, 216}, {L::Nigeria, 234},
        {L::Ghana, 233}, {L::Kenya, 254}, {L::Tanzania, 255}, {L::Uganda, 256},
        {L::Zimbabwe, 263}, {L::Portugal, 351}, {L::Luxembourg, 352}, {L::Iceland, 354},
        {L::Malta, 356}, {L::Cyprus, 357}, {L::Finland, 358}, {L::Bulgaria, 359},
        {L::Lithuania, 370}, {L::Latvia, 371}, {L::Estonia, 372}, {L::Ukraine, 380},
        {L::Serbia, 381}, {L::Croatia, 385}, {L::Slovenia, 386}, {L::CzechRepublic, 420},
        {L::Slovakia, 421}, {L::HongKong, 852}, {L::Taiwan, 886}, {L::Israel, 972},
        {L::UnitedArabEmirates, 971}, {L::SaudiArabia, 966}, {L::Qatar, 974},
        {L::Fiji, 679},
    };
    return codes;
}

struct RegionChoice {
    const char* extension;
    const char* dateFormat;
};

// Codes without a region of their own share the UK one: Germany's 49 and Ireland's 353 both end in
// "uk", while Jamaica's 1 gives "us".
RegionChoice regionFor(long countryCode)
{
    switch (countryCode) {
    case 1: return {"us", "MMMM d, yyyy"};
    case 2: return {"ca", "MMMM d, yyyy"};
    case 61: return {"au", "d MMMM yyyy"};
    case 64: return {"nz", "d MMMM yyyy"};
    default: return {"uk", "d MMMM yyyy"};
    }
}

// Spaces around the number are accepted. An empty text, or one that is not a whole number, raises
// 13 rather than counting as 0.
long toCountryCode(const QString& text)
{
    bool ok = false;
    const long code = text.trimmed().toLong(&ok);
    if (!ok)
        throw vb::VbError(13, QStringLiteral("Type mismatch"));
    return code;
}

// The errors that mean there is no region file to read: the defaults follow in silence.
bool isMissingFile(const vb::VbError& e)
{
    return e.number() == 53 || e.number() == 76;
}

// A line as the file holds it: its line break (LF or CR LF) removed, nothing trimmed.
QString lineText(QByteArray raw)
{
    // The LF goes first because it is the last byte: "Calls\r\n" becomes "Calls\r" and then
    // "Calls". Testing for the CR first would miss it and leave it in the caption.
    if (raw.endsWith('\n'))
        raw.chop(1);
    if (raw.endsWith('\r'))
        raw.chop(1);
    // The file is taken as UTF-8; accented letters saved in another encoding would come out wrong.
    return QString::fromUtf8(raw);
}

// Reads the 53 lines into the term globals, in order. Raises 53, 76, 75 or 62.
void readRegionFile(const QString& path)
{
    const QFileInfo info(path);
    // The checks run from the outside in, so a missing Region folder gives 76 and a missing file
    // inside it gives 53. Both lead to the defaults in silence, whereas 75 is shown to the user.
    if (!info.dir().exists())
        throw vb::VbError(76, QStringLiteral("Path not found"));
    if (!info.exists())
        throw vb::VbError(53, QStringLiteral("File not found"));
    QFile file(path);
    // A folder bearing the file's name passes the exists test above, so it is turned away here.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw vb::VbError(75, QStringLiteral("Path/File access error"));
    const auto& lines = termLines();
    auto next = lines.begin();
    for (int n = 1; n <= RegionFileLines; ++n) {
        if (file.atEnd())
            throw vb::VbError(62, QStringLiteral("Input past end of file"));
        const QString text = lineText(file.readLine());
        if (next != lines.end() && next->line == n) {
            *next->term = text;
            ++next;
        }
    }
}

QString lower(const QString& term)
{
    return term.toLower();
}

// The title of a list whose rows the user adds and edits by double-clicking.
QString editableListTitle(const QString& front, const QString& noun)
{
    // The noun is lowered here, so callers pass the term as it stands: "Contacts" and "Contact"
    // give "Contacts Details" followed by "add a new contact".
    const QString n = lower(noun);
    return front + QStringLiteral(" Details    (Double-click here to add a new ") + n
        + QStringLiteral(" - Double-click on ") + n + QStringLiteral(" in list to edit ") + n;
}

QObject* findControl(QWidget& window, const QString& name)
{
    // Searches the children at every depth for the exact object name, so an indexed control must
    // be named the way IndexedName spells it. Yields nullptr when there is none.
    return window.findChild<QObject*>(name);
}

// The types are tried in turn because Qt has no common setter: buttons, check boxes and labels
// have a text, a group box has a title. For other types the property "text" is set by name; a
// class that does not declare one merely gains a dynamic property and shows nothing new. The
// object must not be null, which apply makes sure of.
void setCaption(QObject* o, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else
        o->setProperty("text", text);
}

bool hasMethod(const QObject* o, const char* signature)
{
    // Only signals, slots and Q_INVOKABLE methods are found, and the signature must be in Qt's
    // normalised form, as in "RestoreMenus()".
    return o->metaObject()->indexOfMethod(signature) >= 0;
}

// Carries out one entry of the list. An entry whose control, tool, page or column is missing is
// dropped without an error, so the same list can serve a window that has only some of them.
void apply(QWidget& window, const RegionLabel& l)
{
    using K = RegionLabel::Kind;
    // Tools come first because they are reached through the menu bar: for them l.control holds the
    // name of a band, not the object name that findControl looks for.
    if (l.kind == K::Tool) {
        auto* bar = window.findChild<vb::MenuBar*>(QStringLiteral("barMenu"));
        if (bar && bar->hasTool(l.control, l.tool))
            bar->tool(l.control, l.tool).setCaption(l.text);
        return;
    }
    QObject* o = findControl(window, l.control);
    if (!o)
        return;
    switch (l.kind) {
    case K::TabCaption:
        // Pages count from 0, so an index equal to the count is already out of range.
        if (auto* p = qobject_cast<vb::PageControl*>(o); p && l.index < p->count())
            p->setCaption(l.index, l.text);
        else if (auto* t = qobject_cast<QTabWidget*>(o); t && l.index < t->count())
            t->setTabText(l.index, l.text);
        break;
    case K::Caption:
        setCaption(o, l.text);
        break;
    case K::ToolTip:
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(l.text);
        break;
    case K::DisplayFormat:
        // Set by name, so this code need not know the class of the date control.
        o->setProperty("displayFormat", l.text);
        break;
    case K::ListTitle:
        if (auto* g = qobject_cast<vb::GridList*>(o))
            g->setTitle(l.text);
        break;
    case K::ListHeading:
        // Columns count from 1, unlike pages: in a grid of 7 columns, 7 is still a valid index,
        // hence "<=".
        if (auto* g = qobject_cast<vb::GridList*>(o); g && l.index <= g->columnCount())
            g->setColumnHeading(l.index, l.text);
        break;
    // Already dealt with above, where the function returned.
    case K::Tool:
        break;
    }
}

} // namespace

// The result is decimal text, which toCountryCode reads back. A territory that is not in the table
// counts as the United Kingdom, 44.
QString GetLocaleInfoString(const QLocale& locale)
{
    const auto& codes = diallingCodes();
    const auto it = codes.find(locale.territory());
    return QString::number(it == codes.end() ? 44 : it.value());
}

// For example, "lblLabels" and 2 give "lblLabels(2)".
QString IndexedName(const QString& name, int index)
{
    return name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// For a Canadian locale the code is 2, the date format "MMMM d, yyyy" and the file
// Region/RegionInfo.ca under programFolder, or under AppPath() when that is empty. After a VbError
// it returns without relabelling, so the window keeps the texts it has. mainWindow may be null,
// which loads the terms only.
void LoadRegionInfo(QWidget* mainWindow, const QLocale& locale, const QString& programFolder)
{
    // Declared outside the try block so that the message for error 62 can name the file.
    QString path;
    try {
        glngCountryCode = toCountryCode(GetLocaleInfoString(locale));
        const RegionChoice region = regionFor(glngCountryCode);
        gstrDateFormat = QString::fromLatin1(region.dateFormat);
        const QString folder = programFolder.isEmpty() ? AppPath() : programFolder;
        path = QDir(folder).filePath(QStringLiteral("Region/RegionInfo.") + QLatin1String(region.extension));
        readRegionFile(path);
    } catch (const vb::VbError& e) {
        // The file is there but too short: the user is told, unlike with a missing file, because
        // some of its wording was expected to appear.
        if (e.number() == 62) {
            vb::MsgBox(QStringLiteral("There are missing entries in the file ") + QDir::toNativeSeparators(path)
                           + QStringLiteral(". Default entries loaded."),
                       vb::vbExclamation, QStringLiteral("File Error"));
            loadDefaultTerms();
        } else if (isMissingFile(e)) {
            loadDefaultTerms();
        } else {
            // Error 75 ends here. It is raised before the first line is read, so the terms still
            // hold what they held before the call.
            vb::MsgBox(QStringLiteral("Error %1 (%2) in procedure LoadRegionInfo of Module modRegion")
                           .arg(e.number())
                           .arg(e.description()),
                       vb::vbOKOnly);
        }
        return;
    }
    if (mainWindow)
        RelabelMainWindow(*mainWindow);
}

// Builds the whole list without touching a window. A term changed afterwards shows only once a new
// list has been built and applied.
QList<RegionLabel> RegionLabels()
{
    using K = RegionLabel::Kind;
    QList<RegionLabel> l;
    // These helpers fill the fields that a kind does not use with 0 or an empty name. For a tool,
    // the control field takes the band and the tool's name has a field of its own.
    const auto tab = [&](int i, const QString& t) { l.append({K::TabCaption, QStringLiteral("tabPages"), i, {}, t}); };
    const auto caption = [&](const QString& c, const QString& t) { l.append({K::Caption, c, 0, {}, t}); };
    const auto tip = [&](const QString& c, const QString& t) { l.append({K::ToolTip, c, 0, {}, t}); };
    const auto format = [&](const QString& c, const QString& t) { l.append({K::DisplayFormat, c, 0, {}, t}); };
    const auto title = [&](const QString& c, const QString& t) { l.append({K::ListTitle, c, 0, {}, t}); };
    const auto heading = [&](const QString& c, int col, const QString& t) { l.append({K::ListHeading, c, col, {}, t}); };
    const auto tool = [&](const QString& band, const QString& name, const QString& t) {
        l.append({K::Tool, band, 0, name, t});
    };
    const auto arr = IndexedName;

    // The page tabs.
    tab(1, gstrTermTabContacts);
    tab(2, gstrTermCalls);
    tab(3, gstrTermMailShots);
    tab(4, gstrTermRequests);
    tab(5, gstrTermExtra);
    tab(7, gstrTermDiary);
    tab(8, gstrTermPlanner);
    // The order of the tab entries does not matter, as each carries its page number. Page 0 has no
    // entry and keeps its caption.
    tab(6, gstrTermSales);

    // The quick-find page.
    caption(arr("optCompanies", 0), QStringLiteral("Find ") + gstrTermRecords);
    caption(arr("optCompanies", 1), QStringLiteral("Find ") + gstrTermContacts);
    heading(QStringLiteral("ctQuickList"), 1,
            gstrTermContact + ' ' + gstrTermName + QStringLiteral(" (Double-click to view record)"));
    heading(QStringLiteral("ctQuickList"), 2, gstrTermRecord + QStringLiteral(" Name (if any)"));

    // The company record's labels, boxes and date fields.
    caption(arr("lblLabels", 0), gstrTermReference);
    // Position decides the control: the texts go to lblLabels(2) onwards, so Department lands on
    // 2, Address on 3 and Notes on 17. A term put in or taken out in the middle shifts the caption
    // of every label after it.
    const QString fieldLabels[] = {gstrTermDepartment, gstrTermAddress, gstrTermTown, gstrTermCounty,
                                   gstrTermPostalCode, gstrTermCountry, gstrTermPhone, gstrTermFax,
                                   gstrTermWebsite, gstrTermStatus, gstrTermCategory, gstrTermEmployees,
                                   gstrTermReferredBy, gstrTermLastMailed, gstrTermFirstContacted, gstrTermNotes};
    int index = 2;
    for (const QString& text : fieldLabels)
        caption(arr("lblLabels", index++), text);
    caption(QStringLiteral("chkIndiComp"), QStringLiteral("Individual/Not a Company"));
    tip(arr("txtFields", 13), QStringLiteral("When the ") + lower(gstrTermRecord)
                                  + QStringLiteral(" became a customer, or when you became aware of them"));
    tip(arr("txtFields", 14), QStringLiteral("How did you first find out about this ") + lower(gstrTermRecord));
    // The pattern comes from regionFor, not from the region file: "d MMMM yyyy" for the UK, for
    // example.
    format(arr("txtFields", 10), gstrDateFormat);
    format(arr("txtFields", 13), gstrDateFormat);
    caption(QStringLiteral("chkNeverMail"), QStringLiteral("Never send ") + lower(gstrTermMailShot));

    // The contacts of the company.
    caption(QStringLiteral("chkShowContactExtras"), QStringLiteral("Show extra details of ") + gstrTermContacts);
    title(QStringLiteral("ctContacts"), editableListTitle(gstrTermContacts, gstrTermContact));
    // Position decides here too, but from column 1: Main heads column 1 and Home column 7.
    const QString contactHeadings[] = {gstrTermMain, gstrTermName, gstrTermJobTitle, gstrTermBusinessPhone,
                                       gstrTermContactFax, gstrTermMobile, gstrTermHome};
    index = 1;
    for (const QString& text : contactHeadings)
        heading(QStringLiteral("ctContacts"), index++, text);
    const QString contact = lower(gstrTermContact);
    const QString email = QStringLiteral("miEMail");
    tool(email, QStringLiteral("miMoveContactCompany"),
         QStringLiteral("&Move ") + contact + QStringLiteral(" to another ") + lower(gstrTermRecord));
    tool(email, QStringLiteral("miCancelContactMove"), QStringLiteral("C&ancel ") + contact + QStringLiteral(" move"));
    tool(email, QStringLiteral("miSendContactEMail"), QStringLiteral("Send email to this ") + contact);
    tool(email, QStringLiteral("miMakeApptContact"), QStringLiteral("Make appointment with this ") + contact);
    tool(email, QStringLiteral("miEditcontactdetails"), QStringLiteral("Edit ") + contact + QStringLiteral(" details"));
    tool(email, QStringLiteral("miDeletecontact"), QStringLiteral("Delete ") + contact);
    tool(email, QStringLiteral("miAddnewcontact"), QStringLiteral("Add new ") + contact);
    tool(QStringLiteral("miAppointments"), QStringLiteral("miWithselectedcontact"),
         QStringLiteral("With selected ") + contact);

    // The calls, mail-shot, requests and sales lists.
    title(QStringLiteral("ctCallDetails"), editableListTitle(gstrTermCall, gstrTermCall));
    heading(QStringLiteral("ctCallDetails"), 3, QStringLiteral("Who handled ") + lower(gstrTermCall));
    caption(QStringLiteral("chkShowCallDetailExtras"), QStringLiteral("Show ") + gstrTermCall + QStringLiteral(" Notes"));
    caption(QStringLiteral("cmdCallsDeleteActioned"), QStringLiteral("Delete Actioned ") + gstrTermCalls);
    title(QStringLiteral("ctMailShots"), gstrTermMailShot + QStringLiteral(" History  (Double-click on an entry to edit it)"));
    heading(QStringLiteral("ctMailShots"), 2, gstrTermMailShot + QStringLiteral(" Details"));
    title(QStringLiteral("ctRequestDetails"), editableListTitle(gstrTermRequest, gstrTermRequest));
    caption(QStringLiteral("chkShowRequestDetailExtras"),
            QStringLiteral("Show ") + gstrTermRequest + QStringLiteral(" Notes"));
    caption(QStringLiteral("cmdRQSDeleteActioned"), QStringLiteral("Delete Actioned ") + gstrTermRequests);
    const QString sale = lower(gstrTermSale);
    // The line breaks split the label into three lines; with the default term the first reads
    // "Sale Details".
    caption(QStringLiteral("lblSale"), gstrTermSale + QStringLiteral(" Details\n(Double-click here to add a new ") + sale
                                           + QStringLiteral("\nDouble-click on ") + sale
                                           + QStringLiteral(" in list to edit ") + sale + QLatin1Char(')'));
    caption(QStringLiteral("chkSale"), QStringLiteral("Show ") + gstrTermSale + QStringLiteral(" Comments"));
    heading(QStringLiteral("ctSales"), 3, QLatin1Char(' ') + gstrTermSaleReference);

    // The print, edit, sort and label tools.
    const QString print = QStringLiteral("miPrint");
    // The "&" marks the next character as the access key. Here that character comes from the term
    // itself, so the key changes with the region file: "Requests" gives R.
    tool(print, QStringLiteral("miContacts"), QLatin1Char('&') + gstrTermContacts);
    tool(print, QStringLiteral("miCalls"), QLatin1Char('&') + gstrTermCalls);
    tool(print, QStringLiteral("miRequests"), QLatin1Char('&') + gstrTermRequests);
    tool(print, QStringLiteral("miCompanyDetails"), gstrTermRecord + QStringLiteral(" &Details"));
    tool(print, QStringLiteral("miSalesPrint"), QLatin1Char('&') + gstrTermSales + QStringLiteral("..."));
    // miCompanyDetails is a band here and also a tool of the miPrint band; the same goes for
    // miContacts, miCalls, miRequests and miAddressLabels. The first argument is the band and the
    // second the tool, so swapping them would address something else.
    tool(QStringLiteral("miCompanyDetails"), QStringLiteral("miCurrentCompanyOnlyCompany"),
         QStringLiteral("Current ") + gstrTermRecord + QStringLiteral(" Only"));
    tool(QStringLiteral("miContacts"), QStringLiteral("miCurrentCompanyContactsOnly"),
         QStringLiteral("&Current ") + gstrTermRecord + ' ' + gstrTermContacts + QStringLiteral(" Only"));
    tool(QStringLiteral("miContacts"), QStringLiteral("miCurrentCompanySelectedContactsOnly"),
         QStringLiteral("&Selected ") + gstrTermContacts + QStringLiteral(" Only"));
    tool(QStringLiteral("miCalls"), QStringLiteral("miCurrentSelectedCompanyCallsonly"),
         QStringLiteral("&Selected ") + gstrTermCalls + QStringLiteral(" Only"));
    tool(QStringLiteral("miRequests"), QStringLiteral("miCurrentCompanyRequestsonly"),
         QStringLiteral("&Current ") + gstrTermRecord + ' ' + gstrTermRequests + QStringLiteral(" Only"));
    tool(QStringLiteral("miRequests"), QStringLiteral("miCurrentSelectedCompanyRequestsonly"),
         QStringLiteral("&Selected ") + gstrTermRequests + QStringLiteral(" Only"));
    tool(QStringLiteral("miEdit"), QStringLiteral("miCopyCompanyAddress"),
         QStringLiteral("Copy ") + gstrTermRecord + ' ' + gstrTermAddress);
    tool(QStringLiteral("miSort"), QStringLiteral("miCompanyName-AtoZ"), gstrTermRecord + QStringLiteral(" Name - A to Z"));
    tool(QStringLiteral("miSort"), QStringLiteral("miCompanyName-ZtoA"), gstrTermRecord + QStringLiteral(" Name - Z to A"));
    tool(QStringLiteral("miAddressLabels"), QStringLiteral("miCurrentCompanyOnlyLabels"),
         QStringLiteral("&Current ") + gstrTermRecord + QStringLiteral(" Only"));
    tool(print, QStringLiteral("miPlanner"), gstrTermPlanner);
    tool(print, QStringLiteral("miAddressLabels"), QLatin1Char('&') + gstrTermAddress + QStringLiteral(" Labels"));
    return l;
}

// Each text is set whole, so a second call after the terms have changed replaces the old wording
// rather than adding to it.
void RelabelMainWindow(QWidget& mainWindow)
{
    for (const RegionLabel& l : RegionLabels())
        apply(mainWindow, l);
    // The window is known here only as a QWidget, so its method is looked up and called by name,
    // once the new texts are in place. The test lets a window without the method pass quietly,
    // where invokeMethod alone would log a Qt warning.
    if (hasMethod(&mainWindow, "RestoreMenus()"))
        QMetaObject::invokeMethod(&mainWindow, "RestoreMenus");
}

} // namespace qv
