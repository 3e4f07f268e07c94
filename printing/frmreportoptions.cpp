/*
 * Asks for the order and detail of a company report and leaves the answers in globals. The caller
 * sets Tag between construction and showing, so the layout that depends on it waits for the first
 * show event. Continue completes the filter, appending the sort order to the company scope, and
 * sets the proceed flag before closing; Cancel and Esc meet in one handler that clears that flag.
 * The scope itself is cut out of the main window's record source by its SQL tokens.
 */
#include "frmreportoptions.h"

#include "customise/colourscheme.h"
#include "mainwindow/elastic.h"
#include "mainwindow/frmcompanies.h"
#include "platform/adodb/sqltext.h"
#include "platform/datacontrol.h"
#include "startup/modglobals.h"
#include "startup/mousepointer.h"
#include "startup/regioninfo.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace qv {

// Finds the first outer WHERE, cuts from there to the last outer ORDER BY after it or to the end,
// and puts one blank in front so the result can follow a table name. From SELECT * FROM Company
// WHERE Company.Town = 'Bath' ORDER BY Company.Town it returns WHERE Company.Town = 'Bath', or
// with withoutTable WHERE Town = 'Bath'.
QString FilteredList(bool withoutTable)
{
    const QString source = frmCompanies::instance().datPrimaryRS->RecordSource();
    const QVector<adodb::sqltext::Token> tokens = adodb::sqltext::tokenize(source);
    int where = -1, order = int(source.size());
    for (int i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        // Words at another depth belong to a nested select, whose own WHERE or ORDER BY must not
        // be cut at.
        if (t.depth != 0 || t.type != adodb::sqltext::Token::Word)
            continue;
        if (where < 0 && t.is("WHERE"))
            where = t.pos;
        // The sort order is the last ORDER BY of the record source.
        else if (where >= 0 && t.is("ORDER") && i + 1 < tokens.size() && tokens[i + 1].is("BY"))
            order = t.pos;
    }
    // No WHERE means no restriction, and an ORDER BY standing alone is dropped with the rest.
    if (where < 0)
        return QString();
    QString part = source.mid(where, order - where);
    while (part.endsWith(QLatin1Char(' ')))
        part.chop(1);
    if (withoutTable) {
        // "Company." goes wherever it stands outside a quoted value.
        QString out;
        int from = 0;
        // Tokenized again because positions must count from the start of part, not of source.
        // Quoted values are copied as they stand: Company.Company = 'Company.X' becomes Company =
        // 'Company.X'.
        for (const auto& t : adodb::sqltext::tokenize(part)) {
            if (t.type != adodb::sqltext::Token::String)
                continue;
            out += part.mid(from, t.pos - from).remove(QStringLiteral("Company."));
            out += t.text;
            from = t.pos + int(t.text.size());
        }
        out += part.mid(from).remove(QStringLiteral("Company."));
        part = out;
    }
    return QLatin1Char(' ') + part;
}

frmReportOptions::frmReportOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportOptions"));
    setWindowTitle(QStringLiteral("Print Output Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Pixels(3420), Pixels(3510));

    fraOrder = new QGroupBox(QStringLiteral("Printed Order of Companies"), this);
    fraOrder->setObjectName(QStringLiteral("fraOrder"));
    fraOrder->setGeometry(TwipsRect(90, 225, 3225, 1140));
    const char* orders[] = {"Alphabetical (A to Z)", "Reference Order"};
    const int orderTops[] = {315, 675};
    const int orderWidths[] = {2535, 1725};
    for (int i = 0; i < 2; ++i) {
        optAlphabetical[i] = new QRadioButton(QString::fromLatin1(orders[i]), fraOrder);
        optAlphabetical[i]->setObjectName(IndexedName(QStringLiteral("optAlphabetical"), i));
        optAlphabetical[i]->setGeometry(TwipsRect(225, orderTops[i], orderWidths[i], 240));
    }
    optAlphabetical[0]->setChecked(true);

    fraDetails = new QGroupBox(QStringLiteral("Company Details"), this);
    fraDetails->setObjectName(QStringLiteral("fraDetails"));
    fraDetails->setGeometry(TwipsRect(90, 1665, 3225, 1140));
    const char* details[] = {"Full Company Information", "Abbreviated Company Information"};
    const int detailTops[] = {360, 675};
    for (int i = 0; i < 2; ++i) {
        optDetails[i] = new QRadioButton(QString::fromLatin1(details[i]), fraDetails);
        optDetails[i]->setObjectName(IndexedName(QStringLiteral("optDetails"), i));
        optDetails[i]->setGeometry(TwipsRect(180, detailTops[i], 2955, 240));
    }
    optDetails[0]->setChecked(true);
    fraDetails->raise();   // above the order frame where the two overlap

    cmdContinue = new QPushButton(QStringLiteral("&Continue"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setGeometry(TwipsRect(450, 2925, 1140, 465));
    cmdContinue->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(1755, 2925, 1140, 465));
    cmdCancel->setAutoDefault(false);
    connect(cmdContinue, &QPushButton::clicked, this, [this] { cmdContinue_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // The desktop's font may be wider than the design's: the window, its frames and options
    // widen by what the longest caption needs.
    int extra = 0;
    // One widening serves all: with shortfalls of 0, 5, 12 and 20 pixels extra is 20, which keeps
    // the two frames equally wide.
    for (QRadioButton* o : {optAlphabetical[0], optAlphabetical[1], optDetails[0], optDetails[1]})
        extra = qMax(extra, o->sizeHint().width() - o->width());
    if (extra > 0) {
        for (QRadioButton* o : {optAlphabetical[0], optAlphabetical[1], optDetails[0], optDetails[1]})
            o->resize(o->width() + extra, o->height());
        for (QGroupBox* frame : {fraOrder, fraDetails})
            frame->resize(frame->width() + extra, frame->height());
        setFixedSize(width() + extra, height());
    }

    // Form_Load
    ApplySchemeToForm(*this);
}

void frmReportOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; the layout is adapted to Tag at the first showing.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmReportOptions::Form_Activate()
{
    if (Tag == QLatin1String("Current")) {
        // One company: only the details choice and the buttons. The order frame is hidden,
        // not only covered, so assistive tools and the keyboard pass it by as well.
        fraOrder->hide();
        // The details frame rises by 1440 twips, from 1665 to 225, and the window shrinks by as
        // much to 2070. The frame then ends at 1365, just above the buttons at 1440.
        fraDetails->move(fraDetails->x(), Pixels(225));
        cmdContinue->move(cmdContinue->x(), Pixels(1440));
        cmdCancel->move(cmdCancel->x(), Pixels(1440));
        setFixedSize(width(), Pixels(3510 - 1440));
    }
    fraOrder->setTitle(QStringLiteral("Printed Order of ") + gstrTermRecords);
    fraDetails->setTitle(gstrTermRecord + QStringLiteral(" Details"));
    optDetails[0]->setText(QStringLiteral("Full ") + gstrTermRecord + QStringLiteral(" Information"));
    optDetails[1]->setText(QStringLiteral("Abbreviated ") + gstrTermRecord + QStringLiteral(" Information"));
}

void frmReportOptions::cmdContinue_Click()
{
    if (Tag != QLatin1String("Current"))
        gstrReportFilter = FilteredList();
    if (optAlphabetical[0]->isChecked()) {
        // A semicolon would end the statement before the clause: WHERE CompanyId = 5; becomes
        // WHERE CompanyId = 5 ORDER BY Company. The alphabetical option is checked from the start,
        // so a one-company report, whose order frame is hidden, gets the clause too.
        if (gstrReportFilter.endsWith(QLatin1Char(';')))
            gstrReportFilter.chop(1);
        gstrReportFilter += QStringLiteral(" ORDER BY Company");
    }
    gblnFullDetails = optDetails[0]->isChecked();
    SetMousePointer(MousePointer::Hourglass);
    gblnReportProceed = true;
    accept();
}

void frmReportOptions::cmdCancel_Click()
{
    gblnReportProceed = false;
    // The base class is named because the override below calls this handler; an unqualified call
    // would recurse without end.
    QDialog::reject();
}

void frmReportOptions::reject()
{
    cmdCancel_Click();
}

} // namespace qv
