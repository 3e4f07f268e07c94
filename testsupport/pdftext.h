#pragma once
// Reads PDF files as a person would see them, through the poppler tools: the text of each
// page (pdftotext -layout), each word with its place on its page (pdftotext -bbox, in points
// from the page's top left corner), the page count, size and title (pdfinfo) and the fonts used
// (pdffonts).

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qvtest {

struct PdfWord {
    int page = 0;   // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// The text of every page, laid out as on the page; pages separated by form feeds.
QString pdfText(const QString& path);
// Every word, page by page in reading order; of pages `first` to `last` alone where given.
QList<PdfWord> pdfWords(const QString& path, int first = 0, int last = 0);
int pdfPageCount(const QString& path);
QSizeF pdfPageSize(const QString& path);   // points
QString pdfTitle(const QString& path);      // the document's title in its metadata
QStringList pdfFonts(const QString& path);

} // namespace qvtest
