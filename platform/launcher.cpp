#include "launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vb {

namespace {
LaunchHook& hook()
{
    static LaunchHook h;
    return h;
}

QUrl urlFor(const LaunchRequest& r)
{
    if (r.kind == LaunchKind::Url)
        return QUrl(r.target, QUrl::TolerantMode);
    return QUrl::fromLocalFile(r.target);
}

bool launch(const LaunchRequest& r)
{
    if (hook())
        return hook()(r);
    if (!canLaunch(r))
        return false;
    // The desktop's handler for plain text is its text editor, so a text file and any
    // other document both go to the handler (xdg-open on a Linux desktop).
    return QDesktopServices::openUrl(urlFor(r));
}
} // namespace

bool canLaunch(const LaunchRequest& r)
{
    if (r.target.isEmpty())
        return false;
    if (r.kind == LaunchKind::Url) {
        const QUrl url = urlFor(r);
        return url.isValid() && !url.scheme().isEmpty();
    }
    return QFileInfo::exists(r.target);
}

bool LaunchUrl(const QString& url)
{
    return launch({LaunchKind::Url, url});
}

bool LaunchDocument(const QString& path)
{
    return launch({LaunchKind::Document, path});
}

bool LaunchTextEditor(const QString& path)
{
    return launch({LaunchKind::TextEditor, path});
}

void setLaunchHook(LaunchHook h)
{
    hook() = std::move(h);
}

} // namespace vb
