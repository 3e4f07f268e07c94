#pragma once
// The task dialog: adds a task ("Add New Task") or edits the task of the task list's
// selected row ("Edit Task"), as the main window's Tag says when it opens. Save changes or
// appends the list row itself, stores the task and closes; the list is not read again.

#include <QDialog>
#include <QList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;

class frmNewTask : public QDialog {
    Q_OBJECT
public:
    explicit frmNewTask(QWidget* parent = nullptr);

    QListWidget* lstUser = nullptr;
    QLineEdit* txtItem = nullptr;
    QPlainTextEdit* txtExtra = nullptr;
    QList<QRadioButton*> optPriority;
    QLineEdit* txtKeyId = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The task's priority text: "1-High", "2-Med" or "3-Low" (or an edited row's own text).
    QString mstrPriority;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void optPriority_Click(int index);
    void cmdSave_Click();
    void limitExtra();
};
