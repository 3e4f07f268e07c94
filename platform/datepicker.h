#pragma once
// The appointment dialogs' date picker and time lists.
//
// DatePicker shows a whole date in the long form ("dddd, d MMMM yyyy") and drops down a
// month calendar. CloseUp is raised when that calendar closes, whether a day was picked
// in it or not; a date typed into the box raises none. TimeCombo is a list of times in
// which any other time may be typed; a typed time is not added to the list.

#include <QComboBox>
#include <QDateEdit>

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

} // namespace vb
