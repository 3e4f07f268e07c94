#pragma once
// The options dialog "Customise <product>".
//
// STANDS IN until the options dialog is built: of its three pages ("&General", "&Diary",
// "&Layout") only the diary users of the Diary page work, so that a first user can add a
// diary user name and choose it. Pick a name in "Existing Users" and press
// "&Change User" to make it the current user; Close stores it as "DiaryUser".

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

class frmDiaryOptions : public QDialog {
    Q_OBJECT

public:
    explicit frmDiaryOptions(QWidget* parent = nullptr);

    // Shows the page of `tabOptions` with that index (0 General, 1 Diary, 2 Layout).
    void selectPage(int index);

private:
    void LoadUsers();
    bool AddToList();
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdClose_Click();

    QTabWidget* tabOptions;
    QLabel* lblCurrentUser;
    QListWidget* ctUser;
    QLineEdit* txtNewFieldName;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdClose;
};
