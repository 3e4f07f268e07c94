#include "intervals.h"

#include "startup/settingkeys.h"

namespace qv {

void SetDiaryIntervals()
{
    ReadSetting(QStringLiteral("Intervals"));
}

} // namespace qv
