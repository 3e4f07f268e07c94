#include "startup/regioninfo.h"

#include "platform/gridlist.h"
#include "platform/menubar.h"
#include "platform/pagecontrol.h"
#include "testsupport/msgboxscript.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// A main window holding one control of each kind that the loader relabels.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow()
    {
        // The window and its controls carry the object names that the region labels refer to.
        setObjectName("frmCompanies");
        tabs = new vb::PageControl(this);
        tabs->setObjectName("tabPages");
        // Nine pages, numbered from 0 in their placeholder captions, so a page that the loader
        // leaves alone can be told by its number.
        for (int i = 0; i < 9; ++i)
            tabs->addPage(new QWidget, QString("Design %1").arg(i));
        findRecords = make<QRadioButton>(IndexedName("optCompanies", 0));
        town = make<QLabel>(IndexedName("lblLabels", 4));
        neverMail = make<QCheckBox>("chkNeverMail");
        firstContacted = make<QDateEdit>(IndexedName("txtFields", 13));
        referredBy = make<QLineEdit>(IndexedName("txtFields", 14));
        deleteCalls = make<QPushButton>("cmdCallsDeleteActioned");
        sale = make<QLabel>("lblSale");
        contacts = make<vb::GridList>("ctContacts");
        // The headings checked later go up to index 6, so the list needs seven columns.
        contacts->setColumnCount(7);
        bar = make<vb::MenuBar>("barMenu");
        bar->build({{"Menu Bar", "Menu Bar", vb::BandKind::MenuBar}, {"miEMail", "EMail"}},
                   {{.band = "Menu Bar", .name = "miEMail", .caption = "EMail", .opens = "miEMail"},
                    {.band = "miEMail", .name = "miMoveContactCompany", .caption = "Design move"},
                    {.band = "miEMail", .name = "miCancelContactMove", .caption = "Design cancel"}});
        // Has to stay last: the snapshot covers only the controls that exist by now. Tests in
        // which nothing may be relabelled compare it with a fresh one.
        designTexts = currentTexts();
    }

    // The new control is a child of this window, which deletes it. Only buttons and labels get a
    // placeholder text, because they are the kinds made here whose text the loader replaces.
    template <typename W>
    W* make(const QString& name)
    {
        auto* w = new W(this);
        w->setObjectName(name);
        if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>)
            w->setText("Design " + name);
        return w;
    }

    static QString textOf(QWidget* w)
    {
        // Radio buttons, check boxes and push buttons all come through this one cast. A control
        // that is neither a button nor a label is judged by its tool tip.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        return w->toolTip();
    }
    // Collects the texts in a fixed order, so two lists taken at different times can be compared
    // entry by entry. Tool captions, the date format and the list title are added by hand, since
    // textOf does not see them.
    QStringList currentTexts()
    {
        QStringList t;
        for (int i = 0; i < tabs->count(); ++i)
            t << tabs->caption(i);
        for (QWidget* w : findChildren<QWidget*>())
            t << textOf(w);
        t << bar->tool("miEMail", "miMoveContactCompany").caption() << bar->tool("miEMail", "miCancelContactMove").caption() << firstContacted->displayFormat() << contacts->title();
        return t;
    }

    // Q_INVOKABLE lets this be called by name through Qt's meta-object, without the caller knowing
    // this class. The counter tells one call from none or two.
    Q_INVOKABLE void RestoreMenus() { ++restoreMenusCalls; }

    // All of these are children of the window, so Qt deletes them and no destructor is needed.
    vb::PageControl* tabs;
    QRadioButton* findRecords;
    QLabel* town;
    QCheckBox* neverMail;
    QDateEdit* firstContacted;
    QLineEdit* referredBy;
    QPushButton* deleteCalls;
    QLabel* sale;
    vb::GridList* contacts;
    vb::MenuBar* bar;
    QStringList designTexts;
    int restoreMenusCalls = 0;
};

const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale UnitedKingdom(QLocale::English, QLocale::UnitedKingdom);

class Region : public ::testing::Test {
protected:
    // Also called directly by tests that go through several cases, to put the markers back between
    // them.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Every term starts from a marker, so a test sees what the loader set.
        gstrTermRecord = gstrTermContact = gstrTermMailShot = gstrTermSaleReference = "(before)";
        gstrTermPostalCode = gstrTermMobile = "(before)";
        glngCountryCode = -1;
        gstrDateFormat = "(before)";
    }

    // Writes `lines` as "<tmp>/Region/RegionInfo.<ext>"; returns its path.
    QString writeRegionFile(const QString& ext, const QStringList& lines, const QByteArray& eol = "\n")
    {
        QDir(tmp.path()).mkpath("Region");
        const QString path = tmp.filePath("Region/RegionInfo." + ext);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The line end follows the last line too, as in the shipped files.
        for (const QString& l : lines)
            f.write(l.toUtf8() + eol);
        return path;
    }

    // A file of `count` lines; line n reads "T<n>".
    static QStringList numberedLines(int count)
    {
        QStringList l;
        for (int n = 1; n <= count; ++n)
            l << QString("T%1").arg(n);
        return l;
    }

    // The code is 44 whatever the country, because loading the defaults replaces it. Record and
    // Postal Code differ from the Company and Postcode of the UK file, so defaults cannot be
    // mistaken for that file.
    void expectDefaults()
    {
        EXPECT_EQ(glngCountryCode, 44);
        EXPECT_EQ(gstrTermTabContacts, "Contacts");
        EXPECT_EQ(gstrTermRecord, "Record");
        EXPECT_EQ(gstrTermRecords, "Records");
        EXPECT_EQ(gstrTermTown, "Town/City");
        EXPECT_EQ(gstrTermPostalCode, "Postal Code");
        EXPECT_EQ(gstrTermContactFax, "Fax");
        EXPECT_EQ(gstrTermMobile, "Mobile");
        EXPECT_EQ(gstrTermCall, "Call");
        EXPECT_EQ(gstrTermSale, "Sale");
        EXPECT_EQ(gstrTermExtras, "Extras");
    }

    QTemporaryDir tmp;
};

TEST_F(Region, EachShippedFileIsChosenByCountryAndReadWhole)
{
    struct Case {
        QLocale locale;
        long code;
        QString format;
        QString postalCode, mobile, mailShot;
    };
    // Canada has the code 2 here, which keeps it apart from the 1 of the United States although
    // both share a date format.
    const Case cases[] = {
        {UnitedStates, 1, "MMMM d, yyyy", "Zip Code", "Cell", "Mailing"},
        {QLocale(QLocale::English, QLocale::Canada), 2, "MMMM d, yyyy", "Postal Code", "Cell", "Mailing"},
        {UnitedKingdom, 44, "d MMMM yyyy", "Postcode", "Mobile", "Mail Shot"},
        {QLocale(QLocale::English, QLocale::Australia), 61, "d MMMM yyyy", "Postcode", "Mobile", "Mail Out"},
        {QLocale(QLocale::English, QLocale::NewZealand), 64, "d MMMM yyyy", "Postcode", "Mobile", "Mail Out"},
        // Any other country reads the UK file but keeps its own code.
        {QLocale(QLocale::German, QLocale::Germany), 49, "d MMMM yyyy", "Postcode", "Mobile", "Mail Shot"},
    };
    for (const Case& c : cases) {
        // Without this a term left by the country before could pass for this one's: the rows for
        // Australia and New Zealand expect the same values.
        SetUp();
        LoadRegionInfo(nullptr, c.locale, QStringLiteral(QV_PROGRAM_DIR));
        const auto where = c.locale.name().toStdString();
        EXPECT_EQ(glngCountryCode, c.code) << where;
        EXPECT_EQ(gstrDateFormat, c.format) << where;
        EXPECT_EQ(gstrTermPostalCode, c.postalCode) << where;
        EXPECT_EQ(gstrTermMobile, c.mobile) << where;
        EXPECT_EQ(gstrTermMailShot, c.mailShot) << where;
        EXPECT_EQ(gstrTermSaleReference.isEmpty(), false) << where;
        EXPECT_EQ(gstrTermRecord, "Company") << where;
    }
}

TEST_F(Region, ShippedFilesHoldFiftyThreeNonBlankLines)
{
    for (const char* ext : {"us", "ca", "uk", "au", "nz"}) {
        QFile f(QStringLiteral(QV_PROGRAM_DIR "/Region/RegionInfo.") + ext);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ext;
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting at the line breaks gives one piece more than there are lines: the empty one
        // after the last break.
        ASSERT_EQ(lines.size(), 54) << ext;   // 53 lines, each ending in a line break
        for (int i = 0; i < 53; ++i) {
            EXPECT_FALSE(lines[i].trimmed().isEmpty()) << ext << " line " << i + 1;
            // Trimming also takes off a carriage return, so this fails on Windows line ends as
            // well as on stray blanks.
            EXPECT_EQ(lines[i], lines[i].trimmed()) << ext << " line " << i + 1;
        }
    }
}

TEST_F(Region, LongDateFormatsReadAsTheCountryWritesThem)
{
    // A day of one digit shows that no zero is put before it.
    const QDate d(2024, 3, 5);
    // The temporary folder holds no region file here, so the date format comes from the country
    // alone.
    LoadRegionInfo(nullptr, UnitedStates, tmp.path());
    EXPECT_EQ(UnitedStates.toString(d, gstrDateFormat), "March 5, 2024");
    LoadRegionInfo(nullptr, UnitedKingdom, tmp.path());
    EXPECT_EQ(UnitedKingdom.toString(d, gstrDateFormat), "5 March 2024");
}

TEST_F(Region, LinesGoToTheirTermsAsWrittenAndLinesAfterTheLastAreIgnored)
{
    // Seven lines more than the 53 that are used; the surplus must do no harm.
    QStringList lines = numberedLines(60);
    lines[15] = "Organisation  ";   // line 16, with trailing blanks
    // Written with Windows line ends: the exact comparisons below would fail if a carriage return
    // stayed on a term.
    writeRegionFile("us", lines, "\r\n");
    LoadRegionInfo(nullptr, UnitedStates, tmp.path());
    EXPECT_EQ(glngCountryCode, 1);
    EXPECT_EQ(gstrTermTabContacts, "T5");
    EXPECT_EQ(gstrTermPlanner, "T12");
    EXPECT_EQ(gstrTermReference, "T14");     // line 13 is skipped
    EXPECT_EQ(gstrTermRecord, "Organisation  ");
    EXPECT_EQ(gstrTermNotes, "T32");
    EXPECT_EQ(gstrTermContacts, "T34");      // line 33 is skipped
    EXPECT_EQ(gstrTermHome, "T42");
    EXPECT_EQ(gstrTermCall, "T44");
    EXPECT_EQ(gstrTermMailShot, "T46");
    EXPECT_EQ(gstrTermRequest, "T48");
    EXPECT_EQ(gstrTermExtras, "T50");
    EXPECT_EQ(gstrTermSale, "T52");
    EXPECT_EQ(gstrTermSaleReference, "T53");

    // The trailing blanks reach every caption built from the term.
    const auto labels = RegionLabels();
    const auto sort = std::find_if(labels.begin(), labels.end(),
                                   [](const RegionLabel& l) { return l.tool == "miCompanyName-AtoZ"; });
    ASSERT_NE(sort, labels.end());
    // Three blanks in a row: two from the end of the term and one that belongs to the caption's
    // own text.
    EXPECT_EQ(sort->text, "Organisation   Name - A to Z");
}

TEST_F(Region, TheMainWindowIsRelabelledAndRestoreMenusCalled)
{
    // The constructor has already noted the placeholder texts, so each value below must come from
    // the loader.
    MainWindow w;
    LoadRegionInfo(&w, UnitedStates, QStringLiteral(QV_PROGRAM_DIR));

    EXPECT_EQ(w.tabs->caption(0), "Design 0");   // the summary page keeps its caption
    EXPECT_EQ(w.tabs->caption(1), "Contacts");
    EXPECT_EQ(w.tabs->caption(3), "Mailings");
    EXPECT_EQ(w.tabs->caption(6), "Sales");
    EXPECT_EQ(w.tabs->caption(7), "Calendar");
    EXPECT_EQ(w.findRecords->text(), "Find Companies");
    EXPECT_EQ(w.town->text(), "City");
    EXPECT_EQ(w.neverMail->text(), "Never send mailing");
    EXPECT_EQ(w.firstContacted->displayFormat(), "MMMM d, yyyy");
    EXPECT_EQ(w.firstContacted->toolTip(), "When the company became a customer, or when you became aware of them");
    EXPECT_EQ(w.referredBy->toolTip(), "How did you first find out about this company");
    EXPECT_EQ(w.deleteCalls->text(), "Delete Actioned Calls");
    EXPECT_EQ(w.sale->text(), "Sale Details\n(Double-click here to add a new sale\n"
                              "Double-click on sale in list to edit sale)");
    EXPECT_EQ(w.contacts->title(), "Contacts Details    (Double-click here to add a new contact - "
                                 "Double-click on contact in list to edit contact");
    EXPECT_EQ(w.contacts->ColumnHeading(1), "Main");
    EXPECT_EQ(w.contacts->ColumnHeading(4), "Work Phone");
    EXPECT_EQ(w.contacts->ColumnHeading(6), "Cell");
    EXPECT_EQ(w.bar->tool("miEMail", "miMoveContactCompany").caption(), "&Move contact to another company");
    EXPECT_EQ(w.bar->tool("miEMail", "miCancelContactMove").caption(), "C&ancel contact move");
    // Exactly one call: the loader asks for the menus once for the whole relabelling, not once for
    // each label.
    EXPECT_EQ(w.restoreMenusCalls, 1);
}

TEST_F(Region, ListTitlesAndToolCaptionsFollowTheTerms)
{
    LoadRegionInfo(nullptr, UnitedKingdom, QStringLiteral(QV_PROGRAM_DIR));
    QMap<QString, QString> byTarget;
    // The key joins the control, the tool, the index and the kind, because one control can have
    // several labels. ctSales with index 3 and the kind ListHeading, for example, is a heading of
    // its own and not the list's title.
    for (const RegionLabel& l : RegionLabels())
        byTarget[l.control + '|' + l.tool + '|' + QString::number(l.index) + '|' + QString::number(int(l.kind))] = l.text;
    using K = RegionLabel::Kind;
    const auto text = [&](const QString& control, const QString& tool, int index, K kind) {
        // A label that does not exist gives an empty text, so a wrong key fails the comparison.
        return byTarget.value(control + '|' + tool + '|' + QString::number(index) + '|' + QString::number(int(kind)));
    };
    EXPECT_EQ(text("ctCallDetails", "", 0, K::ListTitle),
              "Call Details    (Double-click here to add a new call - Double-click on call in list to edit call");
    EXPECT_EQ(text("ctMailShots", "", 0, K::ListTitle), "Mail Shot History  (Double-click on an entry to edit it)");
    EXPECT_EQ(text("ctQuickList", "", 1, K::ListHeading), "Contact Name (Double-click to view record)");
    // The blank at the front is part of the heading.
    EXPECT_EQ(text("ctSales", "", 3, K::ListHeading), " Invoice No.");
    EXPECT_EQ(text("miContacts", "miCurrentCompanyContactsOnly", 0, K::Tool), "&Current Company Contacts Only");
    EXPECT_EQ(text("miPrint", "miSalesPrint", 0, K::Tool), "&Sales...");
    EXPECT_EQ(text("miPrint", "miAddressLabels", 0, K::Tool), "&Address Labels");
    EXPECT_EQ(text("miEMail", "miCancelContactMove", 0, K::Tool), "C&ancel contact move");
    EXPECT_EQ(text("chkIndiComp", "", 0, K::Caption), "Individual/Not a Company");
}

TEST_F(Region, AShortFileSaysSoAndLoadsTheDefaults)
{
    // Forty lines stop 13 short of the 53 needed, so the end is met only after many terms have
    // been read. Those must not stay mixed with defaults.
    const QString path = writeRegionFile("uk", numberedLines(40));
    gstrTermMailShot = "Earlier";
    MainWindow w;
    qvtest::MsgBoxScript boxes;
    LoadRegionInfo(&w, UnitedKingdom, tmp.path());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "File Error");
    EXPECT_EQ(boxes.last().buttons, vb::vbExclamation);
    EXPECT_EQ(boxes.last().prompt, "There are missing entries in the file " + path + ". Default entries loaded.");
    expectDefaults();   // the 34 terms read before the end too
    EXPECT_EQ(gstrTermMailShot, "Earlier");   // no default: keeps what it held
    // The defaults reach the terms but not the window: its texts are still those noted by the
    // constructor.
    EXPECT_EQ(w.currentTexts(), w.designTexts);
    EXPECT_EQ(w.restoreMenusCalls, 0);
}

TEST_F(Region, NoFileOrNoFolderGivesTheDefaultsSilently)
{
    // The first round has no Region folder at all, the second an empty one. SetUp puts the markers
    // back, so the second round cannot pass on the defaults of the first.
    for (bool withFolder : {false, true}) {
        SetUp();
        if (withFolder)
            QDir(tmp.path()).mkpath("Region");
        MainWindow w;
        // Loaded for the United States, yet the defaults bring the code 44. Only the date format
        // still follows the country.
        LoadRegionInfo(&w, UnitedStates, tmp.path());
        expectDefaults();
        EXPECT_EQ(gstrDateFormat, "MMMM d, yyyy");   // still the real country's
        EXPECT_EQ(w.currentTexts(), w.designTexts);
        EXPECT_EQ(w.restoreMenusCalls, 0);
    }
}

TEST_F(Region, AFileThatCannotBeReadIsReportedAndNothingIsRelabelled)
{
    // The path exists but cannot be opened as a file. That counts as an error, unlike a missing
    // file, which gives the defaults without a word.
    QDir(tmp.path()).mkpath("Region/RegionInfo.uk");   // a folder where the file should be
    MainWindow w;
    qvtest::MsgBoxScript boxes;
    LoadRegionInfo(&w, UnitedKingdom, tmp.path());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().prompt, "Error 75 (Path/File access error) in procedure LoadRegionInfo of Module modRegion");
    // The marker is still there: after this error not even the defaults are loaded.
    EXPECT_EQ(gstrTermRecord, "(before)");
    EXPECT_EQ(w.currentTexts(), w.designTexts);
    EXPECT_EQ(w.restoreMenusCalls, 0);
}

TEST_F(Region, CountryCodes)
{
    // The code comes back as text, so the comparison is with a string and not a number.
    EXPECT_EQ(GetLocaleInfoString(QLocale(QLocale::French, QLocale::France)), "33");
    EXPECT_EQ(GetLocaleInfoString(QLocale(QLocale::English, QLocale::Ireland)), "353");
    EXPECT_EQ(GetLocaleInfoString(QLocale::c()), "44");   // no country: the program's own default
}

} // namespace

#include "region_test.moc"
