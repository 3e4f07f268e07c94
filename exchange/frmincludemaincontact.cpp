/*
 * Builds the modal question whose answer ends up in two global strings rather than in a return
 * value. The constructor creates the widgets and Form_Load then rewords them with the configured
 * terms. On Continue, two free functions work out the strings: one cuts the condition out of the
 * main window's SQL, the other turns the caller's mode word into a condition. The mode word must
 * therefore be in gstrMainContactFilter before Continue is pressed.
 */
#include "frmincludemaincontact.h"

#include "mainlink.h"

#include "customise/colourscheme.h"
#include "mainwindow/elastic.h"
#include "startup/modglobals.h"
#include "startup/regioninfo.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

// Works on plain text and is case-sensitive. For example, "SELECT * FROM T WHERE A = 1 OR B = 2
// ORDER BY A" gives " WHERE( A = 1 OR B = 2)". The brackets keep an OR together when a further "
// AND ..." is appended.
QString ReportFilterOf(const QString& recordSource)
{
    if (!recordSource.contains(QLatin1String("WHERE")))
        return QString();
    // The keyword needs a space before it here, so a "WHERE" that follows a line break passes the
    // first test but still yields an empty filter.
    const qsizetype start = recordSource.indexOf(QLatin1String(" WHERE"));
    if (start < 0)
        return QString();
    const qsizetype end = recordSource.indexOf(QLatin1String(" ORDER"));
    // Without an " ORDER" after the condition, end is -1 or lies before start, and everything to
    // the end of the text is taken.
    QString part = end > start ? recordSource.mid(start, end - start) : recordSource.mid(start);
    part.insert(QLatin1String(" WHERE").size(), QLatin1Char('('));
    return part + QLatin1Char(')');
}

QString MainContactFilterOf(const QString& modeWord, bool mainOnly)
{
    if (!mainOnly)
        return QString();
    // Export names the table along with the column; the other modes use the bare column name. An
    // unknown mode word adds no condition.
    if (modeWord == QLatin1String("Export"))
        return QStringLiteral(" AND CompanyContacts.MainContact = ") + gstrSqlTrue;
    if (modeWord == QLatin1String("EMail") || modeWord == QLatin1String("Address"))
        return QStringLiteral(" AND MainContact = ") + gstrSqlTrue;
    return QString();
}

} // namespace qv

using namespace qv;

frmIncludeMainContact::frmIncludeMainContact(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIncludeMainContact"));
    setWindowTitle(QStringLiteral("Preparation of Data"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(Pixels(4740), Pixels(2445));

    lblPrompt = new QLabel(QStringLiteral("Please indicate if you only want the Main Contact's name and address from each "
                                          "company or every contact's name and address from each company to be included"),
                           this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setMinimumWidth(Pixels(4400));
    auto* fraMain = new QGroupBox(this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    optMain = new QRadioButton(QStringLiteral("Main Contact only"), fraMain);
    optMain->setObjectName(QStringLiteral("optMain"));
    optMain->setChecked(true);
    optEvery = new QRadioButton(QStringLiteral("Every contact in each company"), fraMain);
    optEvery->setObjectName(QStringLiteral("optEvery"));
    auto* options = new QVBoxLayout(fraMain);
    options->addWidget(optMain);
    options->addWidget(optEvery);
    cmdContinue = new QPushButton(QStringLiteral("&Continue"), this);
    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(fraMain);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    layout->addLayout(buttons);
    // Its design size, or what its texts need where the font is larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdContinue, &QPushButton::clicked, this, &frmIncludeMainContact::cmdContinue_Click);
    // Runs last because it sets texts on widgets that must already exist.
    Form_Load();
}

void frmIncludeMainContact::Form_Load()
{
    ApplySchemeToForm(*this);
    lblPrompt->setText(QStringLiteral("Please indicate if you only want the data for the ") + gstrTermMain + QLatin1Char(' ')
                       + gstrTermContacts + QStringLiteral(" from each ") + gstrTermRecord.toLower()
                       + QStringLiteral(" or the data for every ") + gstrTermContact.toLower() + QStringLiteral(" from each ")
                       + gstrTermRecord.toLower() + QStringLiteral(" to be provided"));
    optMain->setText(gstrTermMain + QLatin1Char(' ') + gstrTermContacts + QStringLiteral(" only"));
    optEvery->setText(QStringLiteral("Every ") + gstrTermContact.toLower() + QStringLiteral(" in each ")
                      + gstrTermRecord.toLower());
}

// Esc and close requests arrive here and are dropped; Continue calls done() directly, so it is
// unaffected.
void frmIncludeMainContact::reject() {}

void frmIncludeMainContact::cmdContinue_Click()
{
    gstrReportFilter = ReportFilterOf(exchangelink::CompanyRecordSource());
    // The same global is read as the mode word and then overwritten with the condition, so a
    // caller must set the word again before each use.
    gstrMainContactFilter = MainContactFilterOf(gstrMainContactFilter, optMain->isChecked());
    done(QDialog::Accepted);
}
