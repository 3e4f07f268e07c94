#pragma once
// "Connect to Back-End Data File": points the program at another data file, creates a
// new blank data file, or reconnects to the data file after working disconnected. Shown
// modelessly by the Change Data File command (data file back end only) while the main
// window is unloaded. Continue records the new data folder and ends the program, so the
// next start opens it; Cancel reopens the back end in use and shows the main window again.

#include "platform/commondialog.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

class frmConnect : public QDialog {
    Q_OBJECT

public:
    explicit frmConnect(QWidget* parent = nullptr);

    // Copies the blank data file "NewDataFile.dat" of the common data folder to strFile
    // and records its folder as "Folder". False after reporting why it could not.
    static bool CreateNewBlankFile(const QString& strFile);

    vb::CommonDialog dlgFolder;

protected:
    // The window has no control box: Escape is passed over.
    void reject() override;

private:
    void Form_Load();
    void optChange_Click(int index);
    void cmdConnect_Click();
    void cmdCancel_Click();
    // What the file choice of Continue came to.
    enum class Choice { Recorded, NotRecorded, Abandoned };
    Choice chooseDataFile();
    Choice createAltDataFolder(const QString& chosenFile);

    QRadioButton* optChange0;
    QRadioButton* optChange1;
    QPushButton* cmdConnect;
    QPushButton* cmdCancel0;
};
