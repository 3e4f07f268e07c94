#pragma once
// A spreadsheet workbook written as an .xlsx file, one worksheet, row by row: the cells of
// a row are written before the next row begins, so the memory it needs does not grow with
// the number of rows. Cells take typed values: text, numbers, dates (with the column's
// date format), empty for Null. The file is written beside its target under a temporary
// name and takes the target's place only when it is complete. Every failure is raised as
// run-time error 1004, as the spreadsheet application reports a refused operation.

#include "platform/vberror.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace vb {

namespace workbookerr {
constexpr long Refused = 1004;
}

class Workbook {
public:
    // Starts a workbook for `path`; nothing at `path` changes before close().
    explicit Workbook(const QString& path);
    ~Workbook();   // discards an unclosed workbook

    // Gives a whole column (1-based) a number format; set before the column's dates are written.
    void setColumnFormat(int column, const QString& numberFormat);
    // Writes a cell (row and column 1-based); rows are written in order. A text longer than
    // a cell holds (32,767 characters) is cut to that length.
    void write(int row, int column, const QVariant& value);
    // Writes the file and puts it in the target's place.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vb
