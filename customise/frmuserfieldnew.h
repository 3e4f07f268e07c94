#pragma once
// The user-defined fields editor "Change User Field": up to thirty extra company fields,
// each a column of Company (named by the field's title with every space as "_") described
// by a row of the catalogue FieldList (FieldName, DateType, FieldOrder).
//
// Add creates the catalogue row and the column; Delete drops the column with its data and
// removes the catalogue row; either happens whole or not at all, and on the offline copy
// a deletion is journalled with it. Move Up and Move Down change the list's order, which
// Close writes into FieldOrder before it re-reads the company list and rebinds the main
// window's user-field boxes. Column names are written between the back end's quotes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vb {
class GridList;
}

class frmUserFieldNew : public QDialog {
    Q_OBJECT

public:
    explicit frmUserFieldNew(QWidget* parent = nullptr);

    void reject() override;   // Esc closes, as Close does

private:
    void FillFieldList();
    void MakeVisible(bool visible);
    void SetOrderButtons();
    bool UpdateList();
    void UpdateFieldListing();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdOrder_Click(int index);
    void cmdClose_Click();
    void Form_Unload();

    vb::GridList* ctFields = nullptr;
    QLabel* lblLimit = nullptr;
    QLabel* lblMove = nullptr;
    QPushButton* cmdOrder[2] = {};
    QLabel* lblNewFieldName = nullptr;
    QLineEdit* txtNewFieldName = nullptr;
    QRadioButton* optText = nullptr;
    QRadioButton* optDate = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClose = nullptr;
};
