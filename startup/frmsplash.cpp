#include "frmsplash.h"

#include "dataconnection.h"
#include "diary/isformloaded.h"
#include "driveandfile.h"
#include "links.h"
#include "mainwindow/frmcompanies.h"
#include "modglobals.h"
#include "mousepointer.h"
#include "platform/msgbox.h"
#include "platform/registrystore.h"
#include "platform/vberror.h"
#include "registerdatabase.h"
#include "inifiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#ifndef QV_VERSION_MAJOR
#define QV_VERSION_MAJOR 0
#define QV_VERSION_MINOR 0
#define QV_VERSION_PATCH 0
#endif

namespace {

QPointer<frmSplash>& theSplash()
{
    static QPointer<frmSplash> s;
    return s;
}

const QString DesignEdition = QStringLiteral("Desktop Edition");
const QString ServerEdition = QStringLiteral("Server Edition");
const QString DesignWeb = QStringLiteral("www.quorvia.example");
const QColor LabelColour(0x00, 0x00, 0x40);   // &H00400000&: dark blue

// Twips to pixels at the usual 15 twips a pixel.
constexpr int px(int twips) { return twips / 15; }

// The design logo: a rounded dark-blue square with the product's initial.
QPixmap designLogo()
{
    QPixmap pm(px(1455), px(1455));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(LabelColour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect().adjusted(4, 4, -4, -4), 14, 14);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pm.height() * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Q"));
    return pm;
}

// The design side picture: a flower of five petals.
QPixmap designFlower()
{
    QPixmap pm(px(1335), px(1335));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(pm.width() / 2.0, pm.height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6a, 0x8c, 0xd8));
    for (int i = 0; i < 5; ++i) {
        p.drawEllipse(QPointF(0, -pm.height() / 4.5), pm.width() / 7.0, pm.height() / 5.0);
        p.rotate(72);
    }
    p.setBrush(QColor(0xf0, 0xc0, 0x30));
    p.drawEllipse(QPointF(0, 0), pm.width() / 9.0, pm.height() / 9.0);
    return pm;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, double points,
                  const QRect& twips)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, LabelColour);
    l->setPalette(pal);
    l->setGeometry(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
    return l;
}

// Reads a file to its end, raising the errors the file functions raise: 76 for a missing
// folder, 53 for a missing file, 75 when it cannot be read.
void readThrough(const QString& path)
{
    const QFileInfo source(path);
    if (!source.dir().exists())
        throw vb::VbError(76, QStringLiteral("Path not found"));
    if (!source.exists())
        throw vb::VbError(53, QStringLiteral("File not found"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw vb::VbError(75, QStringLiteral("Path/File access error"));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            throw vb::VbError(75, QStringLiteral("Path/File access error"));
        if (n == 0)
            break;
    }
}

[[noreturn]] void programHalted()
{
    vb::MsgBox(QStringLiteral("There is a problem creating the registry key. Please read the README.TXT "
                              "file in the ")
                   + qv::AppPath() + QStringLiteral(" folder."),
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Program Halted"));
    vb::EndProgram();
}

} // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent), dlgFolder(this)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Fixed border without control box, title or task-bar entry.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(px(7230), px(3630));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);
    theSplash() = this;

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(rect());
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);

    picLogo = makeLabel(Frame1, "picLogo", QString(), 8.25, QRect(240, 240, 1455, 1455));
    picLogo->setPixmap(designLogo());
    picLogo->setCursor(Qt::ArrowCursor);
    picLogo->installEventFilter(this);
    lblProductName = makeLabel(Frame1, "lblProductName", QStringLiteral("Quorvia"), 26.25,
                               QRect(1920, 240, 4900, 660));
    lblSupplier = makeLabel(Frame1, "lblSupplier", DesignEdition, 14.25, QRect(1920, 930, 4900, 780));
    lblSupplier->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblVersion = makeLabel(Frame1, "lblVersion", QStringLiteral("V"), 12, QRect(1920, 1740, 2400, 330));
    lblWeb = makeLabel(Frame1, "lblWeb", DesignWeb, 15.75, QRect(240, 2160, 5400, 420));
    lblWeb->setCursor(Qt::PointingHandCursor);
    lblWeb->setToolTip(QStringLiteral("Click here to view our support web pages"));
    lblWeb->installEventFilter(this);
    lblCreated = makeLabel(Frame1, "lblCreated", QStringLiteral("Quorvia - created by Marrowfield"), 8.25,
                           QRect(240, 2760, 5400, 240));
    lblCopyright = makeLabel(Frame1, "lblCopyright",
                             QStringLiteral("Copyright \u00A9 Marrowfield. All rights reserved."), 8.25,
                             QRect(240, 3060, 5400, 240));
    imgFlower = makeLabel(Frame1, "imgFlower", QString(), 8.25, QRect(5700, 2100, 1335, 1335));
    imgFlower->setScaledContents(true);
    imgFlower->setPixmap(designFlower());

    cmdClose = new QPushButton(QStringLiteral("&Close"), Frame1);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(px(5700), px(1740), px(1215), px(375));
    cmdClose->setDefault(true);
    cmdClose->hide();
    connect(cmdClose, &QPushButton::clicked, this, &frmSplash::cmdClose_Click);

    dlgFolder.DefaultExt = QStringLiteral("dat");
    dlgFolder.DialogTitle = QStringLiteral("Choose alternate data file");
    dlgFolder.FileName = QStringLiteral("QVData.dat");
    dlgFolder.Filter = QStringLiteral("Back-End Data Files (*.dat)|*.dat");

    tmrSplash = new QTimer(this);
    tmrSplash->setObjectName(QStringLiteral("tmrSplash"));
    tmrSplash->setInterval(250);
    connect(tmrSplash, &QTimer::timeout, this, &frmSplash::tmrSplash_Timer);
    tmrSplash->start();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load();
}

frmSplash::~frmSplash()
{
    if (theSplash() == this)
        theSplash() = nullptr;
}

frmSplash* frmSplash::current()
{
    return theSplash();
}

void frmSplash::addSupplierLine(const QString& line)
{
    lblSupplier->setText(lblSupplier->text() + QStringLiteral("\r\n") + line);
}

frmSplash::VersionText frmSplash::VersionLabel(const QString& designCaption, int major, int minor, int revision)
{
    VersionText v;
    const QString majorMinor = QStringLiteral("V%1.%2").arg(major).arg(minor);
    if (designCaption == QLatin1String("Beta")) {
        v.caption = QStringLiteral("Beta %1").arg(revision);
        v.bold = true;
    } else {
        v.caption = majorMinor;
    }
    v.toolTip = majorMinor + QStringLiteral(".%1").arg(revision);
    return v;
}

// ---- Load ----------------------------------------------------------------------------

void frmSplash::Form_Load()
{
    // A settings file that cannot be written is told once for the whole start.
    qv::SettingsToldOnce oneBox;
    const auto keepTold = qScopeGuard([&] { m_settingsTold = oneBox.told(); });
    m_loading = true;
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    int step = 1;
    for (;;) {
        try {
            while (step <= 9)
                step = loadStep(step);
            return;
        } catch (const vb::VbError& e) {
            const long n = e.number();
            const QString& d = e.description();
            // No old data to convert: the key, its values or the old file are missing.
            const bool noOldData = (n == vb::err::SettingsFileNotWritten
                                    && d == qv::EarlierVersionKey + QStringLiteral(" not found"))
                || (n == vb::err::SettingMissing
                    && (d == QLatin1String("RunConverter") || d == QLatin1String("Folder")))
                || n == 53;
            if ((step == 2 || step == 3) && noOldData) {
                step = 4;
                continue;
            }
            if (n == vb::err::SettingsFileNotWritten) {
                tmrSplash->stop();
                programHalted();
            }
            vb::MsgBox(QString::number(n), vb::vbOKOnly, QStringLiteral("Splash Load"));
            return;
        }
    }
}

// Runs one step of the load and returns the next.
int frmSplash::loadStep(int step)
{
    switch (step) {
    case 1:
        if (qv::IsFormLoaded(QStringLiteral("frmCompanies"))) {
            // The About box.
            m_about = true;
            cmdClose->show();
            tmrSplash->stop();
            return 4;
        }
        return 2;
    case 2: {
        const QVariant run =
            qv::ReadRegistryValue(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey, QStringLiteral("RunConverter"));
        return qv::StripNulls(run.toString()).toInt() == 1 ? 3 : 4;
    }
    case 3:
        oldDataTest();
        return 4;
    case 4:
        setWindowState(Qt::WindowNoState);
        return 5;
    case 5:
        qv::gstrHelpFile = qv::HelpFilePath();
        return 6;
    case 6:
        CheckBranded();
        nameForAssistiveTools();
        return 7;
    case 7: {
        const VersionText v = VersionLabel(lblVersion->text(), QV_VERSION_MAJOR, QV_VERSION_MINOR,
                                           QV_VERSION_PATCH);
        lblVersion->setText(v.caption);
        lblVersion->setToolTip(v.toolTip);
        if (v.bold) {
            QFont f = lblVersion->font();
            f.setBold(true);
            lblVersion->setFont(f);
        }
        return 8;
    }
    case 8:
        try {
            qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("Folder"));
        } catch (const vb::VbError& e) {
            if (e.number() != vb::err::SettingMissing || e.description() != QLatin1String("Folder"))
                throw;
            if (qv::SettingsFileLost(qv::HKEY_LOCAL_MACHINE)) {
                // Not a first start: the data's location is not known, and the common data
                // folder is not taken for it. The connection asks for the data file.
                // The connection waits for the box: its question comes after it.
                tmrSplash->stop();
                vb::MsgBox(qv::SettingsLostText(qv::HKEY_LOCAL_MACHINE), vb::vbOKOnly | vb::vbExclamation,
                           QStringLiteral("Settings Lost"));
                tmrSplash->start();
                return 10;
            }
            // A settings file that cannot take it tells so once, and the common data folder is
            // in force for the run all the same.
            qv::StoreSetting(qv::HKEY_LOCAL_MACHINE, QStringLiteral("Folder"), qv::GetCommonDataFolder());
            qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("Folder"));
        }
        return 9;
    case 9: {
        const QString folder = qv::StripNulls(
            qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QStringLiteral("Folder")));
        if (folder.left(13) == QLatin1String("MySQLDatabase"))
            lblSupplier->setText(ServerEdition);
        return 10;
    }
    }
    return 10;
}

// The earlier version asked for a conversion: when its data file can be read, start the
// Converter and end the program.
void frmSplash::oldDataTest()
{
    const QString oldFile = qv::StripNulls(qv::ReadRegistryValue(qv::HKEY_LOCAL_MACHINE, qv::EarlierVersionKey,
                                                                 QStringLiteral("Folder"))
                                               .toString())
        + QStringLiteral("/MFQuorvia.dat");
    // Reading it through proves that it exists and can be read. (It is not copied beside
    // itself: a copy under a name such as "MFQuorvia.dat.old" would take a user's own file.)
    readThrough(oldFile);
    tmrSplash->stop();
    const QString converter = qv::AppPath() + QStringLiteral("/Converter");
    if (QFileInfo(converter).isExecutable() && QProcess::startDetached(converter, {}))
        vb::EndProgram();
    vb::MsgBox(QStringLiteral("Please run the program ") + converter
                   + QStringLiteral(" so that data from an old version of Quorvia can be converted"),
               vb::vbOKOnly | vb::vbInformation, QStringLiteral("Old Data Detected"));
    vb::EndProgram();
}

// ---- Branding ------------------------------------------------------------------------

void frmSplash::CheckBranded()
{
    // A branding value, or nothing when it is missing or damaged.
    const auto brand = [](const char* key) -> std::optional<QString> {
        QString stored;
        try {
            stored = qv::VbRegQueryValue(qv::HKEY_LOCAL_MACHINE, qv::SettingsSubKey, QString::fromLatin1(key));
        } catch (const vb::VbError& e) {
            if (e.number() == vb::err::SettingMissing)
                return std::nullopt;
            throw;
        }
        bool ok = false;
        const QString text = qv::Base64Dec(qv::StripNulls(stored), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    // A picture beside the program, when there is one.
    const auto picture = [](QLabel* target, const char* file) {
        const QPixmap pm(qv::AppPath() + QLatin1Char('/') + QString::fromLatin1(file));
        if (!pm.isNull())
            target->setPixmap(pm);
    };

    try {
        qv::gstrAppTitle = QStringLiteral("Quorvia");
        qv::gstrVendorName = QStringLiteral("Marrowfield");
        const auto vendor = brand("VN");
        if (!vendor)
            return;
        qv::gstrVendorName = *vendor;
        const auto product = brand("PN");
        if (!product)
            return;
        qv::gstrAppTitle = *product;
        lblSupplier->setText(QStringLiteral("supplied by ") + qv::gstrVendorName);
        lblCreated->setText(qv::gstrAppTitle + QStringLiteral(" - created by ") + qv::gstrVendorName);
        lblProductName->setText(qv::gstrAppTitle);
        const auto link = brand("LK");
        if (!link)
            return;
        qv::gstrSupportLink = *link;
        lblWeb->setText(qv::gstrSupportLink);
        lblWeb->setToolTip(QStringLiteral("Click here to navigate to our support web pages"));
        picture(picLogo, BrandingPictures[0]);
        picture(imgFlower, BrandingPictures[1]);
    } catch (const vb::VbError& e) {
        vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description()
                       + QStringLiteral(" in procedure CheckBranded of Form frmSplash"),
                   vb::vbOKOnly);
    }
}

// Assistive tools read the window by what it is and its pictures by whose they are; the
// texts are read as they show.
void frmSplash::nameForAssistiveTools()
{
    setAccessibleName(m_about ? QStringLiteral("About ") + qv::gstrAppTitle : qv::gstrAppTitle);
    picLogo->setAccessibleName(qv::gstrAppTitle + QStringLiteral(" logo"));
    imgFlower->setAccessibleName(qv::gstrVendorName + QStringLiteral(" picture"));
}

// ---- Timer ---------------------------------------------------------------------------

void frmSplash::tmrSplash_Timer()
{
    // A box of the load stands (the timer runs while it waits for its answer): the start
    // goes on once the load has ended, at a later tick.
    if (m_loading)
        return;
    tmrSplash->stop();
    QPointer<frmSplash> self(this);
    // A settings file that cannot be written is told once for the whole start: the
    // connection, the main window's loading and its first showing.
    const qv::SettingsToldOnce oneBox(m_settingsTold);
    int step = 2;
    for (;;) {
        try {
            for (; step <= 6; ++step) {
                switch (step) {
                case 2:
                    qv::InitialiseDataConnection();
                    break;
                case 3:
                    qv::SetMousePointer(qv::MousePointer::Default);
                    break;
                case 4:
                    if (!self || m_about)
                        return;
                    break;
                case 5:
                    frmCompanies::instance().Show();
                    break;
                case 6:
                    Unload();
                    break;
                }
            }
            return;
        } catch (const vb::VbError& e) {
            if (e.number() == 53) {
                ++step;
                continue;
            }
            vb::MsgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), vb::vbOKOnly,
                       QStringLiteral("Program Startup"));
            return;
        }
    }
}

// ---- Events --------------------------------------------------------------------------

void frmSplash::Unload()
{
    if (theSplash() == this)
        theSplash() = nullptr;
    if (m_about) {
        done(QDialog::Rejected);
        return;
    }
    tmrSplash->stop();
    qv::UnloadForm(*this);
    // Unloaded before the back end was opened: there is no other window, so the program ends.
    if (!frmCompanies::isLoaded())
        QCoreApplication::quit();
}

void frmSplash::cmdClose_Click()
{
    Unload();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    Unload();
}

void frmSplash::reject()
{
    Unload();
}

void frmSplash::lblWeb_Click()
{
    qv::GoToWebsite(lblWeb->text() + QStringLiteral("/support/"));
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == picLogo)
            vb::EndProgram();
        if (watched == lblWeb) {
            lblWeb_Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseMove && watched == Frame1) {
        qv::SetMousePointer(qv::MousePointer::Default);
    }
    return QDialog::eventFilter(watched, event);
}
