#pragma once
// The second question every delete of the customisation windows asks, after the first has
// named what goes.

namespace qv {

// "This delete action cannot be undone..." with OK and Cancel; true when OK was chosen.
bool ConfirmIrreversibleDelete();

} // namespace qv
