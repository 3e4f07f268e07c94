#pragma once
// The cells of a grid list whose text the style cuts short at their column's edge, each as
// its text: a list that shows its cells whole gives none.

#include "platform/gridlist.h"

#include <QFontMetrics>
#include <QStringList>
#include <QStyle>

namespace qvtest {

inline QStringList cutCells(const vb::GridList& list)
{
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    const QFontMetrics fm(list.font());
    QStringList cut;
    for (int r = 0; r < list.RowCount(); ++r)
        for (int c = 1; c <= list.columnCount(); ++c) {
            const QString text = list.CellText(r, c);
            const QRect cell = list.visualRect(list.model()->index(r, c - 1));
            if (!text.isEmpty() && fm.elidedText(text, Qt::ElideRight, cell.width() - 2 * margin) != text)
                cut << QString("%1,%2").arg(r).arg(c);
        }
    return cut;
}

} // namespace qvtest
