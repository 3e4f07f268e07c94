#pragma once
// Stand-in: the week view's fill, until the week view is built. It does nothing: the
// week calendar is not drawn yet.

#include <QDate>
#include <QString>

namespace qv {

void FillWeekView(const QDate& date);

} // namespace qv

namespace qv {

// Stand-in: the appointment dialogs (the single, all-day and meeting dialogs), until they
// are built. Opening one does nothing.
void ShowAppointmentDialog(const QString& name, const QString& tag, const QString& caption);

} // namespace qv
