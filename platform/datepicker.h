#pragma once
// The appointment dialogs' date picker and time lists.
//
// DatePicker shows a whole date in the long form ("dddd, d MMMM yyyy") and drops down a
// month calendar. CloseUp is raised when that calendar closes, whether a day was picked
// in it or not; a date typed into the box raises none. TimeCombo is a list of times in
// which any other time may be typed; a typed time is not added to the list.
// ReadTypedTime reads what a user types into a time box, of these lists or any other.

#include <QComboBox>
#include <QDateEdit>
#include <QTime>

#include <optional>

namespace vb {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Drops the calendar down, as a click on the picker's arrow does.
    void DropDown();
    bool isDroppedDown() const;

signals:
    void CloseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void watchPopup();
    QWidget* m_popup = nullptr;
};

class TimeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TimeCombo(QWidget* parent = nullptr);
};

// A time of day as a user types it into a time box: hours and minutes ("9:05", "14:30"), with
// seconds ("14:30:15"), or on the 12-hour clock ("2:30 PM", "9:30pm", "12:00 am"), blanks
// around it and around its colons left out ("9 : 30"). Nothing for any other text ("9::5", "1:3:", "14::3", "9:60", "24:00"),
// never a time the text does not give.
std::optional<QTime> ReadTypedTime(const QString& text);

// A typed time's text as it is read: blanks around it and around its colons left out.
QString TidyTypedTime(const QString& text);

} // namespace vb
