// The label dialogs, the label sheet and its record as a mailing.
#include "printenv.h"

#include "mainwindow/modmenusandtools.h"
#include "platform/clock.h"
#include "platform/gridlist.h"
#include "platform/modal.h"
#include "platform/vberror.h"
#include "printing/labels.h"
#include "dialogs/modmailing.h"
#include "records/contacts.h"
#include "testsupport/accessiblenames.h"
#include "testsupport/longsave.h"
#include "testsupport/modalscript.h"
#include "testsupport/msgboxscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>


using namespace qvtest;
using qv::frmLabelPosition;
using qv::frmLabelSettings;
using qv::frmLabelsA4Preview;

namespace {

// Prints address labels from companies and contacts in a test database and checks the sheet, the
// dialogs leading to it and the mailing recorded when it closes. A test adds records, takes a
// settings dialog with its choices made, and builds the preview from it; the preview loads and
// lays out its table while being constructed, so the filter globals and the country code must be
// set before that. The finished table is read back as a list of label texts, or printed to PDF
// where positions matter. A second fixture closes the sheet with scripted answers and looks at the
// rows written.
const QString CrLf = "\r\n";

// The sheet's table has two columns for each label column: a gutter at the odd number and the
// label at the even one. The helpers add a company, prepare the settings and read the labels back
// in that layout.
class Labels : public PrintEnv {
protected:
    void SetUp() override
    {
        PrintEnv::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qv::gstrTermMailShot = "Mail Shot";
        // 44 puts town, county and postcode on lines of their own. A test that wants them joined
        // on one line sets 1 before it builds the sheet.
        qv::glngCountryCode = 44;
        frmCompanies::instance();
    }
    void TearDown() override
    {
        // An invalid time releases the clock that the mailing tests fix, so it does not carry over
        // into the next test.
        vb::setFixedNow(QDateTime());
        PrintEnv::TearDown();
    }
    long company(const QString& name, const QVariantMap& extra = {}) const
    {
        // A mailable company with a short address. Fields in extra replace the defaults of the
        // same key, so {"NeverMail", true} alone turns it into one that gets no label.
        QVariantMap v{{"NeverMail", false}, {"Address1", "1 High Street"}, {"Town", "Leeds"}, {"PostalCode", "LS1 1AA"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v[it.key()] = it.value();
        return addCompany(name, v);
    }
    // The settings dialog of a label command: the mode word, then the choices.
    std::unique_ptr<frmLabelSettings> settings(bool mainContact = true, const QString& paper = "A4",
                                               const QString& cols = "2", const QString& rows = "7")
    {
        // This global has two uses in turn: the word the dialog reads while it is built, then, set
        // again below, the SQL condition for the sheet. Setting the condition before the dialog
        // exists would give the dialog the wrong text.
        qv::gstrMainContactFilter = "Address";
        auto s = std::make_unique<frmLabelSettings>();
        (mainContact ? s->optMain : s->optEvery)->setChecked(true);
        // Typed in as text, not picked from the list, so a test can pass values the list does not
        // offer, such as "two" or "-1".
        s->cboPaper->setEditText(paper);
        s->cboCols->setEditText(cols);
        s->cboRows->setEditText(rows);
        // Begins with " AND" because it continues a condition; left empty, it does not restrict
        // the contacts.
        qv::gstrMainContactFilter = mainContact ? " AND MainContact = " + qv::gstrSqlTrue : "";
        return s;
    }
    // The labels of a sheet, in reading order.
    static QStringList labels(const vb::PageDocument& doc)
    {
        // Goes along the even table columns, 2 and 4 on a sheet of two, and skips empty cells. The
        // number of texts is therefore the number of labels, also when the last row is not full.
        QStringList out;
        for (int r = 1; r <= doc.TableRowCount(); ++r)
            for (int c = 2; c <= doc.TableCols(); c += 2)
                if (!doc.TableCell(r, c).isEmpty())
                    out << doc.TableCell(r, c);
        return out;
    }
};

// The sizes share out one usable area by the grid and round it: on A4 11000 x 15175 twips, so 3
// columns give 11000 / 3 = 3667 and 7 rows 15175 / 7 = 2168. Letter has 11330 x 14356. The font
// sizes expected agree with one point for 240 twips of height: 1897 / 240 is 7.9 and gives 8.
TEST_P(Labels, SizesAndFontByPaperAndGrid)
{
    company("Acme Ltd");
    const struct {
        const char* paper;
        const char* cols;
        const char* rows;
        int width, height;
        double gutter;
        int points;
        QSizeF page;
    } rows[] = {
        {"A4", "2", "7", 5500, 2168, 150, 9, {11900, 16840}},
        {"Letter", "2", "7", 5665, 2051, 154.5, 9, {12240, 15840}},
        {"A4", "2", "8", 5500, 1897, 150, 8, {11900, 16840}},
        {"A4", "1", "1", 11000, 15175, 150, 63, {11900, 16840}},
        {"A4", "3", "8", 3667, 1897, 150, 8, {11900, 16840}},
        {"Letter", "3", "1", 3777, 14356, 154.5, 60, {12240, 15840}},
        {"Letter", "1", "3", 11330, 4785, 154.5, 20, {12240, 15840}},
    };
    for (const auto& r : rows) {
        auto s = settings(true, r.paper, r.cols, r.rows);
        frmLabelsA4Preview sheet(*s, nullptr);
        const vb::PageDocument& doc = sheet.VSPrinter1->document();
        const QString grid = QString("%1 %2x%3").arg(r.paper, r.cols, r.rows);
        EXPECT_EQ(sheet.labelWidth(), r.width) << grid.toStdString();
        EXPECT_EQ(sheet.labelHeight(), r.height) << grid.toStdString();
        // Twice the label columns, since a gutter goes before each label.
        EXPECT_EQ(doc.TableCols(), 2 * QString(r.cols).toInt());
        EXPECT_DOUBLE_EQ(doc.ColWidth(1), r.gutter);
        EXPECT_DOUBLE_EQ(doc.ColWidth(2), r.width);
        EXPECT_DOUBLE_EQ(doc.RowHeight(1), r.height);
        EXPECT_EQ(doc.FontSize, r.points) << grid.toStdString();
        EXPECT_FALSE(doc.FontBold);
        // The page is compared with whole points turned into twips, A4 being 595 x 842 points and
        // so 11900 x 16840; the 2 twips allow for rounding.
        EXPECT_NEAR(doc.pageSizeTwips().width(), r.page.width(), 2);
        EXPECT_NEAR(doc.pageSizeTwips().height(), r.page.height(), 2);
        EXPECT_EQ(sheet.windowTitle(), "Address Labels Print Preview");
    }
}

// Every label of a row stands one pitch (its gutter and its width) to the right of the one
// before, as printed, also where three columns reach into the right margin.
TEST_P(Labels, EveryColumnOfTheSheetAtOnePitch)
{
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        company(name);
    const struct {
        const char* paper;
        double pitch;   // twips
    } sheets[] = {{"A4", 150 + 3667}, {"Letter", 154.5 + 3777}};
    for (const auto& sheetCase : sheets) {
        SCOPED_TRACE(sheetCase.paper);
        auto s = settings(true, sheetCase.paper, "3", "7");
        frmLabelsA4Preview sheet(*s, nullptr);
        // Keeps the left edge of a word's first appearance on page 1. PDF positions are in points,
        // 20 twips each; on A4 neighbours should lie 150 + 3667 = 3817 twips apart, give or take
        // half a point.
        QMap<QString, double> left;
        for (const PdfWord& w : pdfWords(pdfOf(sheet)))
            if (w.page == 1 && !left.contains(w.text))
                left[w.text] = w.xMin * 20;
        // Needed before the lookups below: operator[] on a missing name would quietly add a 0 and
        // compare that.
        ASSERT_TRUE(left.contains("Alpha") && left.contains("Bravo") && left.contains("Charlie"));
        EXPECT_NEAR(left["Bravo"] - left["Alpha"], sheetCase.pitch, 10);
        EXPECT_NEAR(left["Charlie"] - left["Bravo"], sheetCase.pitch, 10);
    }
}

// The same five companies are printed twice, for main contacts in the British layout and for every
// contact in the American one. The names start with A to E to fix the order, and the nameless one
// sorts before them.
TEST_P(Labels, TheTextOfEachKindOfLabel)
{
    // Address2 is nothing but blanks and must leave no line; Address3 keeps its leading blanks.
    const QVariantMap address{{"Department", "Sales Dept"}, {"Address1", "1 High Street"}, {"Address2", "   "},
                              {"Address3", "  Old Mill"}, {"Town", "Leeds"}, {"County", "Yorks"},
                              {"PostalCode", "LS1 1AA"}, {"Country", "England"}};
    QVariantMap individual = address;
    // Marks the record as a person, not a firm: its labels leave out job title and department.
    individual["IndiNoComp"] = true;
    company("A Company Only", address);
    const long b = company("B Trading", address);
    addContact(b, {{"Title", "Mr"}, {"FirstName", "John"}, {"LastName", "Smith"}, {"JobTitle", "Buyer"}, {"MainContact", true}});
    addContact(b, {{"Title", "Dr"}, {"LastName", "Who"}, {"MainContact", false}});
    const long c = company("C Mailing Name", individual);
    addContact(c, {{"FirstName", "Cat"}, {"LastName", "Jones"}, {"JobTitle", "Owner"}, {"MainContact", true}});
    // A second main contact. In the main-contact run the two share one label under the mailing
    // name; in the other run each has a label.
    addContact(c, {{"FirstName", "Second"}, {"LastName", "Main"}, {"MainContact", true}});
    QVariantMap unnamed = individual;
    unnamed["Company"] = "";
    // Calls addCompany directly with an empty name. With no mailing name to show, the label falls
    // back to the contact, "Ms Dee Lane".
    const long d = addCompany("", unnamed);
    addContact(d, {{"Title", "Ms"}, {"FirstName", "Dee"}, {"LastName", "Lane"}, {"MainContact", true}});
    company("E Never", {{"NeverMail", true}});

    // The lines that end each label in the British layout; Address2 is missing from them because
    // it is blank.
    const QString tail = "1 High Street" + CrLf + "  Old Mill" + CrLf + "Leeds" + CrLf + "Yorks" + CrLf + "LS1 1AA" + CrLf + "England";
    {
        auto s = settings(true);
        frmLabelsA4Preview sheet(*s, nullptr);
        // The sheet's PDF is offered, and titled, as the labels it holds.
        EXPECT_EQ(sheet.VSPrinter1->suggestedFileName(), "Address Labels.pdf");
        EXPECT_EQ(pdfTitle(pdfOf(sheet)), "Address Labels");
        // Four labels: the contact "Dr Who" is not a main one, and "E Never" is excluded. A
        // company without contacts still gets its label.
        EXPECT_EQ(labels(sheet.VSPrinter1->document()),
                  (QStringList{"Ms Dee Lane" + CrLf + tail,   // an individual without a mailing name
                               "A Company Only" + CrLf + "Sales Dept" + CrLf + tail,
                               "Mr John Smith" + CrLf + "Buyer" + CrLf + "B Trading" + CrLf + "Sales Dept" + CrLf + tail,
                               "C Mailing Name" + CrLf + tail}));
    }
    {
        qv::glngCountryCode = 1;
        auto s = settings(false);
        frmLabelsA4Preview sheet(*s, nullptr);
        // Under country code 1 town, county and postcode share a line, separated by two blanks.
        const QString oneLine = "1 High Street" + CrLf + "  Old Mill" + CrLf + "Leeds  Yorks  LS1 1AA" + CrLf + "England";
        // "Dr  Who" has two blanks because the missing first name leaves its separator behind.
        EXPECT_EQ(labels(sheet.VSPrinter1->document()),
                  (QStringList{"Ms Dee Lane" + CrLf + oneLine,
                               "A Company Only" + CrLf + "Sales Dept" + CrLf + oneLine,
                               "Mr John Smith" + CrLf + "Buyer" + CrLf + "B Trading" + CrLf + "Sales Dept" + CrLf + oneLine,
                               "Dr  Who" + CrLf + "B Trading" + CrLf + "Sales Dept" + CrLf + oneLine,
                               "Cat Jones" + CrLf + oneLine, "Second Main" + CrLf + oneLine}));
    }
}

TEST_P(Labels, RowsOfTheSheetAndTheSingleLabel)
{
    for (int n = 1; n <= 4; ++n)
        company(QString("Company %1").arg(n));
    {
        auto s = settings();
        frmLabelsA4Preview sheet(*s, nullptr);
        // Four labels in two columns end exactly at the end of row 2, the case in which an extra
        // empty row could be left over.
        EXPECT_EQ(sheet.VSPrinter1->document().TableRowCount(), 2);   // the row added after the last is taken off
    }
    exec("UPDATE Company SET NeverMail = -1 WHERE Company = 'Company 4'");
    {
        auto s = settings();
        frmLabelsA4Preview sheet(*s, nullptr);
        const vb::PageDocument& doc = sheet.VSPrinter1->document();
        EXPECT_EQ(doc.TableRowCount(), 2);
        EXPECT_TRUE(doc.TableCell(2, 2).startsWith("Company 3"));
        // Three labels leave the second place of row 2 empty: table column 4 is label column 2.
        EXPECT_EQ(doc.TableCell(2, 4), "");
    }
    // A single label at row 3, column 2 of a 2 x 7 sheet.
    qv::gstrReportFilter = " WHERE Company = 'Company 2'";
    auto s = settings();
    // Marks the dialog as opened for the current record, the case in which a single label can be
    // placed.
    s->Tag = "Current";
    frmLabelPosition position(*s);
    position.cboRows->setCurrentText("3");
    position.cboCols->setCurrentText("2");
    frmLabelsA4Preview sheet(*s, &position);
    const vb::PageDocument& doc = sheet.VSPrinter1->document();
    ASSERT_EQ(doc.TableRowCount(), 3);
    // Label column 2 is table column 4, so of the 12 cells only (3, 4) may be filled. The table
    // stops at the label's row although the sheet has room for seven.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(doc.TableCell(r, c).isEmpty(), !(r == 3 && c == 4)) << r << "," << c;
    EXPECT_TRUE(doc.TableCell(3, 4).startsWith("Company 2"));
    EXPECT_EQ(doc.PageCount(), 1);
}

// Checks order, contact matching and page breaks over many records. Entering them backwards makes
// key order the reverse of name order, so a sheet sorted by key would fail at its first label.
TEST_P(Labels, AThousandLabelsFillSevenRowsAPage)
{
    adodb::Connection cn = connect();
    cn.beginTrans();
    // Entered in reverse name order; every third has a main contact and another one.
    for (int n = 999; n >= 0; --n) {
        // Padded to four digits, so that the order of the texts is also the order of the numbers.
        const QString name = QString("Co %1").arg(n, 4, 10, QChar('0'));
        cn.execute("INSERT INTO Company (Company, NeverMail, Town) VALUES (?, 0, 'Leeds')", {name});
        if (n % 3 == 0) {
            // The highest key is that of the company just inserted, the keys being handed out in
            // rising order.
            const qint64 id = cn.readWholeNumbers("SELECT MAX(CompanyId) FROM Company").front();
            cn.execute("INSERT INTO CompanyContacts (CompanyId, LastName, MainContact) VALUES (?, ?, " + qv::gstrSqlTrue + ")",
                       {id, "Main of " + name});
            // A contact that is not the main one; if it were printed, there would be more than
            // 1000 labels.
            cn.execute("INSERT INTO CompanyContacts (CompanyId, LastName, MainContact) VALUES (?, 'Other', 0)", {id});
        }
    }
    cn.commitTrans();
    auto s = settings();
    frmLabelsA4Preview sheet(*s, nullptr);
    const vb::PageDocument& doc = sheet.VSPrinter1->document();
    // Each company's label in name order, with its own main contact's name where it has one.
    const QStringList all = labels(doc);
    ASSERT_EQ(all.size(), 1000);
    for (int n = 0; n < 1000; ++n) {
        const QString name = QString("Co %1").arg(n, 4, 10, QChar('0'));
        // Multiples of three have a main contact, so the contact's name comes first and the
        // company's second; the others start with the company.
        const QString expected = n % 3 == 0 ? "Main of " + name + CrLf + name + CrLf : name + CrLf;
        ASSERT_TRUE(all[n].startsWith(expected)) << all[n].toStdString();
    }
    EXPECT_EQ(doc.TableRowCount(), 500);
    // 500 / 7 is 71.4, so the last page is partly filled and counts as the 72nd.
    EXPECT_EQ(doc.PageCount(), 72);   // 500 rows, 7 to a page
    const QString first = pdfText(pdfOf(sheet));
    EXPECT_TRUE(first.contains("Co 0999"));
}

// Two kinds of failure are told apart: with nothing to print the sheet unloads itself while it is
// built, and after an error in the grid's values it stays open.
TEST_P(Labels, NothingToPrintAndFailuresOfTheLoad)
{
    company("Never Ltd", {{"NeverMail", true}});
    {
        // Every company of the scope is never-mail: the message, and the close still offers
        // the mailing.
        auto s = settings();
        // Two answers: OK to the message, then No to the mailing question.
        MsgBoxScript boxes({vb::vbOK, vb::vbNo});
        frmLabelsA4Preview sheet(*s, nullptr);
        EXPECT_TRUE(vb::IsUnloaded(sheet));
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.shown()[0].title, "Labels");
        EXPECT_EQ(boxes.shown()[0].prompt, "There is nothing to print");
        EXPECT_EQ(boxes.shown()[1].title, "Create Mail Shot");
    }
    {
        // No company at all: no mailing question.
        qv::gstrReportFilter = " WHERE CompanyId = 0";
        auto s = settings();
        MsgBoxScript boxes;
        frmLabelsA4Preview sheet(*s, nullptr);
        EXPECT_TRUE(vb::IsUnloaded(sheet));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Labels");
    }
    {
        // The current company's scope without a key.
        qv::gstrReportFilter = " WHERE CompanyId = ";
        auto s = settings();
        // No answers are scripted, and the count below shows that the mailing question is not
        // asked here.
        MsgBoxScript boxes;
        frmLabelsA4Preview sheet(*s, nullptr);
        EXPECT_TRUE(vb::IsUnloaded(sheet));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, "Current Record Label");
        EXPECT_EQ(boxes.last().prompt, "There is nothing to print");
    }
    qv::gstrReportFilter.clear();
    // With the filter cleared and the company mailable again there is something to print, so the
    // messages below come from the grid's values alone.
    exec("UPDATE Company SET NeverMail = 0");
    const struct {
        const char* cols;
        const char* rows;
        const char* message;
    } counts[] = {
        {"2", "0", "11 Division by zero"},
        {"two", "7", "13 Type mismatch"},
        {"2", "100000000", "380 Invalid property value"},
        {"-1", "7", "380 Invalid property value"},
    };
    for (const auto& c : counts) {
        auto s = settings(true, "A4", c.cols, c.rows);
        MsgBoxScript boxes({vb::vbNo});
        {
            frmLabelsA4Preview sheet(*s, nullptr);
            ASSERT_GE(boxes.count(), 1);
            EXPECT_EQ(boxes.shown()[0].title, "Labels A4 Preview");
            EXPECT_EQ(boxes.shown()[0].prompt, c.message);
            EXPECT_EQ(boxes.shown()[0].buttons, vb::vbOKOnly);
            EXPECT_FALSE(vb::IsUnloaded(sheet));
        }
    }
}

// ---- The dialogs -------------------------------------------------------------------------------

TEST_P(Labels, TheSettingsDialogStartsFromItsDefaultsEveryTime)
{
    // The first round ends by changing the choices; the second finds the defaults again, which
    // shows that a new dialog does not take over the choices of the last.
    for (int round = 0; round < 2; ++round) {
        qv::gstrMainContactFilter = "Address";
        frmLabelSettings s;
        EXPECT_EQ(s.windowTitle(), "Address Labels for Records");
        EXPECT_EQ(s.cboPaper->currentText(), "A4");
        EXPECT_EQ(s.cboCols->currentText(), "2");
        EXPECT_EQ(s.cboRows->currentText(), "7");
        EXPECT_EQ(s.cboRows->count(), 8);
        EXPECT_TRUE(s.optMain->isChecked());
        EXPECT_EQ(s.optMain->text(), "Main Contacts only");
        EXPECT_EQ(s.optEvery->text(), "Every contact in each record");
        EXPECT_EQ(s.lblPrompt->text(), "Please indicate if you only want a label for the Main Contacts from each record "
                                        "or a label for every contact from each record to be provided");
        s.cboPaper->setCurrentText("Letter");
        s.cboCols->setCurrentText("3");
        s.optEvery->setChecked(true);
    }
    qv::gstrMainContactFilter = "Address";
    frmLabelSettings s;
    s.cboCols->setCurrentText("3");
    s.cboRows->setCurrentText("8");
    // The position dialog takes the size of its lists from the settings, 3 columns by 8 rows, and
    // starts at the first place.
    frmLabelPosition p(s);
    EXPECT_EQ(p.windowTitle(), "Printing Single Label");
    EXPECT_EQ(p.cboCols->count(), 3);
    EXPECT_EQ(p.cboRows->count(), 8);
    EXPECT_EQ(p.cboCols->currentText(), "1");
    EXPECT_EQ(p.cboRows->currentText(), "1");
    s.cboRows->setCurrentText("x");
    MsgBoxScript boxes;
    // Rows of "x" cannot be counted. The error is shown in a box and does not leave the
    // constructor, and the columns, filled before the rows, are still there.
    frmLabelPosition bad(s);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Label Position");
    EXPECT_EQ(boxes.last().prompt, "13 Type mismatch");
    EXPECT_EQ(bad.cboCols->count(), 3);   // filled as far as it got
}

// The settings' and the position's drop-downs are announced by the labels beside them, not
// by the paper or number they show.
TEST_P(Labels, AssistiveToolsNameTheDropDownsByTheirLabels)
{
    qv::gstrMainContactFilter = "Address";
    frmLabelSettings s;
    s.show();
    EXPECT_EQ(qvtest::misnamedControls(s), QStringList());
    QMap<QString, QString> names = qvtest::accessibleNames(s);
    EXPECT_EQ(names.value("cboPaper"), "Paper Size");
    EXPECT_EQ(names.value("cboCols"), "Number of columns");
    EXPECT_EQ(names.value("cboRows"), "Number of rows");
    frmLabelPosition p(s);
    p.show();
    EXPECT_EQ(qvtest::misnamedControls(p), QStringList());
    // Both dialogs have a cboCols and a cboRows, so the names are read afresh from the second one:
    // "Column position", not "Number of columns".
    names = qvtest::accessibleNames(p);
    EXPECT_EQ(names.value("cboCols"), "Column position");
    EXPECT_EQ(names.value("cboRows"), "Row position");
}

// The note's lines are broken where its text breaks them: each shows whole on one line, so no
// word is left alone on a line of its own, also with a larger desktop font or a longer term.
TEST_P(Labels, TheSettingsNoteKeepsItsLinesWhole)
{
    // Font and term belong to the whole application; both are kept here and put back after the
    // loop, or later tests would run with them.
    const QFont normal = QApplication::font();
    const QString records = qv::gstrTermRecords;
    struct Case {
        int grow;           // points added to the desktop font
        const char* term;   // the region's plural noun of a record
    };
    for (const Case c : {Case{0, "Records"}, Case{3, "Records"}, Case{0, "Organisations"}}) {
        SCOPED_TRACE(c.term + std::to_string(c.grow));
        QFont font = normal;
        // Grown from the saved size, not from the current one, so the cases do not add up.
        font.setPointSizeF(normal.pointSizeF() + c.grow);
        QApplication::setFont(font);
        qv::gstrTermRecords = c.term;
        qv::gstrMainContactFilter = "Address";
        frmLabelSettings s;
        s.show();
        // The text breaks its lines with a carriage return and a line feed; without the first
        // removed, it would count towards the widths measured below.
        const QStringList lines = s.lblIndi->text().remove('\r').split('\n');
        EXPECT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "Note: For " + QString(c.term).toLower() + " that are marked as Individual/Not a Company");
        const QFontMetrics fm(s.lblIndi->font());
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), s.lblIndi->contentsRect().width()) << line.toStdString();
        // Shown as three lines, all within the label.
        const QLabel& l = *s.lblIndi;
        // For a label that wraps, the height depends on its width; otherwise its size hint gives
        // it. A line that had to wrap would make a fourth, and the height would no longer be under
        // four line spacings.
        const int shown = l.wordWrap() ? l.heightForWidth(l.width()) : l.sizeHint().height();
        EXPECT_LT(shown, 4 * fm.lineSpacing());
        EXPECT_LE(shown, l.height() + 2);
        EXPECT_LE(s.lblIndi->geometry().right(), s.width());
    }
    QApplication::setFont(normal);
    qv::gstrTermRecords = records;
}

// The position dialog opens when three things hold: the Tag is "Current", main contacts are
// chosen, and the record is an individual or has one main contact ticked. The table breaks one of
// them at a time; in the second row two contacts are ticked, but the individual mark is enough.
TEST_P(Labels, ContinueTakesTheSingleLabelPathOnlyForOneContactOfTheCurrentCompany)
{
    const long id = company("Acme Ltd");
    addContact(id, {{"LastName", "Smith"}, {"MainContact", true}});
    addContact(id, {{"LastName", "Jones"}, {"MainContact", true}});
    frmCompanies::instance().mblnChangeFile = true;   // closes without the question
    // Unloading and asking for the instance again makes the window load the company just added;
    // the check of its key below confirms that it did.
    frmCompanies::unload();
    frmCompanies& w = frmCompanies::instance();
    ASSERT_EQ(w.txtCompanyId->text(), QString::number(id));
    qv::SelectContactsData();
    ASSERT_EQ(w.ctContacts->RowCount(), 2);
    const struct {
        const char* tag;
        bool mainContact;
        bool individual;
        int ticked;
        const char* opens;
    } rows[] = {
        {"Current", true, false, 1, "frmLabelPosition"},
        {"Current", true, true, 2, "frmLabelPosition"},
        {"Current", true, false, 2, "frmLabelsA4Preview"},
        {"Current", false, false, 1, "frmLabelsA4Preview"},
        {"", true, true, 1, "frmLabelsA4Preview"},
    };
    for (const auto& r : rows) {
        w.chkIndiComp->setChecked(r.individual);
        // Ticks the first r.ticked contacts and clears the rest, so no state is left from the row
        // before.
        for (int row = 0; row < w.ctContacts->RowCount(); ++row)
            w.ctContacts->setCheckState(row, 1, row < r.ticked ? 1 : 0);
        qv::gstrReportFilter = " WHERE CompanyId = " + QString::number(id);
        qv::gstrMainContactFilter = "Address";
        frmLabelSettings s;
        s.Tag = r.tag;
        (r.mainContact ? s.optMain : s.optEvery)->setChecked(true);
        // A value that neither path produces, so a handler that did not run is not mistaken for a
        // Tag that was cleared.
        QString tagAtLoad = "unset";
        ModalScript windows;
        // One handler serves both windows. The position dialog is cancelled; for the sheet, the
        // settings' Tag is read while the sheet is open, showing that it has been emptied by then.
        windows.expect(r.opens, [&](QDialog& d) {
            if (auto* p = qobject_cast<frmLabelPosition*>(&d)) {
                p->cmdCancel->click();
                return;
            }
            tagAtLoad = s.Tag;
            d.reject();
        });
        MsgBoxScript boxes({vb::vbNo});
        s.cmdContinue->click();
        EXPECT_EQ(windows.shown(), QStringList{r.opens}) << r.tag << r.mainContact << r.individual << r.ticked;
        if (QString(r.opens) == "frmLabelsA4Preview")
            EXPECT_EQ(tagAtLoad, "");
        EXPECT_TRUE(s.isHidden());   // the sheet closes it; Cancel in the position dialog too
    }
}

TEST_P(Labels, NothingToPrintOnEachPath)
{
    const long id = company("Never Ltd", {{"NeverMail", true}});
    qv::gstrReportFilter = " WHERE CompanyId = " + QString::number(id);
    // Marking the company as an individual opens the way to the position dialog. The first block
    // still goes to the sheet, because it chooses every contact.
    frmCompanies::instance().chkIndiComp->setChecked(true);
    {
        // The sheet path: the settings dialog closes and forgets its Tag.
        qv::gstrMainContactFilter = "Address";
        frmLabelSettings s;
        s.show();
        s.Tag = "Current";
        s.optEvery->setChecked(true);
        MsgBoxScript boxes({vb::vbOK, vb::vbNo});
        // No window is expected: the sheet has nothing to show and closes before it is opened as a
        // dialog.
        ModalScript windows;
        s.cmdContinue->click();
        EXPECT_EQ(boxes.shown()[0].prompt, "There is nothing to print");
        EXPECT_TRUE(s.isHidden());
        EXPECT_EQ(s.Tag, "");
    }
    {
        // The single-label path: the position dialog closes, the settings dialog stays with
        // its Tag.
        qv::gstrMainContactFilter = "Address";
        frmLabelSettings s;
        s.show();
        s.Tag = "Current";
        MsgBoxScript boxes({vb::vbOK, vb::vbNo});
        ModalScript windows;
        // Continue is clicked inside the handler, while the dialog is still open, so its closing
        // can be checked on the spot.
        windows.expect("frmLabelPosition", [](QDialog& d) {
            static_cast<frmLabelPosition&>(d).cmdContinue->click();
            EXPECT_TRUE(d.isHidden());
        });
        s.cmdContinue->click();
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.Tag, "Current");
    }
}

// ---- The mailing record ------------------------------------------------------------------------------

class LabelMailing : public Labels {
protected:
    // Three companies are added as Charlie, Alpha, Bravo, and one older mailing row with number
    // 41. The next free number is then 42, and the older row belongs to no company, which keeps it
    // out of the joins.
    void SetUp() override
    {
        Labels::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Keys in another order than the names.
        c = company("Charlie Ltd");
        a = company("Alpha Ltd");
        b = company("Bravo Ltd");
        exec("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (41, 0, 'Older')");
        // A fixed time lets the written dates be compared exactly; the base fixture's TearDown
        // releases it.
        vb::setFixedNow(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    }
    // Lays out the sheet of every company and closes it with the question answered.
    void closeSheet(int answer, bool save, const std::function<void()>& meanwhile = {}, QList<int> more = {},
                    std::function<void(const vb::MsgBoxCall&)> whileShown = {})
    {
        // The sheet loads its records first, then meanwhile() plays the other user, and after that
        // Close is clicked. A change made in between is one that the sheet has not seen.
        auto s = settings();
        frmLabelsA4Preview sheet(*s, nullptr);
        if (meanwhile)
            meanwhile();
        // The old script is destroyed before the new one is made. Assigning alone would build the
        // new one while the old one still stood.
        boxes.reset();
        boxes = std::make_unique<MsgBoxScript>(QList<int>{answer} + more);
        boxes->whileShown(std::move(whileShown));
        ModalScript windows;
        // The campaign dialog is expected after Yes alone; with No or OK its opening would be a
        // window the script did not foresee.
        if (answer == vb::vbYes)
            windows.expect("frmMailingCampaign", [save](QDialog& d) {
                d.findChild<QLineEdit*>("txtSubject")->setText("Spring");
                d.findChild<QPushButton*>(save ? "cmdSave" : "cmdCancel")->click();
            });
        sheet.cmdClose->click();
    }
    QStringList numbersInNameOrder() const
    {
        // Reads the numbers in the order of the company names. Numbering by key would give Charlie
        // 42 and produce 43, 44, 42 here.
        return column("SELECT MailingDetails.MailId FROM MailingDetails INNER JOIN Company ON "
                      "Company.CompanyId = MailingDetails.CompanyId WHERE CampaignId <> 'Older' ORDER BY Company.Company");
    }
    long a = 0, b = 0, c = 0;
    // Held by the fixture so that the boxes can still be examined after closeSheet() has returned;
    // it holds the boxes of the latest call.
    std::unique_ptr<MsgBoxScript> boxes;
};

TEST_P(LabelMailing, YesAndSaveNumbersTheCompaniesInNameOrderAndDatesThem)
{
    closeSheet(vb::vbYes, true);
    EXPECT_EQ(boxes->shown()[0].title, "Create Mail Shot");
    EXPECT_EQ(boxes->shown()[0].prompt, "Do you want these labels to be recorded as a mail shot campaign for these records?");
    EXPECT_EQ(numbersInNameOrder(), (QStringList{"42", "43", "44"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate = ?", {QDate(2026, 3, 9)}), 3);
    // Every row written carries the time of the recording.
    const QDateTime recorded(QDate(2026, 3, 9), QTime(10, 0));
    // Checked in both tables: the company rows and the mailing rows carry the one fixed time.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE DTG = ?", {recorded}), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE DTG = ?", {recorded}), 3);
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

TEST_P(LabelMailing, ACampaignKeyWithAnApostropheIsRecorded)
{
    // The campaign's key begins with the user's name.
    qv::gstrCurrentUser = "O'Neil";
    closeSheet(vb::vbYes, true);
    // One box, the question itself: the apostrophe raised no error message.
    EXPECT_EQ(boxes->count(), 1);
    EXPECT_EQ(numbersInNameOrder(), (QStringList{"42", "43", "44"}));
    // The doubled apostrophe is SQL's way of writing one inside a literal, so this matches keys
    // that begin with O'Neil.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails WHERE CampaignId LIKE 'O''Neil%'"), 3);
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

TEST_P(LabelMailing, NoCancelAndTheOfflineCopyRecordNothing)
{
    closeSheet(vb::vbNo, false);
    closeSheet(vb::vbYes, false);
    // Stands for the copy used away from the network. Closing then shows a notice with OK in place
    // of the question, and no campaign dialog follows.
    qv::gstrDataExt = ".ofl";
    closeSheet(vb::vbOK, false);
    EXPECT_EQ(boxes->last().title, "Working Disconnected");
    EXPECT_EQ(boxes->last().prompt,
              "As you are disconnected from the network data file, this export will not be recorded as a mail shot campaign");
    // The one row left is the older mailing from SetUp.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailingDetails"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MailCampaign"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Company WHERE LastMailedDate IS NOT NULL"), 0);
}

TEST_P(LabelMailing, ARowChangedByAnotherUserIsToldAndTheRestRecorded)
{
    // Bravo is changed after the sheet has read it and before the recording writes to it, so its
    // date no longer matches what was read.
    closeSheet(vb::vbYes, true, [&] {
        exec("UPDATE Company SET LastMailedDate = ? WHERE CompanyId = ?", {QDate(2025, 1, 1), qlonglong(b)});
    });
    ASSERT_EQ(boxes->count(), 2);
    EXPECT_EQ(boxes->shown()[1].title, "Record Changed By Another User");
    EXPECT_EQ(boxes->shown()[1].prompt, "An error occurred and the following Record\r\ndid not have the field details "
                                        "amended for Last Mailed\r\nReference:   Bravo Ltd");
    // Bravo keeps its mailing number 43 and the other user's date: the refused update stops
    // neither its mailing row nor Charlie's.
    EXPECT_EQ(numbersInNameOrder(), (QStringList{"42", "43", "44"}));
    EXPECT_EQ(column("SELECT LastMailedDate FROM Company ORDER BY Company"),
              (QStringList{"2026-03-09", "2025-01-01", "2026-03-09"}));
}

// The recording must not hold locks while a message waits for the user. If it did, the second
// connection's update of Alpha would be refused.
TEST_P(LabelMailing, AnotherDesktopSavesWhileABoxOfTheRecordingWaits)
{
    // Desktop A's recording tells of Bravo, changed by another user; while that box waits,
    // desktop B saves Alpha, which A has already recorded.
    QString refused;
    bool saved = false;
    closeSheet(
        vb::vbYes, true,
        [&] { exec("UPDATE Company SET LastMailedDate = ? WHERE CompanyId = ?", {QDate(2025, 1, 1), qlonglong(b)}); }, {},
        [&](const vb::MsgBoxCall& call) {
            // The handler also runs for the mail shot question, which comes before the recording;
            // the other desktop must write during the later box.
            if (call.title != "Record Changed By Another User")
                return;
            try {
                const adodb::WriteOffTheSaveRoad other("another desktop's write");
                adodb::Connection desktopB = connect();
                if (onServer())
                    desktopB.execute("SET SESSION innodb_lock_wait_timeout = 1");
                desktopB.execute("UPDATE Company SET Town = ? WHERE CompanyId = ?", {"Łódź", qlonglong(a)});
                saved = true;
            } catch (const vb::VbError& e) {
                // The error is kept and not let out through the box that is being shown; the check
                // after closeSheet() prints it.
                refused = e.description();
            }
        });
    // The town is written with letters outside ASCII, so the read below also shows that the text
    // survives the round trip.
    EXPECT_TRUE(saved) << refused.toStdString();
    EXPECT_EQ(column("SELECT Town FROM Company WHERE CompanyId = ?", {qlonglong(a)}), QStringList{"Łódź"});
    EXPECT_EQ(numbersInNameOrder(), (QStringList{"42", "43", "44"}));
    EXPECT_EQ(column("SELECT LastMailedDate FROM Company ORDER BY Company"),
              (QStringList{"2026-03-09", "2025-01-01", "2026-03-09"}));
    EXPECT_TRUE(frmCompanies::instance().Tag.isEmpty());
}

// The other connection takes five numbers from 42 on, 42 to 46, and commits after this desktop has
// begun to wait. The recording here must then go on at 47; a number read without waiting would be
// used twice.
TEST_P(LabelMailing, TwoRecordingsAtOnceShareNoNumber)
{
    // Another desktop records a mail shot, holding its numbers until this desktop has waited for it.
    qvtest::SaveElsewhereUntilWaitedFor other([] {
        const adodb::WriteOffTheSaveRoad elsewhere("another desktop's recording");
        auto cn = std::make_shared<adodb::Connection>();
        qv::OpenDataConnection(*cn);
        // The number is read and the rows are inserted inside one transaction, which stays open
        // until the returned function commits it.
        cn->beginTrans();
        const long next = qv::FindNextMailingNumber(*cn);
        for (long n = next; n < next + 5; ++n)
            cn->execute("INSERT INTO MailingDetails (MailId, CompanyId, CampaignId) VALUES (?, 0, 'Other')", {qlonglong(n)});
        // The function holds a share in the connection, so it is still alive and its transaction
        // still open after this lambda has returned.
        return std::function<void()>([cn] {
            cn->commitTrans();
            cn->close();
        });
    });
    closeSheet(vb::vbYes, true);
    // The other thread has to be finished before the rows are counted.
    other.join();
    // One older row, five from the other desktop and three from this one make nine different
    // numbers.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT MailId) FROM MailingDetails"), 9);
    EXPECT_EQ(numbersInNameOrder(), (QStringList{"47", "48", "49"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Labels, ::testing::Values(adodb::Backend::File), backendName);
// The mailing tests also run on MySQL, where locks between two connections are the server's; the
// layout and dialog tests above run on the file backend.
INSTANTIATE_TEST_SUITE_P(Backends, LabelMailing, ::testing::Values(adodb::Backend::File, adodb::Backend::MySql),
                         backendName);

} // namespace
