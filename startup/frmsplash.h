#pragma once
// The splash window, the program's start-up object, which also serves as the About box.
//
// At start-up its load decides whether data of the earlier version must first be
// converted (then it starts the Converter and the program ends), applies the reseller
// branding, shows the version and makes sure the per-machine "Folder" exists; 250 ms
// later its one-shot timer opens the back end (InitialiseDataConnection), shows the main
// window and unloads the splash. Loaded while the main window is open, it is the About
// box: it shows its Close button and opens nothing.
//
// The window releases itself when it is unloaded at start-up; as the About box it is
// shown modally and its caller releases it.

#include "platform/commondialog.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The pictures a supplier puts beside the program for a branded copy: its logo and the side
// picture, shown in the place of the design's.
inline constexpr const char* BrandingPictures[] = {"Logo.jpg", "AltLogo.jpg"};

class frmSplash : public QDialog {
    Q_OBJECT

public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // The splash window while it is loaded, else nullptr.
    static frmSplash* current();

    // Adds a line under the edition or supplier line.
    void addSupplierLine(const QString& line);

    // The timer's handler: opens the back end and shows the main window. Runs once.
    void tmrSplash_Timer();

    // The version label's caption, tool tip and weight for a design caption and a version.
    struct VersionText {
        QString caption;
        QString toolTip;
        bool bold = false;
    };
    static VersionText VersionLabel(const QString& designCaption, int major, int minor, int revision);

    // The file dialog of the search for a lost data file.
    vb::CommonDialog dlgFolder;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    int loadStep(int step);
    void oldDataTest();
    void CheckBranded();
    void nameForAssistiveTools();
    void cmdClose_Click();
    void lblWeb_Click();
    void Unload();

    QFrame* Frame1;
    QTimer* tmrSplash;
    QPushButton* cmdClose;
    QLabel* picLogo;
    QLabel* lblProductName;
    QLabel* lblSupplier;
    QLabel* lblVersion;
    QLabel* lblWeb;
    QLabel* lblCreated;
    QLabel* lblCopyright;
    QLabel* imgFlower;
    bool m_about = false;
    // True while the load runs: a box it shows stands alone, and the timer waits for it.
    bool m_loading = false;
    // The settings files the load told as not written: the start that the timer goes on
    // with tells them no more.
    QStringList m_settingsTold;
};
