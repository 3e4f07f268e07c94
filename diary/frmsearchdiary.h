#pragma once
// The diary search "Diary Search": appointments of every user, on any date, whose text or
// location holds the typed text; a double-click moves the diary to the chosen day.

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace vb {
class GridList;
}

class frmSearchDiary : public QDialog {
    Q_OBJECT
public:
    explicit frmSearchDiary(QWidget* parent = nullptr);

    // True when the main window's selected-users list has the user selected.
    static bool IsCurrentUserSelected(const QString& strUser);
    void reject() override;

    QLineEdit* txtSubject = nullptr;
    vb::GridList* ctSearchResults = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void cmdSearch_Click();
    void cmdCancel_Click();
    void ctSearchResults_DblClick();
};
