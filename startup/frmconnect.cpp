/*
 * Lets the user point the program at another data file, or make a new one from the blank, and then
 * ends the program so that the next start uses it. Continue runs the file dialog, which leads to
 * an existing file, a new folder or a new file, and each of these finishes by recording the data
 * folder and reading it back. Only a recorded folder allows the disconnected files of the old
 * records to be deleted. A blank is checked in memory before a data file is made of it. Cancel
 * connects again and returns to the main window.
 */
#include "frmconnect.h"

#include "backend.h"
#include "customise/colourscheme.h"
#include "dataconnection.h"
#include "diary/isformloaded.h"
#include "driveandfile.h"
#include "inifiles.h"
#include "mainwindow/frmcompanies.h"
#include "modglobals.h"
#include "platform/adodb/connection.h"
#include "platform/filereplace.h"
#include "platform/msgbox.h"
#include "platform/ownfiles.h"
#include "platform/vberror.h"
#include "registerdatabase.h"
#include "datamodel/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// The search for a free folder number stops on reaching this value, so 32765 is the highest number
// tried.
constexpr int AltDataLimit = 32766;

// An option button whose long caption wraps onto as many lines as the window's width needs.
class WrappingOption : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

    // Makes the layout ask heightForWidth for the height, so a narrower window gives the caption
    // more lines instead of cutting it off.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measures the caption in the width left beside the indicator: with an offset of 22, a
        // width of 360 leaves 338. The minimum of 1 keeps the rectangle valid when the button is
        // narrower than the offset, and 10000 is simply more height than a caption needs.
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, qMax(1, width - textOffset()), 10000),
                                                   Qt::TextWordWrap | Qt::TextShowMnemonic, text());
        // The 4 extra pixels cover the 2 that paintEvent leaves above the caption and 2 below it.
        return qMax(r.height(), indicatorSize().height()) + 4;
    }
    QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
    QSize minimumSizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // With its text cleared, the style draws only the round indicator; the caption is drawn
        // below with word wrap. The offsets here must agree with those in heightForWidth, or the
        // last line may be cut.
        opt.text.clear();
        opt.rect = QRect(QPoint(0, 2), indicatorSize());
        p.drawControl(QStyle::CE_RadioButton, opt);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect().adjusted(textOffset(), 2, 0, 0), Qt::TextWordWrap | Qt::TextShowMnemonic, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect().adjusted(textOffset() - 2, 0, 0, 0);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
    // A click anywhere on the button counts, including the lower lines of a wrapped caption.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QSize indicatorSize() const
    {
        return {style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this),
                style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this)};
    }
    int textOffset() const
    {
        // Where the caption starts, shared by measuring, painting and the focus frame so that the
        // three agree.
        return indicatorSize().width() + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, this);
    }
};

// The largest blank data file taken: the installer's is a few hundred kilobytes.
constexpr qint64 BlankLimit = qint64(64) << 20;

// The blank data file's contents, read once, when they are a sound Quorvia data file: an
// SQLite database whose pages pass the quick check and that holds every table of the
// program with its columns. What is checked is what the new data file is made of; the blank
// itself is only read.
std::optional<QByteArray> soundBlank(const QString& path)
{
    QFile file(path);
    // The limit is 64 shifted left by 20 bits, or 67,108,864 bytes, and is tested before the file
    // is read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > BlankLimit)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // An SQLite file begins with these 16 bytes, the closing NUL included, so a file of another
    // type is turned away before SQLite sees it.
    if (file.error() != QFileDevice::NoError || !bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it must be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    // Declared after the bytes, so it runs before they are destroyed: SQLite reads straight from
    // that buffer until the connection closes.
    const auto close = qScopeGuard([db] { sqlite3_close(db); });
    // The array is used in place, not copied, and read-only. Without the free-on-close flag SQLite
    // leaves the memory to the QByteArray, so the bytes must not be changed or resized while the
    // connection is open.
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), bytes.size(),
                            SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return std::nullopt;
    // The rows of a statement's first column; nothing when it fails.
    const auto column = [db](const QByteArray& sql) -> std::optional<QStringList> {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return std::nullopt;
        }
        QStringList rows;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
        sqlite3_finalize(st);
        // A statement that stops with an error part-way gives nothing, so a partial list is not
        // mistaken for a full one.
        return rc == SQLITE_DONE ? std::optional<QStringList>(rows) : std::nullopt;
    };
    // A sound database answers with the single row "ok". A statement that failed gives an empty
    // optional, which also differs from that list and is refused.
    if (column("PRAGMA quick_check(1)") != QStringList{QStringLiteral("ok")})
        return std::nullopt;
    for (const qvdm::Table& t : qvdm::tables()) {
        // For a table that does not exist this returns no rows and no error, so the blank fails at
        // the first expected column. Names are compared in lower case, and additional columns are
        // accepted.
        const auto names = column("SELECT name FROM pragma_table_info(" + QByteArray("'") + t.name.toUtf8() + "')");
        if (!names)
            return std::nullopt;
        for (const qvdm::Column& c : t.columns)
            if (!names->contains(c.name.toLower()))
                return std::nullopt;
    }
    return bytes;
}

void cancelled()
{
    vb::MsgBox(QStringLiteral("Change to alternate file cancelled"), vb::vbOKOnly | vb::vbInformation,
               qv::gstrAppTitle);
}

// Stores the data folder of a chosen file; true when "Folder" holds it afterwards.
bool recordFolderOf(const QString& file)
{
    // The folder is stored and then read back, because the result depends on what the setting now
    // holds and not on the attempt to write it. A failure to read counts as not recorded; an error
    // raised while storing is outside the try and goes to the caller.
    const QString folder = qv::LocatedDataFolder(file);
    qv::RecordLocation(folder);
    try {
        return qv::StripNulls(qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey,
                                                  QStringLiteral("Folder")))
            == folder;
    } catch (const vb::VbError&) {
        return false;
    }
}

} // namespace

frmConnect::frmConnect(QWidget* parent) : QDialog(parent), dlgFolder(this)
{
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connect to Back-End Data File"));
    // No close button is shown, and reject does nothing, so the user leaves through Continue or
    // Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    optChange0 = new WrappingOption(
        QStringLiteral("Choose this option if you want to connect to a completely different back-end data "
                       "file, so  you can work with another set of records. All disconnected data will be lost."),
        this);
    optChange0->setObjectName(QStringLiteral("optChange(0)"));
    // Checked before any signal is connected, so building the window does not bring up the warning
    // of the second option.
    optChange0->setChecked(true);
    optChange1 = new WrappingOption(this);
    optChange1->setObjectName(QStringLiteral("optChange(1)"));
    cmdConnect = new QPushButton(QStringLiteral("Continue"), this);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setDefault(true);
    cmdCancel0 = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel0->setObjectName(QStringLiteral("cmdCancel(0)"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdConnect);
    buttons->addWidget(cmdCancel0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optChange0);
    layout->addWidget(optChange1);
    layout->addLayout(buttons);
    setMinimumWidth(440);
    setTabOrder(optChange0, optChange1);
    setTabOrder(optChange1, cmdConnect);
    setTabOrder(cmdConnect, cmdCancel0);

    dlgFolder.DefaultExt = QStringLiteral("dat");
    dlgFolder.DialogTitle = QStringLiteral("Choose alternate data file");
    dlgFolder.FileName = QStringLiteral("QVData.dat");
    dlgFolder.Filter = QStringLiteral("Back-End Data Files (*.dat)|*.dat");

    // The signal comes both when the option is switched on and when it is switched off; only
    // switching on asks the question.
    connect(optChange1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optChange_Click(1);
    });
    connect(cmdConnect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(cmdCancel0, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);

    // Comes last because it sets the caption of optChange1, which must exist by then.
    Form_Load();
}

void frmConnect::Form_Load()
{
    qv::ApplySchemeToForm(*this);
    optChange1->setText(QStringLiteral("Choose this option if ") + qv::gstrAppTitle + QStringLiteral(" has been working")
                        + CrLf + QStringLiteral("disconnected when it should have been connecting to your") + CrLf
                        + QStringLiteral("back-end data file. (This could arise because of file system or") + CrLf
                        + QStringLiteral("network errors.) All disconnected data will be synchronised."));
}

// Deliberately empty: QDialog sends the Escape key here, and the window must not vanish without a
// new file chosen or the old connection restored.
void frmConnect::reject()
{
}

void frmConnect::optChange_Click(int index)
{
    if (index != 1)
        return;
    const int answer = vb::MsgBox(
        QStringLiteral("Do not choose this if the back-end file is not the last one you worked on when the ")
            + qv::gstrAppTitle + QStringLiteral(" was working correctly. Do you wish to proceed?"),
        vb::vbYesNo | vb::vbExclamation, vb::defaultMsgBoxTitle());
    // The two options exclude each other, so checking the first clears the second. That signal
    // arrives with false and does not ask again.
    if (answer == vb::vbNo)
        optChange0->setChecked(true);
}

// Abandoned keeps the window open. Recorded and NotRecorded both go on to the message and the end
// of the program, but only Recorded together with the first option removes the disconnected files.
void frmConnect::cmdConnect_Click()
{
    try {
        const Choice choice = chooseDataFile();
        if (choice == Choice::Abandoned)
            return;   // the window stays open
        const bool recorded = choice == Choice::Recorded;
        // Another set of records: the disconnected files belong to the old one. They go
        // only once the new data folder has really been recorded.
        if (optChange0->isChecked() && recorded) {
            const QString common = qv::GetCommonDataFolder();
            // Idle connections are released first, since on Windows a file that is still open may
            // refuse to be deleted.
            adodb::releaseIdleConnections();
            for (const char* name : {"QVData.ofl", "Comparison.ofl"}) {
                const QString path = common + QLatin1Char('/') + QString::fromLatin1(name);
                if (QFileInfo::exists(path) && !QFile::remove(path))
                    throw vb::VbError(75, QStringLiteral("Path/File access error"));
            }
            // Reached only when both files are gone or were not there; a failed removal throws
            // before this setting is touched.
            qv::StoreSetting(qv::HKEY_LOCAL_MACHINE, QStringLiteral("LW"), qv::Base64Enc(QStringLiteral("Online")));
        }
        hide();
        vb::MsgBox(QStringLiteral("You now need to start up ") + qv::gstrAppTitle + QStringLiteral(" again"),
                   vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Data File Changed"));
        vb::EndProgram();
    } catch (const vb::VbError& e) {
        // The error may come after hide(), so the window is brought back for another try; showing
        // a visible window changes nothing.
        show();
        vb::MsgBox(QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(" (") + e.description()
                       + QStringLiteral(") in procedure cmdConnect_Click of Form frmConnect"),
                   vb::vbOKOnly);
    }
}

// Errors raised here are left to cmdConnect_Click, which shows them and keeps the window open.
frmConnect::Choice frmConnect::chooseDataFile()
{
    qv::gstrDataExt = QStringLiteral(".dat");
    try {
        dlgFolder.InitDir =
            qv::StripNulls(qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("Folder")));
    } catch (const vb::VbError& e) {
        // A "Folder" that has not been set yet is no error: the dialog then starts without a
        // folder. Any other failure is passed on.
        if (e.number() != vb::err::SettingMissing)
            throw;
        dlgFolder.InitDir.clear();
    }
    // Set again before each showing, because the test after the dialog takes this bare name, still
    // unchanged, as a cancelled dialog. A file really chosen comes back with its path.
    dlgFolder.FileName = QStringLiteral("QVData.dat");
    dlgFolder.ShowOpen();
    const QString path = dlgFolder.FileName;

    if (path.isEmpty() || path == QLatin1String("QVData.dat")) {
        cancelled();
        return Choice::NotRecorded;
    }
    // Choosing the blank itself means wanting a new set of records: the blank stays as it is and a
    // copy goes into a new folder.
    if (path.endsWith(QLatin1String("NewDataFile.dat"))) {
        const int answer = vb::MsgBox(QStringLiteral("Do you want to create a new folder here with a blank database in it?"),
                                      vb::vbYesNo | vb::vbQuestion, qv::gstrAppTitle);
        if (answer == vb::vbNo) {
            cancelled();
            return Choice::NotRecorded;
        }
        return createAltDataFolder(path);
    }
    QFile file(path);
    // Opening the file proves that it can be read, and it is closed again at once. What gets
    // recorded is its folder, not the file name.
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        return recordFolderOf(path) ? Choice::Recorded : Choice::NotRecorded;
    }
    // A file that exists but cannot be opened, because it is locked or forbidden, must stop here.
    // Otherwise the question below would offer to put a blank file in its place.
    if (QFileInfo::exists(path))
        throw vb::VbError(75, QStringLiteral("Path/File access error"));
    // A new data file is never made where one of the program's own files (a journal, the
    // comparison file) belongs; the window stays for another choice.
    if (qv::RefuseOwnFile(path, dlgFolder.DialogTitle))
        return Choice::Abandoned;
    const int answer = vb::MsgBox(QStringLiteral("No back-end data file was found. Do you want to  create a new blank file?"),
                                  vb::vbYesNo | vb::vbQuestion, QStringLiteral("Confirm New Data File"));
    // The file is made only after a Yes. Both a No and a failed creation continue to the cancelled
    // message.
    if (answer == vb::vbYes && CreateNewBlankFile(path))
        return Choice::Recorded;
    cancelled();
    return Choice::NotRecorded;
}

// A new folder "AltData<n>" beside the chosen "NewDataFile.dat", holding a blank data file.
frmConnect::Choice frmConnect::createAltDataFolder(const QString& chosenFile)
{
    // For "D:/Data/NewDataFile.dat" the base is "D:/Data/AltData". If AltData1 and AltData2 exist,
    // the loop stops at 3 and the new folder is AltData3.
    const QString base = QFileInfo(chosenFile).absolutePath() + QStringLiteral("/AltData");
    int number = 1;
    while (QFileInfo::exists(base + QString::number(number))) {
        if (++number >= AltDataLimit) {
            vb::MsgBox(QStringLiteral("No more folders can be created"), vb::vbOKOnly | vb::vbCritical,
                       QStringLiteral("Error"));
            return Choice::Abandoned;
        }
    }
    const QString folder = base + QString::number(number);
    if (!QDir().mkdir(folder))
        throw vb::VbError(75, QStringLiteral("Path/File access error"));
    if (CreateNewBlankFile(folder + QStringLiteral("/QVData.dat"))) {
        vb::MsgBox(QStringLiteral("A new folder called AltData ") + QString::number(number)
                       + QStringLiteral(" has been created and will now be selected for your data file"),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("New Data File"));
        return Choice::Recorded;
    }
    // No data file was made in it: the new folder goes too (only while it is empty).
    QDir().rmdir(folder);
    cancelled();
    return Choice::NotRecorded;
}

// True means that the file was written and its folder recorded. Each VbError is reported here and
// turned into false, so callers need only add their own cancelled message and clean-up.
bool frmConnect::CreateNewBlankFile(const QString& strFile)
{
    try {
        const QString blank = qv::GetCommonDataFolder() + QStringLiteral("/NewDataFile.dat");
        if (!QFileInfo::exists(blank))
            throw vb::VbError(53, QStringLiteral("File not found"));
        // A blank that is no sound Quorvia data file (damaged, or another file written over
        // it) makes nothing: a data file made of it would be refused at the next start.
        const std::optional<QByteArray> contents = soundBlank(blank);
        // The checked bytes are the ones written below, so a change to the blank on disk after
        // this point cannot reach the new data file.
        if (!contents) {
            vb::MsgBox(QStringLiteral("The blank data file ") + QDir::toNativeSeparators(blank)
                           + QStringLiteral(", which every new data file is made from, is not a sound ") + qv::gstrAppTitle
                           + QStringLiteral(" data file: it is damaged, or another file has been put in its place. No "
                                            "new data file has been made, and nothing has been written.")
                           + CrLf + CrLf + QStringLiteral("Please re-install ") + qv::gstrAppTitle
                           + QStringLiteral(" so that the blank data file is put back, and try this operation again."),
                       vb::vbOKOnly | vb::vbCritical, QStringLiteral("Blank Data File Damaged"));
            return false;
        }
        // Done before the replacement, since on Windows an idle connection that still holds the
        // target open can block it.
        adodb::releaseIdleConnections();
        // A file already there stays until the blank one is whole beside it (a full disk
        // leaves it as it was).
        if (const int error = qv::replaceFileWhole(strFile, *contents))
            throw qv::isDiskFull(error) ? vb::VbError(61, QStringLiteral("Disk full"))
                                        : vb::VbError(75, QStringLiteral("Path/File access error"));
        // Adds write permission for the owner and keeps the permissions already there; without it
        // the program could not save to its own data file.
        QFile::setPermissions(strFile, QFile::permissions(strFile) | QFileDevice::WriteOwner);
        return recordFolderOf(strFile);
    } catch (const vb::VbError& e) {
        // Error 53 is what a missing blank raises above, so it gets advice to re-install; other
        // errors are shown with their number.
        if (e.number() == 53)
            vb::MsgBox(QStringLiteral("This operation cannot continue due to missing installation files. Please re-install ")
                           + qv::gstrAppTitle + QStringLiteral(" and try this operation again."),
                       vb::vbOKOnly | vb::vbCritical, QStringLiteral("Missing File"));
        else
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                           + QStringLiteral(" in procedure CreateNewBlankFile of Form frmConnect"),
                       vb::vbOKOnly);
        return false;
    }
}

// The window is unloaded before connecting again, as that step can show messages of its own or end
// the program. The main window is shown last, once there is a connection behind it and the change
// of file is marked as over.
void frmConnect::cmdCancel_Click()
{
    cancelled();
    qv::UnloadForm(*this);
    qv::InitialiseDataConnection();
    frmCompanies& main = frmCompanies::instance();
    main.mblnChangeFile = false;
    main.Show();
}
