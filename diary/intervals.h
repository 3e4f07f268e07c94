#pragma once
// The diary's time slots.

namespace qv {

// Sets the diary calendar to today and the day view's slot length from the per-user
// setting "Intervals".
// STANDS IN until the diary views are built: it only reads "Intervals" (writing its
// default "30" when missing), since there is no day view to set yet.
void SetDiaryIntervals();

} // namespace qv
