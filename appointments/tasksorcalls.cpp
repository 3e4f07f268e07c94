#include "tasksorcalls.h"

#include "startup/settingkeys.h"

namespace qv {

void ShowTasksOrCalls()
{
    ReadSetting(QStringLiteral("ShowTasks"));
}

} // namespace qv
