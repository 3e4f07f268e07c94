#pragma once
// Handing an e-mail address, a web address or a document to the desktop's own
// program for it. Each call returns at once, without waiting for that program.
// Every launch goes through one hook, so tests record them instead of starting
// programs (see testsupport/launchscript.h).

#include <QString>
#include <functional>

namespace vb {

enum class LaunchKind {
    Url,          // "mailto:...", "http://...", "https://..."
    Document,     // a file, opened by the desktop's handler for its type
    TextEditor,   // a text file, opened in the desktop's text editor
};

struct LaunchRequest {
    LaunchKind kind = LaunchKind::Url;
    QString target;   // the URL or the full path, as the caller gave it
};

// Each returns true when the desktop took the request.
bool LaunchUrl(const QString& url);
bool LaunchDocument(const QString& path);
bool LaunchTextEditor(const QString& path);

// The checks made before a request reaches the desktop, whose handler reports no
// failure of its own: a URL must be well formed and have a scheme, a file must exist.
bool canLaunch(const LaunchRequest& r);

// Test seam: while set, every launch calls this instead; its answer is the result.
using LaunchHook = std::function<bool(const LaunchRequest&)>;
void setLaunchHook(LaunchHook hook);

} // namespace vb
