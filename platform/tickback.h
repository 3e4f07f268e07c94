#pragma once
// A tick the user changed in a list whose save failed.

#include "platform/adodb/errors.h"
#include "platform/gridlist.h"

namespace vb {

// A save refused by the data file as it stands (another desktop's long save holding it, its
// disk full, its reads or writes failing for a moment) wrote nothing: the tick goes back to
// what is stored (the CheckClick's state undone), so that the list never shows what the file
// does not hold, and the user's next tick of the cell is the same save again. Any other
// failure (a server's lost answer among them) leaves the tick as the user set it.
inline void TakeBackTick(GridList& list, int row, int column, int state, const VbError& failure)
{
    switch (adodb::kindOf(failure)) {
    case adodb::ErrorKind::Locked:
    case adodb::ErrorKind::DiskFull:
    case adodb::ErrorKind::ReadFailed:
    case adodb::ErrorKind::WriteFailed:
        list.setCheckState(row, column, state ? 0 : 1);
        return;
    default:
        return;
    }
}

} // namespace vb
