#pragma once
// Hands an e-mail address, a web address or a document to the desktop's program for it
// and returns at once.

#include <QString>

class QWidget;

namespace qv {

// Opens "mailto:" followed by the address.
void SendEmail(const QString& address);

// Opens "http://" followed by the address (given without a scheme).
void GoToWebsite(const QString& address);

// Opens an existing document with the desktop's program for its type; a path ending in
// ".txt" (exactly) in the desktop's text editor. Executable files and anything that is
// not an existing document are refused with the "Error Opening Document" message.
// `window` is accepted for the callers' sake and not used.
void OpenDocument(const QString& path, QWidget* window = nullptr);

// Whether a mail shot's subject is a link to a document rather than the mail shot's own
// details: a subject holding "\" (the links recorded on Windows), or the absolute path
// ("/" first) of a single mail shot, whose key ends in "-f", as the file dialog of the
// single mail-shot dialog records it. A campaign's subject is never a path of this system,
// so "Spring/Summer", or even "/Spring", typed in the campaign dialog stays a subject.
bool IsMailShotFileLink(const QString& subject, const QString& campaignId);

} // namespace qv
