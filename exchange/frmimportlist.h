#pragma once
// "Import Data Preview": a tab-separated list of companies and contacts, shown under the
// seventeen target fields, whose columns the user maps by swapping headings and dropping
// file columns; Continue checks the lengths and imports every line as a company (and a
// contact when the line carries contact values), all in one transaction.
//
// The window asks for the file while it loads; when that is cancelled it unloads itself
// before it is shown (UnloadedWhileLoading), and the import command ends quietly.

#include "platform/commondialog.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace qv {

// The preview grid's rows: one text per row whose cells are joined by the separator,
// seventeen columns numbered from 1 with settable headings and colours.
class ImportPreview : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportPreview(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QChar separator = QLatin1Char(';');
    void ClearRows();
    void AddRow(const QString& cells);
    QString CellText(int row, int column) const;
    QString ColumnHeading(int column) const;
    void setColumnHeading(int column, const QString& heading);
    // -1 restores the default colour.
    void setColumnColour(int column, long rgb);
    long ColumnColour(int column) const;

private:
    QList<QStringList> m_rows;
    QStringList m_headings;
    QList<long> m_colours;
};

// One target field of the import.
struct ImportField {
    QString FieldName;
    QString Caption;
    short Column = 0;
    short MaxLength = 0;
};

} // namespace qv

class frmImportList : public QDialog {
    Q_OBJECT

public:
    explicit frmImportList(QWidget* parent = nullptr);

    bool UnloadedWhileLoading() const { return m_unloadedWhileLoading; }

    void PromptFieldHeadings();
    void ChangeFieldText(int intFieldFrom, int intFieldTo);
    void ExcludeField(const QString& heading);
    void Importdata();

    QLabel* lblPrompt;
    QLabel* lblEdit;
    QLabel* lblMoveFrom;
    QPushButton* cmdDeleteCol;
    QList<QPushButton*> cmdConfirm;
    QCheckBox* chkHeadings;
    QTableView* ctFieldList;
    qv::ImportPreview* preview;
    QPushButton* cmdHelp;
    QPushButton* cmdContinue;
    QPushButton* cmdCancel;
    vb::CommonDialog dlgFolder;

    // Header clicks of the preview, by grid column (1 to 17).
    void ctFieldList_HeaderClick(int column);

protected:
    void reject() override;   // Esc: Cancel

private:
    void Form_Load();
    void LoadList();
    // The preview's columns as wide as their headings and widest cells, each at most as wide
    // as the window; the table scrolls sideways.
    void fitPreviewColumns();
    void cmdConfirm_Click(int Index);
    void cmdDeleteCol_Click();
    void chkHeadings_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdContinue_Click();
    bool CheckFieldLengths();
    void AllocateArrayNumbers();
    int FindArrayNo(const QString& fieldName) const;
    // The lines of the file to import: the heading line left out when it is ticked.
    QStringList importLines() const;
    void unloadSelf();

    QList<qv::ImportField> mImportFields;
    QList<int> mintColumnOffset;
    QString mstrImportFile;
    int mintClickCount = 0;
    int mintMoveFromCol = -1;
    QString mstrMoveFromText;
    int mintMoveToCol = -1;
    QString mstrMoveToText;
    // The data column of each field the writer stores, by field name.
    QHash<QString, int> mDataColumn;
    bool m_unloadedWhileLoading = false;
};
