#include "links.h"

#include "startup/regioninfo.h"

#include "platform/launcher.h"
#include "platform/msgbox.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace qv {

namespace {

// Shown when the desktop has no program to hand the link to.
void reportNotWorking(const QString& title)
{
    vb::MsgBox(QStringLiteral("This feature does not appear to work on your computer. "), vb::vbInformation, title);
}

void reportNotADocument()
{
    vb::MsgBox(QStringLiteral("You can only open specific documents. This\r\n"
                              "entry appears to be a named ")
                   + gstrTermMailShot.toLower()
                   + QStringLiteral(".\r\n\r\n"
                                    "If it is a file, please check that it exists and\r\n"
                                    "that the path and filename is correct."),
               vb::vbInformation, QStringLiteral("Error Opening Document"));
}

// Launches a URL. A link that is not well formed is passed over in silence, as the
// desktop's refusal of it would be; a desktop that cannot open links is reported.
void launchLink(const QString& text, const QString& title)
{
    if (!vb::canLaunch({vb::LaunchKind::Url, text}))
        return;
    if (!vb::LaunchUrl(text))
        reportNotWorking(title);
}

// Kinds of file that the desktop would run rather than open.
bool isProgram(const QFileInfo& file)
{
    if (file.isExecutable())
        return true;
    static const char* const programTypes[] = {
        "application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
        "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
        "application/x-msdownload", "application/vnd.microsoft.portable-executable", "application/x-msi",
        "application/x-ms-shortcut", "application/x-bat", "application/x-java-archive",
        "application/x-perl", "text/x-python", "application/x-ruby", "application/x-csh",
        "application/vnd.appimage", "application/x-iso9660-appimage",
        "application/x-flatpak", "application/x-flatpakref",
    };
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(file);
    for (const char* t : programTypes)
        if (type.inherits(QString::fromLatin1(t)))
            return true;
    return false;
}

bool isDocument(const QFileInfo& file)
{
    return file.isFile() && !isProgram(file);
}

} // namespace

void SendEmail(const QString& address)
{
    // The address is the link's path, so text in it cannot add fields to the message
    // (a subject, a copy, an attachment).
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    launchLink(url.toString(QUrl::FullyEncoded), QStringLiteral("Creating Email"));
}

void GoToWebsite(const QString& address)
{
    launchLink(QStringLiteral("http://") + address, QStringLiteral("Go to Website"));
}

void OpenDocument(const QString& path, QWidget*)
{
    const QFileInfo file(path);
    if (path.right(4) == QLatin1String(".txt")) {
        if (!file.isFile())
            reportNotADocument();
        else if (!vb::LaunchTextEditor(file.absoluteFilePath()))
            reportNotWorking(QStringLiteral("Open Document"));
        return;
    }
    if (!isDocument(file) || !vb::LaunchDocument(file.absoluteFilePath()))
        reportNotADocument();
}

bool IsMailShotFileLink(const QString& subject, const QString& campaignId)
{
    if (subject.contains(QLatin1Char('\\')))
        return true;
    return campaignId.endsWith(QLatin1String("-f")) && subject.startsWith(QLatin1Char('/'));
}

} // namespace qv
