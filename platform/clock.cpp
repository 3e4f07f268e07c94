#include "clock.h"

namespace vb {

namespace {
QDateTime fixedNow;
}

QDateTime Now()
{
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

QDate Date()
{
    return Now().date();
}

void setFixedNow(const QDateTime& moment)
{
    fixedNow = moment;
}

} // namespace vb
