#pragma once
// The ways into the appointment dialogs: the single, all-day, repeating and meeting
// dialogs, the appointment type chooser, the contact appointments and the way back from
// a contact's appointment to its company. Each opening loads a fresh dialog, shows it
// modally and releases it when it has closed.

#include <QString>

class QWidget;

namespace qv {

// Opens "frmSingleAppt", "frmAllDay" or "frmMeeting" with its Tag: empty for a new
// appointment, a day-view item's index, or (single and all-day) a stored KeyId; a
// caption given replaces the dialog's own.
void ShowAppointmentDialog(const QString& name, const QString& tag, const QString& caption = QString());

// Opens a stored appointment by its KeyId: the all-day dialog (caption "Edit All Day
// Appointment") when blnAllDay, otherwise the single appointment dialog. The Summary
// page's appointment list opens its rows this way.
void ShowAppointmentByKey(const QString& strKeyId, bool blnAllDay);

// The chooser "Select Appointment Type" (Add New on the diary and planner pages).
void ShowAppointmentType();

// A new appointment in each dialog; frm, when given, is unloaded first (the chooser).
void ShowSingle(QWidget* frm = nullptr);
void ShowAllDay(QWidget* frm = nullptr);
void ShowRepeating(QWidget* frm = nullptr);
void ShowMeeting(QWidget* frm = nullptr);

// A new appointment for the contact selected in the company page's contacts list: its key
// carries the contact, its details start with the contact's name.
void SingleContactAppt();
void AllDayContactAppt();
void RepeatingContactAppt();

// Goes from the day view's selected appointment to the company of its contact.
void ViewContactDetails();

} // namespace qv
