#pragma once
// The printer that the print previews print on: its paper, its set-up dialog and print jobs.
// Every preview reaches it through CurrentPrinter(), so tests put a double in its place
// (testsupport/printscript.h) that writes PDF files and never reaches a real printer.

#include <QPageLayout>
#include <QString>

#include <functional>

class QWidget;

namespace vb {

class PageDocument;

class Printer {
public:
    virtual ~Printer() = default;
    // The paper and orientation new documents are composed on: the printer's default
    // until its set-up dialog changes it.
    virtual QPageLayout pageLayout() const = 0;
    // The printer set-up dialog; false when it was cancelled.
    virtual bool setup(QWidget* owner) = 0;
    // The print dialog, then the document's pages on the printer chosen; false when the
    // dialog was cancelled or the printer refused the job.
    virtual bool print(const PageDocument& document, QWidget* owner) = 0;
};

// The desktop's printers through the Qt print dialogs, or the double a test has set.
Printer& CurrentPrinter();
// Test seam: while set (not null), CurrentPrinter() is `printer`.
void setPrinter(Printer* printer);

// Composes a document on the current printer's paper (one inch margins, a 12-point bold
// header, 10-point text) through `compose`, then prints it; false when the print was
// cancelled or refused. The controls that print themselves (chart, diary views) use it.
bool PrintComposed(const std::function<void(PageDocument&)>& compose, QWidget* owner);

// A document's title as a file named after it: each character that no file name may hold,
// on this desktop or on a shared drive ("/", "\", ":", "*", "?", """, "<", ">", "|" and the
// control characters), becomes "-", and runs of blanks become one. Empty for an empty title.
QString FileNameFor(const QString& title);

// Writes the document's pages to a PDF file, whole or not at all: false, with the file left as it
// was, when it cannot be written (a full disk too).
bool WritePdf(const PageDocument& document, const QString& path);

} // namespace vb
