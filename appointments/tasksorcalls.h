#pragma once
// The diary's side list: the task list or the calls-due list.

namespace qv {

// Shows the diary's task list or its calls-due list by the per-user setting "ShowTasks".
// STANDS IN until the diary's side lists are built: it only reads "ShowTasks" (writing
// its default "0" when missing), since there are no lists to show yet.
void ShowTasksOrCalls();

} // namespace qv
