#pragma once
// The category and status lists, CategoryType.CatId and ProspectType.ProspectId: each entry
// is a text that is its own key, and a company holds that text in Company.Category or
// Company.ProspectId.
//
// The list windows frmCategory ("Add/Edit Category Entry") and frmStatus ("Add/Edit Status
// Entry") show every entry, add a typed entry, delete the selected entry while no company
// uses it, and open the rename dialog on a double-click. The rename dialogs frmCatEdit
// ("Edit Category Value") and frmStatusEdit ("Edit Status Value") rename the selected
// entry in its list and in every company that holds it, in one transaction. Closing a
// list window rebinds the main window's category and status boxes and arms its refresh.
// The two sides do the same in the same order; a table holds what differs.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vb {
class GridList;
}

namespace qv {

struct LookupSide;

// A list window of one side.
class LookupListWindow : public QDialog {
    Q_OBJECT

public:
    // Appends every entry of the table to the list and enables Delete when there is any.
    // The list is not emptied first.
    void FillFieldList();

    vb::GridList* list() const { return m_list; }
    const LookupSide& side() const { return m_side; }

    void reject() override;   // Esc closes, as Close does

protected:
    LookupListWindow(const LookupSide& side, QWidget* parent);

private:
    void cmdAdd_Click();
    bool UpdateList();
    void cmdDelete_Click();
    bool CheckDeletePossible(const QString& entry);
    void ItemDblClick();
    void cmdClose_Click();
    void Form_Unload();

    const LookupSide& m_side;
    vb::GridList* m_list = nullptr;
    QLineEdit* txtNewName = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;
};

// A rename dialog of one side, over its list window.
class LookupEditDialog : public QDialog {
    Q_OBJECT

public:
    void reject() override;   // Esc cancels

protected:
    LookupEditDialog(const LookupSide& side, LookupListWindow& owner);

private:
    void cmdContinue_Click();
    bool UpdateValue(const QString& oldText);

    const LookupSide& m_side;
    LookupListWindow& m_owner;
    QLineEdit* m_text = nullptr;
};

} // namespace qv

class frmCategory : public qv::LookupListWindow {
    Q_OBJECT
public:
    explicit frmCategory(QWidget* parent = nullptr);
};

class frmStatus : public qv::LookupListWindow {
    Q_OBJECT
public:
    explicit frmStatus(QWidget* parent = nullptr);
};

class frmCatEdit : public qv::LookupEditDialog {
    Q_OBJECT
public:
    explicit frmCatEdit(qv::LookupListWindow& owner);
};

class frmStatusEdit : public qv::LookupEditDialog {
    Q_OBJECT
public:
    explicit frmStatusEdit(qv::LookupListWindow& owner);
};
